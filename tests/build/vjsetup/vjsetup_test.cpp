// VJSETUP run as a program: the configuration file byte for byte from a TMP and
// either layout of SIZE.TXT, the limits that are still accepted, and one table of
// faults with their error files, the exit code 255 and the previous
// configuration kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using kxtest::FileExists;
using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::TempDir;
using kxtest::WriteFile;

// The TMP as lines, so that a case can change one of them.
struct Tmp {
  std::vector<std::string> lines = {
      "X.CFG", "",
      "\\DB\\X.LV1~", "\\DB\\X.LV2~", "\\DB\\X.LV3~", "\\DB\\X.VJD~", "\\DB\\X.HLP~", "\\DB\\X.YRS~",
      "3", "2", "2   formats follow", "  My Test Data Base~ rest of the title line",
      "AUTHOR~ 3 2",
      "PRICE~ 1 3",
      "TITLE~ 10 C",
      "  PRICE~ 8/2 N",
      "A VERY LONG FIELD NAME~ 30 n",
      "Brief~ skipped",
      "1 2 10 3 14 20 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
      "   Long header of the second format~",
      "1 1 1  2 2 2  3 3 3\r\n4 4 4 5 5 5 6 6 6 7 7 7 8 8 8 9 9 9 10 10 10",
  };
  // Every element gets its own line end, also the last. That last element holds a line end of its
  // own as well, so the 30 numbers of the second format are spread over two lines of the file.
  std::string Text() const {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
  }
};

// One record of six numbers for each index line of Tmp, in the same order: the first goes to
// AUTHOR, the second to PRICE.
const char kWhereSize[] =
    "     3   1000      1          0          0 0 \r\n"
    "     2   1000    230         90      64000 0 \r\n";
// The same twelve numbers as in kWhereSize, but with an empty line in front, other spacing and no
// line end after the last record. Both must give kGolden, so a change to a number in one has to be
// made in the other too.
const char kDumpSize[] = "\r\n  3  1000  1 0   0  0\r\n  2  1000  230 90   64000  0";

// An index line is put together from both inputs: "AUTHOR~ 3 2" and the record "3 1000 1 0 0 0"
// give the type 3, the six size numbers, then the field number 2. Index names are padded to 12
// characters and field names to 10, but a longer name is kept whole. Text after a tilde or after a
// count is dropped ("Brief~ skipped" gives "Brief~"). The title keeps its leading blanks, while
// field names and headers lose theirs.
const char kGolden[] =
    "\\DB\\X.LV1~\r\n\\DB\\X.LV2~\r\n\\DB\\X.LV3~\r\n\\DB\\X.VJD~\r\n\\DB\\X.HLP~\r\n\\DB\\X.YRS~\r\n"
    "3\r\n2\r\n2\r\n"
    "  My Test Data Base~\r\n"
    "AUTHOR      ~  3    3  1000     1        0          0          0   2\r\n"
    "PRICE       ~  1    2  1000   230       90      64000          0   3\r\n"
    "TITLE     ~     10  C\r\n"
    "PRICE     ~    8/2  N\r\n"
    "A VERY LONG FIELD NAME~     30  n\r\n"
    "Brief~\r\n"
    " 1  2 10   3 14 20   0  0  0   0  0  0   0  0  0   0  0  0   0  0  0   0  0  0   0  0  0   0  0  0  \r\n"
    "Long header of the second format~\r\n"
    " 1  1  1   2  2  2   3  3  3   4  4  4   5  5  5   6  6  6   7  7  7   8  8  8   9  9  9  10 10 10  \r\n";

// The program runs in the test's own temporary folder, so the plain names in args and in the TMP
// are found there.
RunResult MakeConfig(const TempDir& dir, const std::vector<std::string>& args) {
  return kxtest::Run("vjsetup", args, dir.path(), {{"KX_DRIVES", "C=" + dir.path()}});
}

TEST(ConfigMaker, GoldenConfigurationFromEitherSizeLayout) {
  // A new folder for each layout, so the second run cannot pass on the configuration left by the
  // first.
  for (const char* size : {kWhereSize, kDumpSize}) {
    TempDir dir;
    WriteFile(dir.file("X.TMP"), Tmp().Text());
    WriteFile(dir.file("SIZE.TXT"), size);
    RunResult r = MakeConfig(dir, {"X.TMP", "SIZE.TXT"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(ReadFile(dir.file("X.CFG")), kGolden);
    EXPECT_FALSE(FileExists(dir.file("X.$$$")));
    EXPECT_FALSE(FileExists(dir.file("VJSETUP.ERR")));
  }
}

TEST(ConfigMaker, LimitsThatAreStillAccepted) {
  struct Case {
    const char* what;
    size_t line;
    std::string text;
    std::string want;     // a line the configuration must hold
  };
  // The values on the accepted side of each limit. The table of faults below holds the next value
  // up: a title of 81 characters, a header of 82, an index name of 50, a length text of 5 and
  // field number 4 of 3. A limit that moves needs both tables changed. The length text is set
  // right in seven columns, which is why "10/2" has three blanks before it.
  const Case kCases[] = {
      {"title of 80 characters", 11, std::string(80, 'T') + "~", std::string(80, 'T') + "~\r\n"},
      {"header of 81 characters", 19, std::string(81, 'H') + "~", std::string(81, 'H') + "~\r\n"},
      {"field number equal to the number of fields", 13, "PRICE~ 1 3", "   3\r\n"},
      {"index name of 49 characters", 12, std::string(49, 'I') + "~ 3 2", std::string(49, 'I') + "~  3"},
      {"length text of 4 characters", 14, "TITLE~ 10/2 C", "TITLE     ~   10/2  C\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Tmp tmp;
    tmp.lines[c.line] = c.text;
    WriteFile(dir.file("X.TMP"), tmp.Text());
    WriteFile(dir.file("SIZE.TXT"), kWhereSize);
    RunResult r = MakeConfig(dir, {"X.TMP", "SIZE.TXT"});
    EXPECT_EQ(r.exit_code, 0) << ReadFile(dir.file("VJSETUP.ERR"));
    // Only the changed line is looked for; the layout of the whole file is held by kGolden.
    EXPECT_NE(ReadFile(dir.file("X.CFG")).find(c.want), std::string::npos);
  }
}

TEST(ConfigMaker, NoIndexesAndNoFormats) {
  TempDir dir;
  WriteFile(dir.file("X.TMP"),
            "X.CFG\r\n\r\nA~\r\nB~\r\nC~\r\nD~\r\nE~\r\nF~\r\n1\r\n0\r\n0\r\nT~\r\nF~ 5 c\r\n");
  // A blank line and a Ctrl-Z count as no size records, which is what an index count of 0 calls
  // for.
  WriteFile(dir.file("SIZE.TXT"), " \r\n\x1a");
  ASSERT_EQ(MakeConfig(dir, {"X.TMP", "SIZE.TXT"}).exit_code, 0);
  EXPECT_EQ(ReadFile(dir.file("X.CFG")),
            "A~\r\nB~\r\nC~\r\nD~\r\nE~\r\nF~\r\n1\r\n0\r\n0\r\nT~\r\nF         ~      5  c\r\n");
}

TEST(ConfigMaker, FaultsEndWithCode255AndKeepThePreviousConfiguration) {
  struct Case {
    const char* what;
    size_t line;            // the TMP line to change (SIZE to change the size file)
    std::string text;       // its new text; "<cut>" ends the TMP before that line
    int num;
    std::string message;    // after "ERROR IN VJSETUP.EXE:  "
  };
  // Marks a case that replaces SIZE.TXT instead of a TMP line. It must stay above every index into
  // Tmp::lines, or a case for that line would change the wrong file.
  const size_t SIZE = 1000;
  const std::string t = "\r\nERROR in X.TMP file, ";
  const std::vector<Case> kCases = {
      {"configuration is the TMP", 0, "x.tmp", 4, "CANNOT OPEN OUTPUT FILE x.tmp"},
      {"configuration is the size file", 0, ".\\SIZE.TXT", 4, "CANNOT OPEN OUTPUT FILE .\\SIZE.TXT"},
      {"configuration in no folder", 0, "NODIR\\X.CFG", 4, "CANNOT OPEN OUTPUT FILE NODIR\\X.CFG"},
      {"configuration name of 80 characters", 0, std::string(76, 'C') + ".CFG", 4,
       "CANNOT OPEN OUTPUT FILE " + std::string(76, 'C') + ".CFG"},
      {"five file names", 7, "<cut>", 10, t + "lines 3-8:  Incorrect # of file names.\r\n"},
      {"file name of 100 characters", 4, std::string(99, 'P') + "~", 10,
       t + "lines 3-8:  Incorrect # of file names.\r\n"},
      {"no field count", 8, "x", 11, t + "line 9:  Incorrect # of fields.\r\n"},
      {"negative field count", 8, "-1", 11, t + "line 9:  Incorrect # of fields.\r\n"},
      {"no index count", 9, "x", 12, t + "line 10:  Incorrect # of indexes.\r\n"},
      {"no format count", 10, "x", 13, t + "line 11:  Incorrect # of formats.\r\n"},
      {"513 fields", 8, "513", 41, t + "line 9:  Incorrect # of fields.\r\n"},
      {"field count of many digits", 8, "99999999999999999999", 41, t + "line 9:  Incorrect # of fields.\r\n"},
      {"513 indexes", 9, "513", 42, t + "line 10:  Incorrect # of indexes.\r\n"},
      {"6 formats", 10, "6", 43, t + "line 11:  Incorrect # of formats.\r\n"},
      {"title of 81 characters", 11, std::string(81, 'T') + "~", 14, t + "line 12:  Title line too long.\r\n"},
      {"no title", 11, "<cut>", 14, t + "line 12:  Title line too long.\r\n"},
      {"index line incomplete", 13, "PRICE~ 1", 15, t + "line 14:  Incorrect # of values.\r\n"},
      {"index name of 50 characters", 12, std::string(50, 'I') + "~ 3 2", 15,
       t + "line 13:  Incorrect # of values.\r\n"},
      {"index type 2", 13, "PRICE~ 2 1", 16, t + "line 14:  Incorrect index type.\r\n"},
      {"field number above the fields", 12, "AUTHOR~ 3 4", 17, t + "line 13:  Data field number out of range.\r\n"},
      {"negative field number", 12, "AUTHOR~ 3 -1", 17, t + "line 13:  Data field number out of range.\r\n"},
      {"field line incomplete", 16, "<cut>", 20, t + "line 17:  Incorrect # of values.\r\n"},
      {"length text of 5 characters", 14, "TITLE~ 100/2 C", 20, t + "line 15:  Incorrect # of values.\r\n"},
      {"field type X", 15, "PRICE~ 8/2 X", 21, t + "line 16:  Incorrect field type.\r\n"},
      {"header of 82 characters", 19, std::string(82, 'H') + "~", 30, t + "line 20:  Format header too long.\r\n"},
      {"no header", 19, "<cut>", 30, t + "line 20:  Format header too long.\r\n"},
      {"values of 29 numbers", 18, "1 2 10 3 14 20 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\nLong~", 31,
       t + "line 19:  Incorrect # of values.\r\n"},
      {"size file of one record", SIZE, "     3   1000      1          0          0 0 \r\n", 100,
       "\r\nERROR in SIZE.TXT file, line 2:  Incorrect # of values.\r\n"},
      {"size count out of range", SIZE, "3 1000 1 0 0 0 70000 1000 1 0 0 0", 100,
       "\r\nERROR in SIZE.TXT file, line 2:  Incorrect # of values.\r\n"},
      {"size file of three records", SIZE, std::string(kWhereSize) + "1 2 3 4 5 0\r\n", 101,
       "\r\nERROR in SIZE.TXT file, line 3:  Incorrect # of values.\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Tmp tmp;
    std::string size = kWhereSize;
    if (c.line == SIZE) {
      size = c.text;
    } else if (c.text == "<cut>") {
      // Keeps the elements before c.line: a cut at 7 leaves elements 0 to 6, and so five of the
      // six file names.
      tmp.lines.resize(c.line);
    } else {
      tmp.lines[c.line] = c.text;
    }
    WriteFile(dir.file("X.TMP"), tmp.Text());
    WriteFile(dir.file("SIZE.TXT"), size);
    // Written before the run, so that a program which opens or empties X.CFG before all its input
    // is checked fails the comparison below.
    WriteFile(dir.file("X.CFG"), "previous good configuration");
    RunResult r = MakeConfig(dir, {"X.TMP", "SIZE.TXT"});
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(ReadFile(dir.file("VJSETUP.ERR")), "ERROR IN VJSETUP.EXE:  " + c.message);
    EXPECT_EQ(ReadFile(dir.file("X.CFG")), "previous good configuration");
    EXPECT_FALSE(FileExists(dir.file("X.$$$")));
    // The first two cases name an input as the configuration, once in other letter case and once
    // with ".\" in front. Comparing both inputs shows that neither was overwritten.
    EXPECT_EQ(ReadFile(dir.file("X.TMP")), tmp.Text());
    EXPECT_EQ(ReadFile(dir.file("SIZE.TXT")), size);
  }
}

// A full disk while the configuration is written: the work file did open, so
// the fault is the failed write; the previous configuration stays whole.
TEST(ConfigMaker, AFailedWriteIsNamedAndKeepsThePreviousConfiguration) {
  TempDir dir;
  WriteFile(dir.file("X.TMP"), Tmp().Text());
  WriteFile(dir.file("SIZE.TXT"), kWhereSize);
  WriteFile(dir.file("X.CFG"), "previous good configuration");
  // The configuration made from Tmp is longer than 300 bytes, so its write breaks off, while the
  // message in VJSETUP.ERR is short enough to fit under the same limit. A much smaller Tmp would
  // let the run succeed.
  RunResult r = kxtest::RunLimited("--fsize=300", "vjsetup", {"X.TMP", "SIZE.TXT"}, dir.path(),
                                   {{"KX_DRIVES", "C=" + dir.path()}});
  EXPECT_EQ(r.exit_code, 255) << r.out;
  EXPECT_EQ(ReadFile(dir.file("VJSETUP.ERR")), "ERROR IN VJSETUP.EXE:  ERROR WRITING OUTPUT FILE X.CFG");
  EXPECT_EQ(ReadFile(dir.file("X.CFG")), "previous good configuration");
  EXPECT_FALSE(FileExists(dir.file("X.$$$")));
}

// The same TMP with no index lines and a non-empty SIZE.TXT.
TEST(ConfigMaker, SizeRecordsWithoutIndexLines) {
  TempDir dir;
  // The six file names stand on one line here and are still read as six, since the fault reported
  // is the one in SIZE.TXT.
  WriteFile(dir.file("X.TMP"), "X.CFG\r\n\r\nA~ B~ C~ D~ E~ F~\r\n0\r\n0\r\n0\r\nT~\r\n");
  WriteFile(dir.file("SIZE.TXT"), kDumpSize);
  EXPECT_EQ(MakeConfig(dir, {"X.TMP", "SIZE.TXT"}).exit_code, 255);
  EXPECT_EQ(ReadFile(dir.file("VJSETUP.ERR")),
            "ERROR IN VJSETUP.EXE:  \r\nERROR in SIZE.TXT file, line 1:  Incorrect # of values.\r\n");
  EXPECT_FALSE(FileExists(dir.file("X.CFG")));
}

// A TMP that ends right after the format count, with no line end: the title
// read meets the end of the file and fails instead of waiting.
TEST(ConfigMaker, TmpEndingAfterTheFormatCount) {
  TempDir dir;
  WriteFile(dir.file("X.TMP"), "X.CFG\r\n\r\nA~\r\nB~\r\nC~\r\nD~\r\nE~\r\nF~\r\n0\r\n0\r\n0");
  // With no indexes an empty size file is in order, which leaves the missing title as the fault to
  // report.
  WriteFile(dir.file("SIZE.TXT"), "");
  EXPECT_EQ(MakeConfig(dir, {"X.TMP", "SIZE.TXT"}).exit_code, 255);
  EXPECT_EQ(ReadFile(dir.file("VJSETUP.ERR")),
            "ERROR IN VJSETUP.EXE:  \r\nERROR in X.TMP file, line 12:  Title line too long.\r\n");
}

TEST(ConfigMaker, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err_file;
  };
  // No arguments, or a lone "?", print the usage text and end with 0. A "?" after two file names
  // is not a call for help but one argument too many. In the last two cases one input exists and
  // the other does not, so the message has to name the right one.
  const Case kCases[] = {
      {{}, 0, ""},
      {{"?"}, 0, ""},
      {{"X.TMP"}, 255, "ERROR IN VJSETUP.EXE:  COMMAND LINE ERROR."},
      {{"X.TMP", "SIZE.TXT", "?"}, 255, "ERROR IN VJSETUP.EXE:  COMMAND LINE ERROR."},
      {{"NONE.TMP", "SIZE.TXT"}, 255, "ERROR IN VJSETUP.EXE:  CANNOT OPEN INPUT FILE NONE.TMP"},
      {{"X.TMP", "NONE.TXT"}, 255, "ERROR IN VJSETUP.EXE:  CANNOT OPEN INPUT FILE NONE.TXT"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFile(dir.file("X.TMP"), Tmp().Text());
    WriteFile(dir.file("SIZE.TXT"), kWhereSize);
    RunResult r = MakeConfig(dir, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(ReadFile(dir.file("VJSETUP.ERR")), c.err_file);
    // Holds for every case, as none of them gets as far as a finished configuration, the two usage
    // runs included.
    EXPECT_FALSE(FileExists(dir.file("X.CFG")));
    if (c.exit_code == 0) {
      EXPECT_NE(r.out.find("VJSETUP v 1.5:  Reads temporary configuration file"), std::string::npos);
    }
  }
}

}  // namespace
