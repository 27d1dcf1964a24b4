// VJLABELR run as a program over dBASE tables and memo files written byte by
// byte here: the tagged text of every field type, the /0 option, memo texts,
// tables read in several loads, the usage screen and one table of faults; and
// tables written by python3-dbf, converted and packed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build/common/vjd.h"
#include "test_support.h"

namespace {

using kxtest::FileExists;
using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::TempDir;
using kxtest::WriteFile;

struct Fld {
  std::string name;
  char type;
  int len;
};

// One record: the deletion flag and each field's bytes, padded to its length
// (left-aligned; a test gives right-aligned values with their blanks).
struct Rec {
  std::vector<std::string> values;
  bool deleted = false;
};

std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A table with its header, descriptors, the 0Dh end of the header, the records
// and the closing 1Ah that dBASE writes.
std::string Dbf(const std::vector<Fld>& fields, const std::vector<Rec>& recs, unsigned char version = 0x03,
                long count = -1) {
  unsigned reclen = 1;
  for (const Fld& f : fields) reclen += static_cast<unsigned>(f.len);
  const unsigned hdrlen = 32 + 32 * static_cast<unsigned>(fields.size()) + 1;
  std::string out;
  out += static_cast<char>(version);
  out += std::string("\x5E\x03\x15", 3);
  out += Le32(count < 0 ? static_cast<unsigned>(recs.size()) : static_cast<unsigned>(count));
  out += Le16(hdrlen) + Le16(reclen) + std::string(20, '\0');
  for (const Fld& f : fields) {
    std::string d(32, '\0');
    d.replace(0, f.name.size(), f.name);
    d[11] = f.type;
    d[16] = static_cast<char>(f.len);
    out += d;
  }
  out += '\r';
  for (const Rec& r : recs) {
    out += r.deleted ? '*' : ' ';
    for (size_t i = 0; i < fields.size(); ++i) {
      std::string v = i < r.values.size() ? r.values[i] : "";
      v.resize(static_cast<size_t>(fields[i].len), ' ');
      out += v;
    }
  }
  out += '\x1A';
  return out;
}

// A memo file: block 0 is its header, then each text from the block given.
std::string Dbt(const std::vector<std::pair<int, std::string>>& memos) {
  std::string out(512, '\0');
  for (const auto& m : memos) {
    size_t at = static_cast<size_t>(m.first) * 512;
    if (out.size() < at) out.resize(at, '\0');
    out.resize(at);
    out += m.second;
    out.resize((out.size() + 511) / 512 * 512, '\0');
  }
  return out;
}

class Labelr : public ::testing::Test {
 protected:
  RunResult Run(const std::vector<std::string>& args) {
    return kxtest::Run("vjlabelr", args, dir_.path(),
                       {{"KX_DRIVES", "C=" + dir_.path() + ";F=/dev"}});
  }
  std::string Convert(const std::string& dbf, const std::vector<std::string>& extra = {}) {
    WriteFile(dir_.file("T.DBF"), dbf);
    std::vector<std::string> args = {"T.DBF", "T.TAG"};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = Run(args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(FileExists(dir_.file("VJLABELR.ERR")));
    return ReadFile(dir_.file("T.TAG"));
  }
  TempDir dir_;
};

TEST_F(Labelr, EveryFieldTypeDeletedAndEmptyRecords) {
  const std::vector<Fld> fields = {
      {"NAME", 'C', 14}, {"QTY", 'N', 6}, {"NOTE", 'M', 10}, {"WHEN", 'D', 8}, {"OK", 'L', 1}};
  const std::vector<Rec> recs = {
      {{"  Salt  marsh", "  12.5", "         1", "19940503", "T"}},
      {{"gone", "     1", "", "", "F"}, true},
      {{"", "", "", "", ""}},
      {{"Reed", "", "         0", "", ""}},
      {{"", "   -00", "         2", "", "?"}},
  };
  WriteFile(dir_.file("T.DBT"), Dbt({{1, "First line\r\nsecond}\x1A" "after"}, {2, "\x1A"}}));
  const std::string out = Convert(Dbf(fields, recs, 0x83));
  EXPECT_EQ(out,
            "{NAME}Salt  marsh\r\n{QTY}  12.5\r\n{NOTE}First line\r\nsecond){WHEN}19940503\r\n{OK}T\r\n"
            "{EOR}\r\n\r\n"
            "{EOR}\r\n\r\n"
            "{NAME}Reed\r\n{EOR}\r\n\r\n"
            "{QTY}   -00\r\n{NOTE}{OK}?\r\n{EOR}\r\n\r\n");
}

// One numeric field of width 6, with and without /0.
TEST_F(Labelr, NumericValuesAndTheZeroOption) {
  const struct {
    const char* value;
    const char* plain;   // what is written without /0 ("" nothing)
    const char* nozero;  // with /0
  } cases[] = {
      {"  12.5", "  12.5", "  12.5"},
      {"     0", "     0", ""},
      {"  0.00", "  0.00", ""},
      {"000000", "000000", ""},
      {"......", "......", ""},
      {"100000", "100000", "100000"},
      {"   100", "   100", "   100"},
      {"  -000", "  -000", "  -000"},
      {"  12kg", "", ""},
      {"12    ", "12", "12"},
      {"  12 a", "", ""},
      {"     ?", "     ?", "     ?"},
      {"     )", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const std::string dbf = Dbf({{"N", 'N', 6}}, {{{c.value}}});
    auto expect = [](const char* v) { return *v ? "{N}" + std::string(v) + "\r\n{EOR}\r\n\r\n" : std::string("{EOR}\r\n\r\n"); };
    EXPECT_EQ(Convert(dbf), expect(c.plain)) << "'" << c.value << "'";
    EXPECT_EQ(Convert(dbf, {"/0"}), expect(c.nozero)) << "'" << c.value << "' with /0";
    EXPECT_EQ(Convert(dbf, {"/x"}), expect(c.plain)) << "'" << c.value << "' with /x";
  }
}

TEST_F(Labelr, MemoTextsOverBlocksAndToTheEndOfTheFile) {
  const std::string long_text(1300, 'm');
  std::string dbt = Dbt({{1, long_text + "\x1A"}});
  dbt += "tail without end";  // block 4: no 1Ah before the end of the file
  WriteFile(dir_.file("T.DBT"), dbt);
  const std::vector<Fld> fields = {{"M", 'M', 10}};
  const std::string out =
      Convert(Dbf(fields, {{{"         1"}}, {{"4"}}, {{"          "}}, {{"        +4"}}, {{"        -1"}}}, 0x8B));
  EXPECT_EQ(out, "{M}" + long_text + "{EOR}\r\n\r\n{M}tail without end{EOR}\r\n\r\n{EOR}\r\n\r\n" +
                     "{M}tail without end{EOR}\r\n\r\n{EOR}\r\n\r\n");
}

TEST_F(Labelr, VersionBelow83hOpensNoMemoFile) {
  // No T.DBT exists: the table is read without one, and its memo numbers give nothing.
  EXPECT_EQ(Convert(Dbf({{"M", 'M', 10}, {"C", 'C', 2}}, {{{"         1", "ab"}}}, 0x03)),
            "{C}ab\r\n{EOR}\r\n\r\n");
}

// Records of 100 bytes: 600 go into one load; the output passes 60000 bytes.
TEST_F(Labelr, TablesLargerThanOneLoad) {
  for (size_t n : {599u, 600u, 1200u, 1501u}) {
    std::vector<Rec> recs;
    std::string want;
    for (size_t i = 0; i < n; ++i) {
      std::string v = "record " + std::to_string(i) + std::string(80, 'x');
      recs.push_back({{v}, i % 7 == 3});
      if (i % 7 != 3) want += "{TEXT}" + v + "\r\n{EOR}\r\n\r\n";
    }
    const std::string out = Convert(Dbf({{"TEXT", 'C', 99}}, recs));
    EXPECT_EQ(out.size(), want.size()) << n;
    EXPECT_TRUE(out == want) << n << " records";
  }
}

TEST_F(Labelr, HeaderCountLimitsTheRecordsRead) {
  const std::vector<Fld> fields = {{"C", 'C', 3}};
  // Two records in the file but one counted: only the first is read.
  EXPECT_EQ(Convert(Dbf(fields, {{{"one"}}, {{"two"}}}, 0x03, 1)), "{C}one\r\n{EOR}\r\n\r\n");
  // Three counted, one in the file: nothing beyond the file's bytes is made up.
  EXPECT_EQ(Convert(Dbf(fields, {{{"one"}}}, 0x03, 3)), "{C}one\r\n{EOR}\r\n\r\n");
}

TEST_F(Labelr, ScreenOfAConversion) {
  WriteFile(dir_.file("T.DBF"), Dbf({{"C", 'C', 1}}, std::vector<Rec>(25, Rec{{"a"}})));
  RunResult r = Run({"T.DBF", "OUT.TAG"});
  ASSERT_EQ(r.exit_code, 0);
  const std::string pad(10, ' ');
  EXPECT_NE(r.out.find("\n" + pad + " VJLABELR version 2.2:  Converts dBASE file to a TAGGED TEXT file.\n\n" +
                       pad + "Processing dBase data input file T.DBF\n" + pad + "Generating output file OUT.TAG\n\n" +
                       pad + "RECORD 25\n"),
            std::string::npos)
      << r.out << "\n(the final record count stands on the screen after RECORD)";
  EXPECT_EQ(r.out.find("25 "), std::string::npos) << "nothing written past the screen";
}

TEST_F(Labelr, UsageScreen) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"?"}, {"?x"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.exit_code, 0);
    const std::string pad(10, ' ');
    EXPECT_NE(r.out.find(pad + " COMMAND LINE FORMAT:\n\n" + pad + "       VJLABELR dbf_file tag_file [/0] <ENTER>\n\n" +
                         pad + " where dbf_file is the path\\name of the input DBF file\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(FileExists(dir_.file("VJLABELR.ERR")));
  }
}

TEST_F(Labelr, Faults) {
  WriteFile(dir_.file("OK.DBF"), Dbf({{"C", 'C', 1}}, {{{"a"}}}));
  WriteFile(dir_.file("MEMO.DBF"), Dbf({{"M", 'M', 10}}, {{{"1"}}}, 0x83));
  // Tables the converter cannot use: each is refused before the tagged file is made.
  const std::string two = Dbf({{"A", 'C', 3}, {"B", 'N', 4}}, {{{"abc", "  12"}}});  // header 97, records 8
  auto patch = [](std::string t, size_t at, const std::string& bytes) { return t.replace(at, bytes.size(), bytes); };
  std::string text;
  while (text.size() < 40000) text += "{TITLE}Salt marsh\r\n{BODY}Reeds and water\r\n{EOR}\r\n\r\n";
  const struct {
    const char* name;
    std::string bytes;
  } unusable[] = {
      {"EMPTY.DBF", ""},
      {"CUT.DBF", two.substr(0, 20)},
      {"CUTDESC.DBF", two.substr(0, 50)},
      {"LEN0.DBF", patch(two, 10, Le16(0))},
      {"LEN60001.DBF", patch(two, 10, Le16(60001))},
      {"LENFFFF.DBF", patch(two, 10, Le16(0xFFFF))},
      {"LENSUM.DBF", patch(two, 10, Le16(9))},
      {"HDR32.DBF", patch(two, 8, Le16(32))},
      {"NOEND.DBF", patch(two, 96, " ")},
      {"SHORT.DBF", "{TITLE}Salt marsh\r\n{EOR}\r\n\r\n"},
      {"TEXT.DBF", text},
  };
  for (const auto& u : unusable) WriteFile(dir_.file(u.name), u.bytes);
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"OK.DBF"}, "COMMAND LINE ERROR."},
      {{"OK.DBF", "O.TAG", "/0", "x"}, "COMMAND LINE ERROR."},
      {{"NONE.DBF", "O.TAG"}, "CANNOT OPEN INPUT FILE NONE.DBF"},
      {{"MEMO.DBF", "O.TAG"}, "CANNOT OPEN INPUT FILE MEMO.DBT"},
      {{"OK.DBF", "NODIR\\O.TAG"}, "CANNOT OPEN OUTPUT FILE NODIR\\O.TAG"},
      {{"OK.DBF", "F:\\FULL"}, "INSUFFICIENT DISK SPACE AVAILABLE."},
      {{"EMPTY.DBF", "O.TAG"}, "INPUT FILE EMPTY.DBF IS EMPTY"},
      {{"CUT.DBF", "O.TAG"}, "INPUT FILE CUT.DBF HAS NO VALID dBASE III HEADER"},
      {{"CUTDESC.DBF", "O.TAG"}, "INPUT FILE CUTDESC.DBF HAS NO VALID dBASE III HEADER"},
      {{"LEN0.DBF", "O.TAG"}, "RECORD LENGTH OF INPUT FILE LEN0.DBF NOT 1 TO 60000"},
      {{"LEN60001.DBF", "O.TAG"}, "RECORD LENGTH OF INPUT FILE LEN60001.DBF NOT 1 TO 60000"},
      {{"LENFFFF.DBF", "O.TAG"}, "RECORD LENGTH OF INPUT FILE LENFFFF.DBF NOT 1 TO 60000"},
      {{"LENSUM.DBF", "O.TAG"}, "INPUT FILE LENSUM.DBF HAS NO VALID dBASE III HEADER"},
      {{"HDR32.DBF", "O.TAG"}, "INPUT FILE HDR32.DBF HAS NO VALID dBASE III HEADER"},
      {{"NOEND.DBF", "O.TAG"}, "INPUT FILE NOEND.DBF HAS NO VALID dBASE III HEADER"},
      {{"SHORT.DBF", "O.TAG"}, "INPUT FILE SHORT.DBF HAS NO VALID dBASE III HEADER"},
      {{"TEXT.DBF", "O.TAG"}, "INPUT FILE TEXT.DBF HAS NO VALID dBASE III HEADER"},
  };
  for (const auto& c : cases) {
    kxtest::RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, 255) << c.message;
    EXPECT_EQ(ReadFile(dir_.file("VJLABELR.ERR")), std::string("ERROR IN VJLABELR.EXE:  \r\n") + c.message)
        << c.message;
    const std::string pad(10, ' ');
    EXPECT_NE(r.out.find("\n" + pad + "ERROR IN VJLABELR.EXE:\n" + pad + c.message + "\n"), std::string::npos)
        << r.out;
    EXPECT_FALSE(FileExists(dir_.file("O.TAG"))) << c.message;
    kxtest::WriteFile(dir_.file("VJLABELR.ERR"), "");
  }
}


// Tables as another program writes them: python3-dbf makes a dBASE III table of
// C, N, D, L and M fields with an empty record, a deleted one, a memo of several
// blocks and braces in a text and a memo. Every value is checked in the tagged
// text and again in the records the packer makes of it: braces must not open tags.
TEST_F(Labelr, TablesWrittenByPythonDbfPackRecordForRecord) {
  ASSERT_EQ(kxtest::MissingReaders({kxtest::kPython, kxtest::kPythonDbf}), "");
  std::string memo;
  for (int i = 0; i < 60; ++i) memo += "line " + std::to_string(i) + " of the memo\r\n";   // 1270 bytes: 3 blocks
  const std::string make = R"(
import dbf, datetime, sys
t = dbf.Table('T.DBF', 'name C(20); qty N(8,2); when D; ok L; note M', dbf_type='db3', codepage='cp437')
t.open(dbf.READ_WRITE)
t.append(('brace {x}', 12.5, datetime.date(1994, 5, 3), True, 'before {EOR} after {NAME}injected'))
t.append(('gone', 1, None, False, 'deleted memo'))
t.append(())
t.append(('M\u00fcller', -7, None, False, sys.argv[1]))
dbf.delete(t[1])
t.close()
)";
  RunResult made = kxtest::RunPython(make, {memo}, dir_.path());
  ASSERT_EQ(made.exit_code, 0) << made.err;

  RunResult r = Run({"T.DBF", "T.TAG"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadFile(dir_.file("T.TAG")),
            "{NAME}brace (x)\r\n{QTY}   12.50\r\n{WHEN}19940503\r\n{OK}T\r\n{NOTE}before (EOR) after (NAME)injected"
            "{EOR}\r\n\r\n"
            "{OK}?\r\n{EOR}\r\n\r\n"
            "{NAME}M\x81ller\r\n{QTY}   -7.00\r\n{OK}F\r\n{NOTE}" + memo + "{EOR}\r\n\r\n");
  EXPECT_NE(r.out.find("Values with braces written as ( and ): 2\n"), std::string::npos) << r.out;

  WriteFile(dir_.file("T.INF"), "T.TAG\r\n");
  WriteFile(dir_.file("T.SCR"), "NAME~ 0 0 S~ 0 C\r\nQTY~ 0 0 S~ 0 N\r\nWHEN~ 0 0 S~ 0 D\r\nOK~ 0 0 S~ 0 L\r\n"
                                "NOTE~ 0 1 S~ 0 M\r\nEOR~ 0 1 S~ 0 C\r\n");
  RunResult packed = kxtest::Run("vjpacker", {"T.INF", "T", "T.SCR"}, dir_.path(), {{"KX_DRIVES", "C=" + dir_.path()}});
  ASSERT_EQ(packed.exit_code, 0) << packed.out;
  std::vector<kit::VjdRecord> recs;
  ASSERT_TRUE(kit::DecodeVjdFile(ReadFile(dir_.file("T.VJD")), recs));
  std::string lines = memo.substr(0, memo.size() - 2);
  for (size_t at = 0; (at = lines.find("\r\n", at)) != std::string::npos;) lines.replace(at, 2, std::string(1, '\0'));
  const std::vector<std::vector<std::pair<int, std::string>>> want = {
      {{0, "brace (x)"}, {1, "12.50"}, {2, "19940503"}, {3, "T"}, {4, "before (EOR) after (NAME)injected"}},
      {{3, "?"}},
      {{0, "M\x81ller"}, {1, "-7.00"}, {3, "F"}, {4, lines}},
  };
  ASSERT_EQ(recs.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(recs[i].RecHdr.size(), want[i].size());
    for (size_t k = 0; k < want[i].size(); ++k) {
      EXPECT_EQ(recs[i].RecHdr[k].Num, want[i][k].first);
      EXPECT_EQ(recs[i].Entry(k), want[i][k].second);
    }
  }
}

}  // namespace
