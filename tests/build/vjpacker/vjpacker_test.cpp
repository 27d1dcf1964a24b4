// VJPACKER run as a program: a byte-exact data file from a fixture covering the
// wrapped and formatted text rules, /a against rewrite, the screen lines, and
// one table of faults with their error files, exit codes and kept records.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::TempDir;
using kxtest::WriteFile;

// Each test lays out a script, tagged files and a list of their names in a temporary folder, runs
// the packer there as a separate process, and compares what it leaves behind with bytes assembled
// by hand. The script below gives the fields their numbers by line, and Rec turns those numbers
// and the converted text into the expected record, so no packer code takes part in the
// expectation. Tests in the fixture class share one folder across their runs, which the append
// test depends on. The fault table makes a new folder for each case instead. The last two tests
// provoke limits of the file system and of record addresses.
const char kScript[] =
    "TITLE~ 1 0 S~ 1 C\r\n"   // field 0, wrapped
    "BODY~ 1 1 S~ 0 c\r\n"    // field 1, formatted
    "NOTE~ 0 0 S~ 0 C\r\n"    // field 2, wrapped
    "EOR~ 0 1 S~ 0 C\r\n";

// One VjdRecord's bytes, written out by hand: count, {Num, Len} pairs, data.
std::string Rec(const std::vector<std::pair<int, std::string>>& entries) {
  // Low byte first, cut to 16 bits: 24564 (5FF4h) gives F4h 5Fh. The braces build a string of
  // exactly two characters, so zero bytes survive.
  auto le16 = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; };
  std::string out = le16(static_cast<int>(entries.size()));
  // All the pairs come before any data, hence two passes over the entries. An entry costs 4 bytes
  // plus its text and the count costs 2, so Rec({{2, "n"}}) is 7 bytes and Rec({}) is two zero
  // bytes.
  for (const auto& e : entries) out += le16(e.first) + le16(static_cast<int>(e.second.size()));
  for (const auto& e : entries) out += e.second;
  return out;
}

// Takes the length explicitly because building a string from a bare literal would stop at its
// first 00h. The count has to be corrected whenever such a literal is edited.
std::string S(const char* p, size_t n) { return std::string(p, n); }

// The second line already starts with two blanks. Messages that begin with their own line break
// therefore leave a line holding only those blanks, and the expected texts include it.
const std::string kErrHead = "ERROR IN VJPACKER.EXE\r\n  ";

// GoogleTest builds a new fixture object for each test, so dir_ starts empty every time, while
// files stay in place between several Pack calls inside one test.
class Packer : public ::testing::Test {
 protected:
  // The working folder and the folder given for C in KX_DRIVES are the same one, so plain file
  // names in the arguments meet the files written by Put.
  RunResult Pack(const std::vector<std::string>& args) {
    return kxtest::Run("vjpacker", args, dir_.path(), {{"KX_DRIVES", "C=" + dir_.path()}});
  }
  void Put(const std::string& name, const std::string& bytes) { WriteFile(dir_.file(name), bytes); }
  std::string Get(const std::string& name) { return ReadFile(dir_.file(name)); }
  bool Has(const std::string& name) { return kxtest::FileExists(dir_.file(name)); }
  TempDir dir_;
};

// The pieces cover junk outside records, indents, blank and blank-only lines, 00h bytes, tags
// without text, lone CR and LF, and 1Ah inside text. The literal is split after \x1a because a hex
// escape would otherwise take in the following "d". The last TITLE has no end tag, so it must add
// no record.
const std::string kFixtureA = S(
    "header junk } before the first tag\r\n"
    "{TITLE}\r\n  First line\r\n   indented second\r\n\r\n    kept indent\r\n  \r\n"
    "after blank-only line\r\n"
    "{BODY}\r\n  line one\r\nline two\r\n\r\n"
    "{NOTE}\0\0 note\r\n   {TITLE}again\r\n{EOR} junk after the end tag\r\n"
    "{TITLE}{BODY}\r\n{NOTE} \r\n \r\n{EOR}{EOR}"
    "{BODY}a\rb\nc\x1a" "d\r\n{TITLE}x\ry\nz\r\n{EOR}\r\n"
    "\x1a{TITLE}never written: no end tag\r\n",
    318);

// In wrapped text a line break and the next line's indent shrink to one blank, while a blank line
// becomes FFh and the indent after it stays. In formatted text each line break becomes 00h and
// indents stay, but the last break before the next tag is dropped: 1 + 10 + 1 + 8 + 1 gives the 21
// bytes of BODY. Tags with no text or only blanks leave no entry, which yields the two empty
// records. Entries keep the order of the tagged file, not of the script, as the last record shows.
const std::string kRecordsA =
    Rec({{0, "First line indented second\xFF    kept indent\xFF" "after blank-only line"},
         {1, S("\0  line one\0line two\0", 21)},
         {2, "note "},
         {0, "again"}}) +
    Rec({}) + Rec({}) +
    Rec({{1, "a\rb\nc\x1a" "d"}, {0, "x\ry\nz"}});

TEST_F(Packer, FixtureGivesByteExactRecordsAndScreenLines) {
  ASSERT_EQ(kFixtureA.size(), 318u);  // the literal holds NUL bytes: its length is counted
  Put("T.SCR", kScript);
  Put("a.tag", kFixtureA);
  // The final line has no break before the end tag, so nothing trails it: 00h, "b1", 00h, then "
  // b2" with its indent make 8 bytes.
  Put("B.TAG", "{BODY}\r\nb1\r\n  b2{EOR}\r\n");
  // The list names differ in case from the files on disk, and a tab and blanks surround the second
  // one. The screen lines must show each name as the list spells it.
  Put("T.INF", "A.TAG\r\n\tb.tag \r\n");
  RunResult r = Pack({"T.INF", "T", "T.SCR"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Get("T.VJD"), kRecordsA + Rec({{1, S("\0b1\0  b2", 8)}}));
  EXPECT_FALSE(Has("VJPACKER.ERR"));
  EXPECT_EQ(r.out,
            "\nReading T.SCR.\n\nWriting T.VJD.\n"
            "Reading A.TAG.\nRecord       0      4\n"
            "Reading b.tag.\nRecord       0      1\n");
}

TEST_F(Packer, CountShownEveryTenRecordsAndAtTheEnd) {
  Put("T.SCR", kScript);
  std::string many;
  // Twelve records are enough to pass one multiple of ten and stop off it, so the running count
  // (10) and the final count (12) can be told apart.
  for (int i = 0; i < 12; ++i) many += "{NOTE}n{EOR}\r\n";
  Put("M.TAG", many);
  Put("E.TAG", "no tag at all");
  Put("EMPTY.TAG", "");
  Put("T.INF", "M.TAG E.TAG EMPTY.TAG\x1aZ.TAG");  // Ctrl-Z ends the list
  RunResult r = Pack({"T.INF", "T", "T.SCR"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "\nReading T.SCR.\n\nWriting T.VJD.\n"
            "Reading M.TAG.\nRecord       0     10     12\n"
            "Reading E.TAG.\nRecord       0      0      0\n"  // the skipped bytes take a pass of their own
            "Reading EMPTY.TAG.\nRecord       0\n");          // an empty file only the final count
  // Only M.TAG adds records, twelve of 7 bytes. The other two listed files must leave the data
  // file alone, and Z.TAG, which does not exist, would cause an error if it were read.
  EXPECT_EQ(Get("T.VJD").size(), 12u * Rec({{2, "n"}}).size());
}

TEST_F(Packer, AppendKeepsRecordsOtherFourthArgumentRewrites) {
  Put("T.SCR", kScript);
  Put("ONE.TAG", "{NOTE}one{EOR}");
  Put("TWO.TAG", "{NOTE}two{EOR}");
  Put("ONE.INF", "ONE.TAG");
  Put("TWO.INF", "TWO.TAG");
  Put("NONE.INF", "");
  const std::string one = Rec({{2, "one"}}), two = Rec({{2, "two"}});
  struct Step {
    const char* inf;
    const char* opt;
    std::string want;
  } steps[] = {
      {"ONE.INF", nullptr, one},       {"TWO.INF", "/a", one + two}, {"ONE.INF", "/Append", one + two + one},
      {"NONE.INF", "/a", one + two + one},  // an empty list leaves the file as it was
      {"TWO.INF", "/x", two},          {"ONE.INF", "a", one},        {"NONE.INF", nullptr, ""},
  };
  for (const Step& s : steps) {
    std::vector<std::string> args{s.inf, "DB", "T.SCR"};
    if (s.opt) args.push_back(s.opt);
    EXPECT_EQ(Pack(args).exit_code, 0);
    EXPECT_EQ(Get("DB.VJD"), s.want) << s.inf << " " << (s.opt ? s.opt : "");
  }
}

TEST_F(Packer, UsageWithoutArguments) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"?"}}) {
    RunResult r = Pack(args);
    EXPECT_EQ(r.exit_code, 0);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // output begins with the usage text.
    EXPECT_EQ(r.out.rfind("VJPACKER v 2.0  Reads TAGGED TEXT files and SCRIPT file and      \n", 0), 0u);
    EXPECT_NE(r.out.find("         option:  /a       Append to an existing db_name.VJD file      \n"),
              std::string::npos);
    EXPECT_FALSE(Has("VJPACKER.ERR"));
  }
}

// Script lines for n different fields, F0 upwards, without an end line; the caller adds that.
std::string Fields(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "F" + std::to_string(i) + "~ 1 0 S~ 1 C\r\n";
  return s;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Every fault: the exit code, the error file's exact bytes and what stays in the data file.
TEST_F(Packer, FaultTable) {
  // A complete record with a line break after it. That break matters in the size cases below,
  // where it counts towards the record that follows.
  const std::string ok0 = "{TITLE}a{EOR}\r\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> files;  // besides T.SCR (unless given) and A.TAG, B.TAG
    int exit_code;
    std::string err;        // after the first line; "" = no error file
    // The two empty values differ: no value together with exit code 1 demands that T.VJD does not
    // exist, while an empty string demands that it exists with no bytes, the fault having come
    // after it was created.
    std::optional<std::string> vjd;  // expected data file; none: not created (on error) or not checked
  };
  const std::string a_recs = Rec({{0, "a"}});
  const std::string b_recs = Rec({{2, "b0"}}) + Rec({{2, "b1"}});
  // The tags count towards the limit: 7 for {TITLE}, 24564 of text and 5 for {EOR} make 24576. One
  // more byte of text gives 24577 and must be refused.
  const std::string l_ok = "{TITLE}" + std::string(24564, 'x') + "{EOR}";  // 24576 bytes
  const std::string l_bad = "{TITLE}" + std::string(24565, 'x') + "{EOR}";
  // The line break left over from ok0 counts as well: 2 + 7 + 24562 + 5 = 24576. That is why the
  // text is two bytes shorter than in the first-record case.
  const std::string l2_ok = ok0 + "{TITLE}" + std::string(24562, 'y') + "{EOR}";  // counted after the first "}"
  const std::string l2_bad = ok0 + "{TITLE}" + std::string(24563, 'y') + "{EOR}";
  const std::string long_name(85, 'N');
  // Records from earlier files and from before the fault in the same file all stay. The record
  // number in the message starts from 0 in each tagged file, so the bad record is number 1 of
  // C.TAG although it would be the fifth in the data file.
  const std::string third_kept = a_recs + b_recs + Rec({{2, "c0"}});
  const std::string l_ok_rec = Rec({{0, std::string(24564, 'x')}});
  const std::string l2_ok_rec = a_recs + Rec({{0, std::string(24562, 'y')}});
  const std::string e512 = Rec(std::vector<std::pair<int, std::string>>(512, {2, "e"}));
  // In pairs such as 512 and 513 entries, or tag names of 10 and 11, the first case lies on the
  // limit and must succeed, and the second is one past it. Change both when a limit moves.
  const std::vector<Case> cases = {
      {"two arguments", {"T.INF", "T"}, {}, 1, "\r\nCOMMAND LINE ERROR.", std::nullopt},
      {"five arguments", {"T.INF", "T", "T.SCR", "/a", "x"}, {}, 1, "\r\nCOMMAND LINE ERROR.", std::nullopt},
      {"no input list", {"NONE.INF", "T", "T.SCR"}, {}, 1, "CANNOT OPEN INPUT FILE NONE.INF", std::nullopt},
      {"no script", {"T.INF", "T", "NONE.SCR"}, {{"T.INF", "A.TAG"}}, 1, "CANNOT OPEN INPUT FILE NONE.SCR", std::nullopt},
      {"no data file folder", {"T.INF", "NODIR\\T", "T.SCR"}, {{"T.INF", "A.TAG"}}, 1,
       "CANNOT OPEN OUTPUT FILE NODIR\\T.VJD", std::nullopt},
      {"incomplete script line", {"T.INF", "T", "T.SCR"},
       {{"T.INF", "A.TAG"}, {"T.SCR", "TITLE~ 1 0 S~ 1 C\r\nBODY~ 1 x\r\nEOR~ 0 1 S~ 0 C\r\n"}}, 1,
       "\r\nERROR in T.SCR file, field BODY \r\n", std::nullopt},
      {"512 fields", {"T.INF", "T", "T.SCR"}, {{"T.INF", "A.TAG"}, {"T.SCR", Fields(512) + "EOR~"}}, 1,
       "\r\nERROR in T.SCR file:  Too many fields.", std::nullopt},
      {"second tagged file missing", {"T.INF", "T", "T.SCR"}, {{"T.INF", "A.TAG MISSING.TAG B.TAG"}}, 1,
       "CANNOT OPEN INPUT FILE MISSING.TAG", a_recs},
      {"unknown tag in the third file", {"T.INF", "T", "T.SCR"},
       {{"T.INF", "A.TAG B.TAG C.TAG"}, {"C.TAG", "{NOTE}c0{EOR}\r\n{Title}c1{EOR}{NOTE}c2{EOR}"}}, 1,
       "\r\nERROR in C.TAG file, record 1:   Unknown data field name:  Title. \r\n", third_kept},
      {"end tag in another case", {"T.INF", "T", "T.SCR"}, {{"T.INF", "C.TAG"}, {"C.TAG", "{NOTE}c{eor}"}}, 1,
       "\r\nERROR in C.TAG file, record 0:   Unknown data field name:  eor. \r\n", std::string()},
      {"lower-case end line closes records only at {eor}", {"T.INF", "T", "T.SCR"},
       {{"T.INF", "C.TAG"}, {"T.SCR", "NOTE~ 0 0 S~ 0 C\r\neor~ 0 1 S~ 0 C\r\n"}, {"C.TAG", "{NOTE}c{eor}{NOTE}d{EOR}"}},
       1, "\r\nERROR in C.TAG file, record 1:   Unknown data field name:  EOR. \r\n", Rec({{0, "c"}})},
      {"tag name of 10", {"T.INF", "T", "T.SCR"},
       {{"T.INF", "C.TAG"}, {"T.SCR", "ABCDEFGHIJ~ 0 0 S~ 0 C EOR~"}, {"C.TAG", "{ABCDEFGHIJ}t{EOR}"}}, 0, "",
       Rec({{0, "t"}})},
      {"tag name of 11", {"T.INF", "T", "T.SCR"}, {{"T.INF", "C.TAG"}, {"C.TAG", ok0 + "{NOTE}x{ABCDEFGHIJK}y{EOR}"}}, 1,
       "\r\nERROR in C.TAG file, record 1:   Data field name too long:  ABCDEFGHIJK. \r\n", a_recs},
      {"tag name of 85 shown cut to 79", {"T.INF", "T", "T.SCR"},
       {{"T.INF", "C.TAG"}, {"C.TAG", "{" + long_name + "}x{EOR}"}}, 1,
       "\r\nERROR in C.TAG file, record 0:   Data field name too long:  " + long_name.substr(0, 79) + ". \r\n", std::string()},
      {"tag with no } at the end", {"T.INF", "T", "T.SCR"}, {{"T.INF", "C.TAG"}, {"C.TAG", ok0 + "{TITLE}b{EO"}}, 1,
       "\r\nERROR in C.TAG file, record 1:   Data field name not ended by }:  EO. \r\n", a_recs},
      {"record of 24576 bytes", {"T.INF", "T", "T.SCR"}, {{"T.INF", "C.TAG"}, {"C.TAG", l_ok}}, 0, "", l_ok_rec},
      {"record of 24577 bytes", {"T.INF", "T", "T.SCR"}, {{"T.INF", "C.TAG"}, {"C.TAG", l_bad + ok0}}, 1,
       "\r\nERROR in C.TAG file, record 0:   Record too long:  more than 24576 bytes. \r\n", std::string()},
      {"second record at the limit", {"T.INF", "T", "T.SCR"}, {{"T.INF", "C.TAG"}, {"C.TAG", l2_ok}}, 0, "", l2_ok_rec},
      {"second record past the limit", {"T.INF", "T", "T.SCR"}, {{"T.INF", "C.TAG"}, {"C.TAG", l2_bad}}, 1,
       "\r\nERROR in C.TAG file, record 1:   Record too long:  more than 24576 bytes. \r\n", a_recs},
      {"512 entries", {"T.INF", "T", "T.SCR"}, {{"T.INF", "C.TAG"}, {"C.TAG", Repeat("{NOTE}e", 512) + "{EOR}"}}, 0, "",
       e512},
      {"513 entries", {"T.INF", "T", "T.SCR"}, {{"T.INF", "C.TAG"}, {"C.TAG", ok0 + Repeat("{NOTE}e", 513) + "{EOR}"}},
       1, "\r\nERROR in C.TAG file, record 1:   Too many data fields in record:  more than 512. \r\n",
       a_recs},
  };

  for (const Case& c : cases) {
    // A new folder for each case keeps an error file or data file of one case from satisfying or
    // spoiling the checks of the next.
    TempDir d;
    std::map<std::string, std::string> files = {
        {"T.SCR", kScript}, {"A.TAG", "junk" + ok0}, {"B.TAG", "{NOTE}b0{EOR}{NOTE}b1{EOR}"}};
    // Assigning by name lets a case replace a default file, such as its own T.SCR, as well as add
    // new ones.
    for (const auto& f : c.files) files[f.first] = f.second;
    for (const auto& f : files) WriteFile(d.file(f.first), f.second);
    RunResult r = kxtest::Run("vjpacker", c.args, d.path(), {{"KX_DRIVES", "C=" + d.path()}});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    if (c.err.empty()) {
      EXPECT_FALSE(kxtest::FileExists(d.file("VJPACKER.ERR"))) << c.what;
    } else {
      EXPECT_EQ(ReadFile(d.file("VJPACKER.ERR")), kErrHead + c.err) << c.what;
      // The screen shows the same lines after the bell.
      std::string shown = "\x07" + kErrHead + c.err;
      // The error file has CR LF line ends but the captured screen text has LF alone. Each
      // replacement removes one CR, so the loop ends.
      for (size_t p; (p = shown.find("\r\n")) != std::string::npos;) shown.replace(p, 2, "\n");
      EXPECT_NE(r.out.find(shown), std::string::npos) << c.what << "\n" << r.out;
    }
    if (c.vjd) {
      const std::string got = ReadFile(d.file("T.VJD"));
      EXPECT_EQ(got.size(), c.vjd->size()) << c.what;
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing records of up to 24 KB; the
      // size check before it gives the first hint.
      EXPECT_TRUE(got == *c.vjd) << c.what;
    } else if (c.exit_code == 1) {
      EXPECT_FALSE(kxtest::FileExists(d.file("T.VJD"))) << c.what;
    }
  }
}

// A disk that fills mid-block: the data file ends on the last whole record.
TEST_F(Packer, ShortWriteLeavesNoTornRecord) {
  Put("T.SCR", kScript);
  const std::string rec = Rec({{2, std::string(98, 'r')}});  // 104 bytes
  // All input has to be written before the limit is lowered: this file alone has 20 x 111 = 2220
  // bytes, and the limit applies to the test process too.
  Put("R.TAG", Repeat("{NOTE}" + std::string(98, 'r') + "{EOR}\r\n", 20));
  Put("T.INF", "R.TAG");
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit lim = old;
  // Only the soft limit drops. The hard limit stays as it was, so the old value can be put back
  // without privileges. A started program inherits both the limit and the ignored signal.
  lim.rlim_cur = 1000;
  auto old_sig = signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail instead of killing
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  RunResult r = Pack({"T.INF", "T", "T.SCR"});
  // Both settings belong to the whole test process and are restored before any check, so later
  // tests can write large files again.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_sig);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Get("VJPACKER.ERR"), kErrHead + "\r\nINSUFFICIENT DISK SPACE AVAILABLE.");
  // Nine records take 936 bytes and ten would take 1040, past the limit of 1000. The 64 bytes of
  // the tenth that could still fit must not remain in the file.
  EXPECT_EQ(Get("T.VJD"), Repeat(rec, 9));  // 936 bytes: the tenth record did not fit
}

// Record addresses are signed 32-bit: a data file is never let past 2^31 - 1 bytes.
TEST_F(Packer, RefusesToPassTwoGigabytes) {
  Put("T.SCR", kScript);
  Put("T.INF", "C.TAG");
  Put("C.TAG", "{NOTE}abc{EOR}{NOTE}abcdefgh{EOR}");
  // The first record needs 2 + 4 + 3 = 9 bytes and leaves 10 of the 19. The second needs 2 + 4 + 8
  // = 14 and would pass the limit.
  const uintmax_t start = 0x7FFFFFFFu - 19;  // room for the 9-byte record, not for the 14-byte one
  {
    // resize_file works only on an existing file, so an empty one is created first.
    FILE* f = std::fopen(dir_.file("T.VJD").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  std::filesystem::resize_file(dir_.file("T.VJD"), start);  // sparse: costs no disk
  // Without /a the file would be rewritten from the start and never come near the limit.
  RunResult r = Pack({"T.INF", "T", "T.SCR", "/a"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Get("VJPACKER.ERR"),
            kErrHead + "\r\nERROR in C.TAG file, record 1:   Data file T.VJD would pass 2147483647 bytes. \r\n");
  // The size is asked of the file system, since reading the file back would bring 2 GB into
  // memory. It shows that the record that fitted was kept and nothing of the refused one was
  // written.
  EXPECT_EQ(std::filesystem::file_size(dir_.file("T.VJD")), start + 9);
}

}  // namespace
