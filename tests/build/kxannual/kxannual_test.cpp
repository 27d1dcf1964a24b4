// KXANNUAL on the headless screen: the prefix typed in a key script, then the
// year table byte for byte (header, reordered address entries, flags), the
// forms of YEARS.DAT it takes, and its faults on screen and on standard output.
#include <gtest/gtest.h>

#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "build/kxannual/kxannual.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

using kxtest::FileExists;
using kxtest::ReadFile;
using kxtest::WriteFile;
using plat::Headless;

struct Exited {
  int code;
};

std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A 40-byte term record: RecLen, VjdOffset, WordNum, CurFldNum, then the key.
std::string Term(unsigned reclen, unsigned offset, unsigned word = 0) {
  return Le16(reclen) + Le32(offset) + Le16(word) + Le16(0) + std::string(30, 'K');
}
// The year table's address entry of the same record: VjdOffset, WordNum, RecLen.
std::string Hit(unsigned reclen, unsigned offset, unsigned word = 0) {
  return Le32(offset) + Le16(word) + Le16(reclen);
}

class Annual : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_drive_map("C=" + dir_.path());
    plat::set_drive(2);
    plat::change_dir("\\");
    plat::set_exit_hook([](int code) { throw Exited{code}; });
  }
  void TearDown() override {
    plat::set_exit_hook(nullptr);
    plat::set_drive_map("");
  }
  // Runs the program with the keys typed at the prompt; the exit code.
  int Run(Headless& h, const std::string& keys) {
    h.keys(keys);
    testing::internal::CaptureStdout();
    int code = -1;
    try {
      code = KxAnnual();
    } catch (const Exited& e) {
      code = e.code;
    }
    out_ = testing::internal::GetCapturedStdout();
    return code;
  }
  void Inputs(const std::string& extract, const std::string& years) {
    WriteFile(dir_.file("XTRACTED.TXT"), extract);
    WriteFile(dir_.file("YEARS.DAT"), years);
  }
  kxtest::TempDir dir_;
  std::string out_;
};

TEST_F(Annual, StartScreenAndPrompt) {
  Headless h;
  EXPECT_THROW(KxAnnual(), plat::ScriptExhausted);  // waits in the prefix prompt
  EXPECT_EQ(Headless::text(0, 0, 0, 3), "\xc9\xcd\xcd");
  EXPECT_EQ(Headless::text(0, 1, 0, 14), "\xba KXANNUL 1.0 ");
  EXPECT_EQ(Headless::text(0, 4, 2, 67), "Read XTRACTED.TXT and YEARS.DAT to make a KXLOCATE year table file.");
  EXPECT_EQ(Headless::text(0, 21, 2, 54), "  period ('.'), which signifies no data for that year.");
  EXPECT_EQ(Headless::row_text(0, 11), std::string(80, ' '));
  EXPECT_EQ(Headless::attrs(0, 10, 0, 80), std::string(80, '\x17'));
  const std::string prompt = " Enter the name of the data base (file name prefix):  ";
  EXPECT_EQ(Headless::text(0, 23, 2, 54), prompt);
  EXPECT_EQ(Headless::attrs(0, 23, 2, 54), std::string(54, '\x47'));
  int row = 0, col = 0;
  Headless::cursor(0, row, col);
  EXPECT_EQ(row, 23);
  EXPECT_EQ(col, 56);
}

TEST_F(Annual, YearTableByteForByte) {
  Inputs(Term(11, 0) + Term(300, 11, 2) + Term(0x1234, 0x01020304, 0xFFFF),
         "3 3 1990\r\n***\r\n.*.\r\n...\r\n");
  Headless h;
  EXPECT_EQ(Run(h, "Db\r"), 0);
  EXPECT_EQ(ReadFile(dir_.file("Db.YRS")),
            Le16(3) + Le16(3) + Le16(1990) + Hit(11, 0) + "***" + Hit(300, 11, 2) + ".*." +
                Hit(0x1234, 0x01020304, 0xFFFF) + "...");
  EXPECT_EQ(Headless::text(0, 6, 2, 37), "Writing output year table file Db.YRS");
  EXPECT_EQ(Headless::attrs(0, 6, 2, 37), std::string(37, '\x17'));
  EXPECT_EQ(Headless::row_text(0, 23), std::string(80, ' ')) << "the prompt is cleared";
  EXPECT_EQ(h.bells(), 0);
  EXPECT_EQ(out_, "");
}

// The forms of YEARS.DAT that give the same two records "*.*." and "..**".
TEST_F(Annual, YearLinesTakenAsWords) {
  const char* forms[] = {
      "2 4 1980\r\n*.*.\r\n..**\r\n",
      "2 4 1980\n*.*.\n..**",                              // LF line ends, no last one
      "  2   4\t1980   \r\n\r\n\r\n   *.*.\r\n\r\n  ..**  \r\n",  // blanks and empty lines
      "2 4 1980\r\n*.*.\r\n..**\r\nxx lines after the last are ignored\r\n",
      "2 4 1980 *.*. ..**\r\n",                            // one line of words
  };
  const std::string want = Le16(2) + Le16(4) + Le16(1980) + Hit(9, 0) + "*.*." + Hit(9, 9) + "..**";
  for (const char* years : forms) {
    Inputs(Term(9, 0) + Term(9, 9), years);
    Headless h;
    EXPECT_EQ(Run(h, "Y\r"), 0) << years;
    EXPECT_EQ(ReadFile(dir_.file("Y.YRS")), want) << years;
  }
}

TEST_F(Annual, EmptyDatabaseGivesTheHeaderAlone) {
  Inputs("", "0 5 2000\r\n");
  Headless h;
  EXPECT_EQ(Run(h, "E\r"), 0);
  EXPECT_EQ(ReadFile(dir_.file("E.YRS")), Le16(0) + Le16(5) + Le16(2000));
}

TEST_F(Annual, EscapeLeavesThePrefixEmptyAndADirectoryMayBeTyped) {
  Inputs(Term(9, 0), "1 1 1999\r\n*\r\n");
  {
    Headless h;
    EXPECT_EQ(Run(h, "XY\x1b"), 0);
    EXPECT_EQ(ReadFile(dir_.file(".YRS")), Le16(1) + Le16(1) + Le16(1999) + Hit(9, 0) + "*");
  }
  kxtest::MakeDirs(dir_.path() + "/DB");
  Headless h;
  EXPECT_EQ(Run(h, "C:\\db\\NAME\r"), 0);
  EXPECT_TRUE(FileExists(dir_.file("DB/NAME.YRS")));
}

// A faulty year line: a beep, the message at the cursor (through the screen the
// program drew, not past it on standard output), and the table holds the header
// and the records before that line.
TEST_F(Annual, FaultyYearLines) {
  const struct {
    const char* years;
    int good;             // records written before the fault
    const char* message;
  } cases[] = {
      {"2 7 1990\r\n**** **\r\n*******\r\n", 0, "\n\nERROR:  Incorrect line length at line 1, position 4.\n\n"},
      {"2 4 1990\r\n**x*\r\n****\r\n", 0, "\n\nERROR:  Bad character at line 1, position 2.  120\n\n"},
      {"2 4 1990\r\n****\r\n***\xe9\r\n", 1, "\n\nERROR:  Bad character at line 2, position 3.  233\n\n"},
      {"2 4 1990\r\n****\r\n*****\r\n", 1, "\n\nERROR:  Incorrect line length at line 2, position 5.\n\n"},
      {"2 4 1990\r\n****\r\n", 1, "\n\nERROR:  Incorrect line length at line 2, position 0.\n\n"},
      {"2 4 1990\r\n***\x1a\r\n", 0, "\n\nERROR:  Bad character at line 1, position 3.  26\n\n"},
  };
  for (const auto& c : cases) {
    Inputs(Term(9, 0) + Term(9, 9), c.years);
    Headless h;
    EXPECT_EQ(Run(h, "F\r"), 0) << c.message;
    EXPECT_EQ(out_, "");
    const std::string message = std::string(c.message).substr(2, std::strlen(c.message) - 4);
    EXPECT_NE(Headless::screen_utf8(0).find("\n" + message + "  "), std::string::npos)
        << message << "\n" << Headless::screen_utf8(0);
    EXPECT_EQ(h.bells() + static_cast<int>(h.tones().size()), 1) << c.message;
    std::string want = Le16(2) + Le16(static_cast<unsigned>(c.years[2] - '0')) + Le16(1990);
    if (c.good) want += Hit(9, 0) + "****";
    EXPECT_EQ(ReadFile(dir_.file("F.YRS")), want) << c.message;
  }
}

// A header line that is not three numbers, whose number of years no year line
// can hold, or whose record count or start year does not fit its 16 bits, is
// named on rows 6 and 7 and leaves no year table.
TEST_F(Annual, FaultyHeaderLines) {
  const std::string three = " Error:  The first line of YEARS.DAT must hold three numbers: numrecs, ";
  const struct {
    const char* years;
    std::string row6;
    const char* row7;
  } cases[] = {
      {"abc def\r\n", three, "         numyrs and the start year. "},
      {"", three, "         numyrs and the start year. "},
      {"2 4\r\n****\r\n****\r\n", three, "         numyrs and the start year. "},
      {"2 4 x\r\n****\r\n****\r\n", three, "         numyrs and the start year. "},
      {"2 0 1990\r\n\r\n\r\n", " Error:  Number of years per record (numyrs) in YEARS.DAT is 0; ",
       "         it must be 1 to 999. "},
      {"2 -3 1990\r\n", " Error:  Number of years per record (numyrs) in YEARS.DAT is -3; ", "         it must be 1 to 999. "},
      {"2 1000 1990\r\n", " Error:  Number of years per record (numyrs) in YEARS.DAT is 1000; ",
       "         it must be 1 to 999. "},
      {"65538 4 1990\r\n", " Error:  Number of records (numrecs) in YEARS.DAT is 65538; ",
       "         it must be 0 to 32767. "},
      {"32768 4 1990\r\n", " Error:  Number of records (numrecs) in YEARS.DAT is 32768; ",
       "         it must be 0 to 32767. "},
      {"-1 4 1990\r\n", " Error:  Number of records (numrecs) in YEARS.DAT is -1; ",
       "         it must be 0 to 32767. "},
      {"2 4 40000\r\n", " Error:  Start year of the year table in YEARS.DAT is 40000; ",
       "         it must be -32768 to 32767. "},
      {"2 4 -32769\r\n", " Error:  Start year of the year table in YEARS.DAT is -32769; ",
       "         it must be -32768 to 32767. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.years);
    Inputs(Term(9, 0) + Term(9, 9), c.years);
    Headless h;
    EXPECT_EQ(Run(h, "H\r"), 0);
    EXPECT_EQ(Headless::text(0, 6, 2, static_cast<int>(c.row6.size())), c.row6);
    EXPECT_EQ(Headless::text(0, 7, 2, static_cast<int>(std::string(c.row7).size())), c.row7);
    EXPECT_EQ(Headless::attrs(0, 7, 2, 10), std::string(10, '\x47'));
    EXPECT_FALSE(FileExists(dir_.file("H.YRS")));
    EXPECT_EQ(out_, "");
  }
  // An older year table of the name is kept whole.
  const std::string older = Le16(1) + Le16(1) + Le16(1990) + Hit(9, 0) + "*";
  for (const char* years : {"abc def\r\n", "2 0 1990\r\n\r\n\r\n", "3 1 1990\r\n*\r\n*\r\n*\r\n", "65538 1 1990\r\n*\r\n"}) {
    SCOPED_TRACE(years);
    WriteFile(dir_.file("H.YRS"), older);
    Inputs(Term(9, 0) + Term(9, 9), years);
    Headless h;
    EXPECT_EQ(Run(h, "H\r"), 0);
    EXPECT_EQ(ReadFile(dir_.file("H.YRS")), older);
  }
  // 999 years is the most a year line holds.
  const std::string line(999, '*');
  Inputs(Term(9, 0), "1 999 1000\r\n" + line + "\r\n");
  Headless h;
  EXPECT_EQ(Run(h, "H\r"), 0);
  EXPECT_EQ(ReadFile(dir_.file("H.YRS")), Le16(1) + Le16(999) + Le16(1000) + Hit(9, 0) + line);
}

TEST_F(Annual, ExtractLengthMustMatchTheRecordCount) {
  Inputs(Term(9, 0) + Term(9, 9) + Term(9, 18), "2 1 1990\r\n*\r\n*\r\n");
  Headless h;
  EXPECT_EQ(Run(h, "L\r"), 0);
  EXPECT_EQ(Headless::text(0, 6, 2, 70), " Error:  Number or records specified in YEARS.DAT does not agree with ");
  EXPECT_EQ(Headless::text(0, 7, 2, 38), "         length of XTRACTED.TXT file. ");
  EXPECT_EQ(Headless::attrs(0, 7, 2, 38), std::string(38, '\x47'));
  EXPECT_FALSE(FileExists(dir_.file("L.YRS")));
}

// 1500 records give an extract of 60000 bytes, which the term extractor pads
// with a copy of one entry; that entry is passed over. Anywhere else an extra
// entry is refused.
TEST_F(Annual, ExtractorsPaddingEntryAfterWholeSortChunks) {
  for (int n : {1500, 1499}) {
    std::string extract, years = std::to_string(n) + " 2 1990\r\n";
    for (int i = 0; i < n; ++i) {
      extract += Term(9, static_cast<unsigned>(9 * i));
      years += "*.\r\n";
    }
    extract += Term(9, 0);
    Inputs(extract, years);
    std::remove(dir_.file("P.YRS").c_str());
    Headless h;
    EXPECT_EQ(Run(h, "P\r"), 0);
    const size_t size = ReadFile(dir_.file("P.YRS")).size();
    EXPECT_EQ(size, n == 1500 ? 6u + 1500u * 10u : 0u) << n;
  }
}

TEST_F(Annual, FilesThatDoNotOpenAreAllReported) {
  const struct {
    bool extract, years;
    const char* prefix;
    std::vector<int> rows;  // rows with a message
  } cases[] = {
      {false, true, "A", {6}},
      {true, false, "A", {7}},
      {true, true, "NODIR\\A", {8}},
      {false, false, "NODIR\\A", {6, 7, 8}},
  };
  const char* messages[] = {" Can't open XTRACTED.TXT file. ", " Can't open YEARS.DAT file. ",
                            " Can't open output file NODIR\\A.YRS. "};
  for (const auto& c : cases) {
    std::remove(dir_.file("XTRACTED.TXT").c_str());
    std::remove(dir_.file("YEARS.DAT").c_str());
    std::remove(dir_.file("A.YRS").c_str());
    if (c.extract) WriteFile(dir_.file("XTRACTED.TXT"), Term(9, 0));
    if (c.years) WriteFile(dir_.file("YEARS.DAT"), "1 1 1990\r\n*\r\n");
    Headless h;
    EXPECT_EQ(Run(h, std::string(c.prefix) + "\r"), 0);
    for (int row = 6; row <= 8; ++row) {
      bool shown = false;
      for (int r : c.rows) shown = shown || r == row;
      const std::string m = messages[row - 6];
      if (shown) {
        EXPECT_EQ(Headless::text(0, row, 2, static_cast<int>(m.size())), m);
        EXPECT_EQ(Headless::attrs(0, row, 2, static_cast<int>(m.size())), std::string(m.size(), '\x47'));
      } else {
        EXPECT_EQ(Headless::row_text(0, row), std::string(80, ' ')) << row;
      }
    }
    EXPECT_FALSE(FileExists(dir_.file("A.YRS"))) << "an output that opened is taken away again";
  }
}

}  // namespace

namespace {

uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
  return v;
}
uint16_t Get16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

// The extract made by the real packer and term extractor for field 0: every
// address entry of the year table names a record of the data file and its length.
TEST_F(Annual, AddressesFromTheKitsOwnExtract) {
  WriteFile(dir_.file("T.SCR"), "ID~ 1 0 S~ 0 C\r\nTEXT~ 0 0 S~ 0 C\r\nEOR~ 0 1 S~ 0 C\r\n");
  WriteFile(dir_.file("T.INF"), "T.TAG\r\n");
  WriteFile(dir_.file("STOPWORD.LST"), "THE\r\n");
  WriteFile(dir_.file("T.TAG"),
            "{ID}A1\r\n{TEXT}short\r\n{EOR}\r\n"
            "{ID}B2\r\n{TEXT}a longer text than the first\r\n{EOR}\r\n"
            "{ID}C3\r\n{EOR}\r\n");
  const std::map<std::string, std::string> env = {{"KX_DRIVES", "C=" + dir_.path()}};
  ASSERT_TRUE(FileExists(kxtest::BinPath("vjpacker")));
  kxtest::Run("vjpacker", {"T.INF", "T", "T.SCR"}, dir_.path(), env);
  kxtest::Run("vjpluck", {"T.VJD", "T.SCR", "0"}, dir_.path(), env);
  ASSERT_EQ(ReadFile(dir_.file("XTRACTED.TXT")).size(), 3u * 40u);
  WriteFile(dir_.file("YEARS.DAT"), "3 2 1990\r\n**\r\n*.\r\n.*\r\n");
  Headless h;
  ASSERT_EQ(Run(h, "T\r"), 0);

  const std::string vjd = ReadFile(dir_.file("T.VJD"));
  const std::string yrs = ReadFile(dir_.file("T.YRS"));
  ASSERT_EQ(yrs.size(), 6u + 3u * 10u);
  const char* flags[] = {"**", "*.", ".*"};
  size_t at = 0;
  for (size_t k = 0; k < 3; ++k) {
    const size_t rec = 6 + 10 * k;
    // Record length from the data file: the count, 4 bytes per entry, the data.
    const size_t n = Get16(vjd, at);
    size_t len = 2 + 4 * n;
    for (size_t i = 0; i < n; ++i) len += Get16(vjd, at + 4 + 4 * i);
    EXPECT_EQ(Get32(yrs, rec), at) << k;
    EXPECT_EQ(Get16(yrs, rec + 4), 0u) << "word 0 of field 0";
    EXPECT_EQ(Get16(yrs, rec + 6), len) << k;
    EXPECT_EQ(yrs.substr(rec + 8, 2), flags[k]);
    at += len;
  }
  EXPECT_EQ(at, vjd.size());
}

}  // namespace
