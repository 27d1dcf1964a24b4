// VJVERIFY run as a program with an input and a report name: the report's event
// lines and occurrence table byte for byte over small tagged files, the limits
// of tag names and records, control characters, tags across the 16384-byte
// loads, the screen lines, and the faults of the names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using kxtest::FileExists;
using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::TempDir;
using kxtest::WriteFile;

// CR LF is part of the expected text because the reports are compared byte for byte.
const char kHeader[] = "  LINE   TAG          FILE OFFSET           ERROR\r\n";
// The empty line at its start comes even when no event line was written, as EmptyInput expects.
const char kTable[] = "\r\nOCCURENCES     TAG\r\n";

std::string Fmt(const char* f, long a) {
  char b[64];
  std::snprintf(b, sizeof b, f, a);
  return b;
}
std::string First(long line, const std::string& tag) { return Fmt("%7ld", line) + "   " + tag + "   \r\n"; }
std::string TooLong(long line, const std::string& tag) { return Fmt("%7ld", line) + "   " + tag + "   TAG TOO LONG\r\n"; }
std::string RecordTooLong(long line, const std::string& tag) {
  return Fmt("%7ld", line) + "   " + tag + "                      RECORD TOO LONG\r\n";
}
std::string Extra(long line, long off) {
  return Fmt("%7ld", line) + "              " + Fmt("%9lX", off) + "         EXTRA { BRACKET \r\n";
}
std::string Unmatched(long line, long off) {
  return Fmt("%7ld", line) + "              " + Fmt("%9lX", off) + "             UNMATCHED } FOUND \r\n";
}
std::string Ctrl(long line, long off, int code) {
  return Fmt("%7ld", line) + "              " + Fmt("%9lX", off) + "           CTRL CHAR " + std::to_string(code) +
         " FOUND \r\n";
}
std::string LfEnds(long line, long off) {
  return Fmt("%7ld", line) + "              " + Fmt("%9lX", off) + "           LINES END IN LF ALONE \r\n";
}
std::string Count(long n, const std::string& tag) { return Fmt("%7ld", n) + "       " + tag + " \r\n"; }

class Verify : public ::testing::Test {
 protected:
  RunResult Run(const std::vector<std::string>& args) {
    return kxtest::Run("vjverify", args, dir_.path(), {{"KX_DRIVES", "C=" + dir_.path()}});
  }
  // Checks `input`; the report, with the run's standard output in out_.
  std::string Check(const std::string& input) {
    WriteFile(dir_.file("IN.TAG"), input);
    RunResult r = Run({"IN.TAG", "OUT.LST"});
    out_ = r.out;
    // A run that found a fault says so in its exit code too.
    EXPECT_EQ(r.exit_code, ErrorFound() ? 1 : 0) << r.err;
    return ReadFile(dir_.file("OUT.LST"));
  }
  bool ErrorFound() const { return out_.find("ERROR FOUND.") != std::string::npos; }
  TempDir dir_;
  std::string out_;
};

TEST_F(Verify, ReportOfTagsAndFaultsInFileOrder) {
  const std::string in =
      "{TITLE}Salt marsh\r\n"
      "{Body}a } b\r\n"
      "{EOR}\r\n\r\n"
      "{title}tab\there\r\n"
      "{BODY}x{ab{NOTE}y\r\n"
      "{eor}\r\n"
      "{Eor}\r\n";
  const std::string rep = Check(in);
  EXPECT_EQ(rep, kHeader + First(1, "TITLE") + First(2, "Body") + Unmatched(2, static_cast<long>(in.find('}', 26))) +
                     First(3, "EOR") + Ctrl(5, static_cast<long>(in.find('\t')), 9) +
                     Extra(6, static_cast<long>(in.find("{ab") + 1)) + First(6, "NOTE") + kTable + Count(2, "Body") +
                     Count(3, "EOR") + Count(1, "NOTE") + Count(2, "TITLE"));
  EXPECT_NE(out_.find("\nData field tags:  4\n"), std::string::npos) << out_;
  EXPECT_TRUE(ErrorFound());
}

// Small inputs, each with the event lines it gives (after the header) and the
// occurrence table.
TEST_F(Verify, EdgeCases) {
  const std::string name12 = "ABCDEFGHIJKL", name13 = "ABCDEFGHIJKLM";
  // Names past the 79 characters of the name buffer are reported by those 79.
  const std::string n80(80, 'N'), n200(200, 'N'), n79(79, 'N');
  const struct {
    const char* what;
    std::string input;
    std::string events;
    std::string table;
    bool error;
  } cases[] = {
      {"12 characters pass, 13 do not", "{" + name12 + "}a{" + name13 + "}b{" + name12 + "}",
       First(1, name12) + TooLong(1, name13), Count(2, name12), true},
      {"an empty tag is a name", "{}x{}", First(1, ""), Count(2, ""), false},
      {"bytes 80h to FFh pass", "{T}\x80\xff\xe9\r\n", First(1, "T"), Count(1, "T"), false},
      {"Ctrl-Z at the end", "{T}x\x1a", First(1, "T") + Ctrl(1, 4, 26), Count(1, "T"), true},
      {"a CR as the last byte", "x\r\ny\r", Ctrl(2, 4, 13), "", true},
      {"a lone LF ends a line, a lone CR does not", "a\nb\rc\r\n\x01", LfEnds(1, 1) + Ctrl(2, 3, 13) + Ctrl(3, 7, 1),
       "", true},
      {"LF line ends: the first is reported, every one counts as a line", "{T}a\n{U}b\n}\n",
       First(1, "T") + LfEnds(1, 4) + First(2, "U") + Unmatched(3, 10), Count(1, "T") + Count(1, "U"), true},
      {"a second { right after the first", "{{T}", Extra(1, 1) + First(1, "T"), Count(1, "T"), true},
      {"line ends inside a tag are not lines", "{A\r\nB}\r\n{C}", First(1, "A\r\nB") + First(2, "C"),
       Count(1, "A\r\nB") + Count(1, "C"), false},
      {"a tag the end of the file leaves open", "x\r\n{ABC", TooLong(2, "ABC"), "", true},
      {"a tag of 80 characters is closed by its bracket", "{" + n80 + "}x{T}", TooLong(1, n79) + First(1, "T"),
       Count(1, "T"), true},
      {"a tag of 200 characters is closed by its bracket", "{" + n200 + "}x } {T}",
       TooLong(1, n79) + Unmatched(1, 204) + First(1, "T"), Count(1, "T"), true},
      {"line ends in a long tag's name are not lines", "{" + n200 + "\r\n" + n80 + "}\r\n{T}",
       TooLong(1, n79) + First(2, "T"), Count(1, "T"), true},
      {"a long tag broken by a {", "x{" + n200 + "{T}", TooLong(1, n79) + Extra(1, 2) + First(1, "T"), Count(1, "T"),
       true},
      {"a long tag the end of the file leaves open", "{" + n200, TooLong(1, n79), "", true},
      {"case of a name", "{abc}{ABC}{Abc}", First(1, "abc"), Count(3, "abc"), false},
      {"the table in byte order", "{b}{B}{a}{_}{BA}", First(1, "b") + First(1, "a") + First(1, "_") + First(1, "BA"),
       Count(1, "BA") + Count(1, "_") + Count(1, "a") + Count(2, "b"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Check(c.input), kHeader + c.events + kTable + c.table) << c.what;
    EXPECT_EQ(ErrorFound(), c.error) << c.what;
  }
}

// The tag table holds 512 names; every tag of a further name is reported as one
// too many, and the run ends with the error line.
TEST_F(Verify, TagsPastTheTable) {
  auto name = [](int i) { return Fmt("F%03ld", i); };
  for (int distinct : {512, 513, 600}) {
    SCOPED_TRACE(distinct);
    std::string in, events, table;
    for (int i = 0; i < distinct; ++i) in += "{" + name(i) + "}x\r\n";
    in += "{" + name(0) + "}{" + name(distinct - 1) + "}";  // once more: counted, or reported again
    for (int i = 0; i < distinct; ++i) {
      events += i < 512 ? First(i + 1, name(i)) : Fmt("%7ld", i + 1) + "   " + name(i) + "   TOO MANY TAGS\r\n";
      if (i < 512) table += Count(i == 0 || (i == distinct - 1) ? 2 : 1, name(i));
    }
    if (distinct > 512) events += Fmt("%7ld", distinct + 1) + "   " + name(distinct - 1) + "   TOO MANY TAGS\r\n";
    EXPECT_EQ(Check(in), kHeader + events + kTable + table);
    EXPECT_NE(out_.find("\nData field tags:  512\n"), std::string::npos) << out_;
    EXPECT_EQ(ErrorFound(), distinct > 512);
  }
}

TEST_F(Verify, EmptyInput) {
  EXPECT_EQ(Check(""), std::string(kHeader) + kTable);
  EXPECT_NE(out_.find("\nData field tags:  0\n"), std::string::npos) << out_;
  EXPECT_FALSE(ErrorFound());
}

// A record counts its bytes from after the previous EOR tag through the "}" of its own.
TEST_F(Verify, RecordLengthLimit) {
  const std::string eor = "{EOR}";
  // The 3 is the length of "{T}" and the 5 that of "{EOR}", both part of the record's bytes.
  const std::string ok = "{T}" + std::string(32768 - 3 - 5, 'a') + eor;          // 32768 bytes
  const std::string bad = "{T}" + std::string(32769 - 3 - 5, 'b') + eor;         // 32769 bytes
  const std::string small = "{T}c" + eor;
  EXPECT_EQ(ok.size(), 32768u);
  const std::string rep = Check(ok + bad + small + bad);
  // The EOR tags of the two long records give error lines and are left out of the table, hence 2
  // for EOR, while T counts in all four records.
  EXPECT_EQ(rep, kHeader + First(1, "T") + First(1, "EOR") + RecordTooLong(1, "EOR") + RecordTooLong(1, "EOR") + kTable +
                     Count(2, "EOR") + Count(4, "T"));
  EXPECT_TRUE(ErrorFound());
}

// Tags and line ends placed across the boundaries of the 16384-byte loads are read
// whole, and offsets and line numbers run on across the loads.
TEST_F(Verify, TagsAcrossLoads) {
  // With the tag at 16380, "{FIE" ends the first 16384 bytes and "LDNAME}" begins the next. At
  // 16383 and 32767 only the "{" lies before the boundary.
  for (size_t at : {16283u, 16284u, 16285u, 16380u, 16383u, 32668u, 32767u}) {
    std::string in(at, 'x');
    // Two bytes replace two, so the length stays `at` and the tag begins exactly there.
    for (size_t i = 100; i + 2 < at; i += 100) in.replace(i, 2, "\r\n");
    const long lines = static_cast<long>((at - 3) / 100);
    in += "{FIELDNAME}\r\n{LONGERFIELDNAME}\t";
    const std::string rep = Check(in);
    // The closing tab is the last byte, so its offset proves that no byte was lost or counted
    // twice across the loads.
    EXPECT_EQ(rep, kHeader + First(lines + 1, "FIELDNAME") + TooLong(lines + 2, "LONGERFIELDNAME") +
                       Ctrl(lines + 2, static_cast<long>(in.size() - 1), 9) + kTable + Count(1, "FIELDNAME"))
        << at;
  }
}

TEST_F(Verify, ScreenLines) {
  std::string in;
  for (int i = 0; i < 25; ++i) in += "{T}x{EOR}\r\n";
  Check(in);
  // The lines go through the program's screen, which is what stays: row 1 with the
  // final counts, the summary line below it (trailing blanks cut).
  EXPECT_EQ(out_, "\nRecord: " + Fmt("%7ld", 25) + std::string(15, ' ') + "Bytes: " +
                      Fmt("%7ld", static_cast<long>(in.size())) + "\nData field tags:  2\n\n" +
                      "Report C:\\OUT.LST, lines of each kind:\n      2  first occurrence of a tag\n");
}

// The screen's last lines: the report's path (the current folder's, not the
// input's) and how many lines of each kind it holds; the exit code says whether
// it found a fault. A misspelt tag is no fault the checker knows (it has no
// script): it shows among the tags; a README example copied with LF line ends is
// one finding, with the command that converts the file.
TEST_F(Verify, SummaryOfTheReport) {
  kxtest::MakeDirs(dir_.file("KXFORGE"));
  kxtest::MakeDirs(dir_.file("BOOKS"));
  const struct {
    const char* what;
    std::string input;
    int exit_code;
    std::vector<std::string> lines;   // the summary after "Report C:\KXFORGE\TAGS.LST, lines of each kind:"
  } cases[] = {
      {"a misspelt tag", "{TITLE}Dunes\r\n{TITEL}Heath\r\n{EOR}\r\n", 0, {"      3  first occurrence of a tag"}},
      {"LF line ends", "{TITLE}The Sea Around Us\n{YEAR}1951\n{EOR}\n", 1,
       {"      3  first occurrence of a tag", "      1  LINES END IN LF ALONE",
        "3 lines of the file end in LF alone, not CR LF; convert it with",
        "  sed -i 's/$/\\r/' '" + dir_.file("BOOKS/BOOKS.TAG") + "'"}},
      {"faults of three kinds", "{A}}\t{B{C}\x01\r\n", 1,
       {"      2  first occurrence of a tag", "      1  EXTRA { BRACKET", "      1  UNMATCHED } FOUND",
        "      2  CTRL CHAR FOUND"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir_.file("BOOKS/BOOKS.TAG"), c.input);
    RunResult r = kxtest::Run("vjverify", {"\\BOOKS\\BOOKS.TAG", "TAGS.LST"}, dir_.file("KXFORGE"),
                              {{"KX_DRIVES", "C=" + dir_.path()}});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    EXPECT_TRUE(FileExists(dir_.file("KXFORGE/TAGS.LST")));
    std::string want = "\nReport C:\\KXFORGE\\TAGS.LST, lines of each kind:\n";
    for (const std::string& l : c.lines) want += l + "\n";
    ASSERT_GE(r.out.size(), want.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - want.size()), want) << r.out;
  }
}

TEST_F(Verify, UsageScreenForOneOrThreeArguments) {
  WriteFile(dir_.file("IN.TAG"), "{T}");
  // Two arguments are the only count that starts a check directly, so one below and one above are
  // tried.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"IN.TAG"}, {"IN.TAG", "A.LST", "B"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.exit_code, 0);
    // The three bytes are the UTF-8 form of the vertical frame line.
    EXPECT_NE(r.out.find("\xe2\x94\x82    VJVERIFY ver. 2.3 -- Find all data field names in a TAGGED.TXT file."),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\xe2\x94\x82    VJVERIFY command line format:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\xe2\x94\x82       VJVERIFY in_filename.ext out_filename.ext <ENTER>"), std::string::npos) << r.out;
    // Matters for the three-argument run, where A.LST was given as a name.
    EXPECT_FALSE(FileExists(dir_.file("A.LST")));
  }
}

TEST_F(Verify, NamesThatDoNotOpen) {
  RunResult r = Run({"NONE.TAG", "OUT.LST"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("\nInput file not found.\n"), std::string::npos) << r.out;
  EXPECT_FALSE(FileExists(dir_.file("OUT.LST")));

  WriteFile(dir_.file("IN.TAG"), "{T}");
  r = Run({"IN.TAG", "NODIR\\OUT.LST"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("\nCould not open NODIR\\OUT.LST.\n"), std::string::npos) << r.out;
}

}  // namespace
