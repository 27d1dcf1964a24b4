// KXAIDGEN run as a program: the topic table and texts of database and program
// help files byte for byte, the 40000-byte cut and the single end-of-file byte,
// the choice of program help by the output name, and the usage screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using kxtest::FileExists;
using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::TempDir;
using kxtest::WriteFile;

// The temp folder is both the working directory and drive C, so a bare X.HLP and a path such as
// C:\TXT\AB resolve inside the same folder.
RunResult Aidgen(const TempDir& dir, const std::vector<std::string>& args) {
  return kxtest::Run("kxaidgen", args, dir.path(), {{"KX_DRIVES", "C=" + dir.path()}});
}

// Reads the 4 bytes at 4 * k as a little-endian number, so a0 0f 00 00 gives 4000. The string must
// hold at least 4 * k + 4 bytes. The top byte is widened to unsigned before the shift, which keeps
// values from 0x80 up out of an int's sign bit.
uint32_t Slot(const std::string& file, int k) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(file.data()) + 4 * k;
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Every slot of the table that is not 0, as slot -> offset.
std::map<int, uint32_t> Slots(const std::string& file) {
  // The table is 1000 slots of 4 bytes, and texts start right behind it at 4000. No text can
  // therefore have offset 0, which leaves 0 free to mean an unused slot.
  std::map<int, uint32_t> m;
  for (int k = 0; k < 1000; ++k)
    if (Slot(file, k) != 0) m[k] = Slot(file, k);
  return m;
}

TEST(HelpFileMaker, DatabaseHelpPutsFieldNInSlotNPlusOne) {
  TempDir dir;
  WriteFile(dir.file("H.TXT"), "General\r\nhelp\r\n");
  WriteFile(dir.file("H0.TXT"), "Field zero");
  WriteFile(dir.file("H12.TXT"), "");
  WriteFile(dir.file("H511.TXT"), "Last\x1a");
  WriteFile(dir.file("H512.TXT"), "never read");
  ASSERT_EQ(Aidgen(dir, {"H", "X.HLP"}).exit_code, 0);
  std::string f = ReadFile(dir.file("X.HLP"));
  // The literals are split after \x1a because a following F would be read as another hex digit of
  // the escape. The general text takes 15 + 1 bytes, so field 0 starts at 4016. Its 10 + 1 bytes
  // put field 12 at 4027, where the empty file still stores one closing byte, and field 511
  // follows at 4028.
  std::string texts = "General\r\nhelp\r\n\x1a" "Field zero\x1a" "\x1a" "Last\x1a";
  EXPECT_EQ(f.substr(4000), texts);
  EXPECT_EQ(Slots(f), (std::map<int, uint32_t>{{0, 4000},
                                                {1, 4016},
                                                {13, 4027},
                                                {512, 4028},
                                                {513, 4000 + texts.size()}}));
}

TEST(HelpFileMaker, LongTextIsCutAt40000BytesAndClosedOnce) {
  struct Case {
    std::string text;
    std::string stored;
  };
  const std::string a(40000, 'a');
  // The cut comes first, then a closing 1A is added only if the last kept byte isn't one already.
  // With 39999 letters, a 1A and a tail, the cut drops the tail and the 1A already closes the
  // text. A 1A in the middle, as in the last case, neither ends the text nor replaces the closing
  // byte.
  const std::vector<Case> cases = {
      {std::string(50000, 'b'), std::string(40000, 'b') + "\x1a"},
      {a, a + "\x1a"},
      {std::string(39999, 'c') + "\x1a", std::string(39999, 'c') + "\x1a"},
      {std::string(39999, 'd') + "\x1a" "tail", std::string(39999, 'd') + "\x1a"},
      {"x\x1ay", "x\x1ay\x1a"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir.file("H3.TXT"), c.text);
    ASSERT_EQ(Aidgen(dir, {"H", "X.HLP"}).exit_code, 0);
    std::string f = ReadFile(dir.file("X.HLP"));
    EXPECT_EQ(f.size(), 4000 + c.stored.size());
    // Comparing inside EXPECT_TRUE makes a failure print just the input length, not two strings of
    // up to 40001 bytes.
    EXPECT_TRUE(f.substr(4000) == c.stored) << c.text.size();
    EXPECT_EQ(Slots(f), (std::map<int, uint32_t>{{4, 4000}, {513, f.size()}}));
  }
}

TEST(HelpFileMaker, ProgramHelpByTheOutputNameAnywhereInAnyCase) {
  struct Case {
    const char* out;      // as typed
    const char* written;  // host file that appears
    bool program;
  };
  const Case cases[] = {
      {"c:\\db\\kxlocate.hlp", "db/KXLOCATE.HLP", true},
      {"KXLOCATE.HLP", "KXLOCATE.HLP", true},
      {"KXLOCATE.HL", "KXLOCATE.HL", false},
      {"my.hlp", "MY.HLP", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    kxtest::MakeDirs(dir.file("db"));
    WriteFile(dir.file("H.TXT"), "general");
    WriteFile(dir.file("H0.TXT"), "topic zero");
    WriteFile(dir.file("H2.TXT"), "two");
    RunResult r = Aidgen(dir, {"H", c.out});
    ASSERT_EQ(r.exit_code, 0) << c.out;
    // The bell tells the two modes apart on standard output: one for program help, none for
    // database help.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\a'), c.program ? 1 : 0) << c.out;
    std::string f = ReadFile(dir.file(c.written));
    ASSERT_FALSE(f.empty()) << c.out;
    EXPECT_EQ(f.substr(4000), "general\x1a" "topic zero\x1a" "two\x1a") << c.out;
    // Both modes store the same bytes, and just the slots differ. The texts take 8, 11 and 4 bytes
    // with their closing 1A, giving offsets 4000, 4008 and 4019 and an end at 4023.
    std::map<int, uint32_t> want;
    if (c.program)  // prefix.TXT is stored but slot 0 points at prefix0.TXT
      want = {{0, 4008}, {2, 4019}, {512, 4023}};
    else
      want = {{0, 4000}, {1, 4008}, {3, 4019}, {513, 4023}};
    EXPECT_EQ(Slots(f), want) << c.out;
  }
}

TEST(HelpFileMaker, PrefixMayCarryADirectoryAndAnExistingFileIsReplaced) {
  TempDir dir;
  kxtest::MakeDirs(dir.file("TXT"));
  WriteFile(dir.file("TXT/AB5.TXT"), "five");
  WriteFile(dir.file("X.HLP"), std::string(9000, 'z'));
  ASSERT_EQ(Aidgen(dir, {"C:\\TXT\\AB", "X.HLP"}).exit_code, 0);
  std::string f = ReadFile(dir.file("X.HLP"));
  // 4000 table bytes plus "five" and its 1A make 4005, so nothing of the old 9000 bytes may
  // remain.
  EXPECT_EQ(f.size(), 4005u);
  EXPECT_EQ(Slots(f), (std::map<int, uint32_t>{{6, 4000}, {513, 4005}}));
}

TEST(HelpFileMaker, WrongCommandLinesShowTheUsageScreenAndWriteNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"H"}, {"H", "X.HLP", "extra"}, {"?", "X.HLP"}, {"?H", "X.HLP"}};
  for (const auto& args : cases) {
    TempDir dir;
    WriteFile(dir.file("H.TXT"), "general");
    RunResult r = Aidgen(dir, args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(FileExists(dir.file("X.HLP")));
    EXPECT_NE(r.out.find("│  KXAIDGEN v 4.0:  Make a HELP FILE for KXLOCATE from individual help"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("│  EXAMPLE:  KXAIDGEN WXLM WXLM.HLP <ENTER>"), std::string::npos);
    // Searching backwards from position 0 can match just there, which makes this a test of how the
    // output starts.
    EXPECT_EQ(r.out.rfind("\a┌", 0), 0u) << "one beep, then the frame from row 0, column 0";
  }
}

// A help file that cannot be made says why, before anything is written: a folder
// that does not exist, a name that is one of the texts it would read, in any
// case and whether that text exists yet or not, or no text at all (an older
// help file of the name stays as it is).
TEST(HelpFileMaker, RefusedHelpFilesSayWhyAndWriteNothing) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> texts;   // text files made first, which must stay as they are
    const char* message;  // "" for a help file that is made
  } cases[] = {
      {{"H", "NODIR\\X.HLP"}, {"H.TXT"}, "Could not create help file NODIR\\X.HLP. "},
      {{"H", "H.TXT"}, {"H.TXT"}, "Help file H.TXT is also the help text file H.TXT. "},
      {{"H", "h5.txt"}, {"H5.TXT"}, "Help file H5.TXT is also the help text file H5.TXT. "},
      {{"H", ".\\H12.TXT"}, {"H12.TXT"}, "Help file .\\H12.TXT is also the help text file H12.TXT. "},
      {{"h", "h0.txt"}, {"H1.TXT"}, "Help file H0.TXT is also the help text file h0.TXT. "},
      {{"C:\\TXT\\Ab", "txt\\AB511.TXT"}, {"TXT/AB7.TXT"},
       "Help file TXT\\AB511.TXT is also the help text file C:\\TXT\\Ab511.TXT. "},
      {{"H", "X.HLP"}, {}, "No help text was found for help file X.HLP:  no file H*.TXT. "},
      {{"H", "KXLOCATE.HLP"}, {"H512.TXT", "HX.TXT"},
       "No help text was found for help file KXLOCATE.HLP:  no file H*.TXT. "},
      {{"H", "H512.TXT"}, {"H511.TXT"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    TempDir dir;
    kxtest::MakeDirs(dir.file("TXT"));
    WriteFile(dir.file("X.HLP"), "older help file");
    for (const std::string& t : c.texts) WriteFile(dir.file(t), "the text");
    RunResult r = Aidgen(dir, c.args);
    EXPECT_EQ(ReadFile(dir.file("X.HLP")), "older help file");
    if (!*c.message) {
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(ReadFile(dir.file("H512.TXT")).size(), 4000u + 9);
      continue;
    }
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find(std::string("\a\n") + c.message + "\n"), std::string::npos) << r.out;
    for (const std::string& t : c.texts) EXPECT_EQ(ReadFile(dir.file(t)), "the text");
    size_t top_texts = 0;
    for (const std::string& t : c.texts) top_texts += t.find('/') == std::string::npos;
    const auto left = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    EXPECT_EQ(static_cast<size_t>(left), 2 + top_texts) << "nothing written: the folder TXT, X.HLP and the texts alone";
  }
}

}  // namespace
