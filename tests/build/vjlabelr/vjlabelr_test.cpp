// VJLABELR run as a program over dBASE tables and memo files written byte by
// byte here: the tagged text of every field type, the /0 option, memo texts,
// tables read in several loads, tables cut short, code pages into 437, the usage
// screen and one table of faults; and tables written by python3-dbf (dBASE III,
// and rewritten as dBASE IV) and GDAL's ogr2ogr, converted and packed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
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

// A packed record: each entry's field number and text.
using Packed = std::vector<std::vector<std::pair<int, std::string>>>;

// A memo text as the packer keeps a formatted field: its lines joined by NUL,
// the last line end dropped.
std::string Lines(std::string text) {
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.replace(at, 2, std::string(1, '\0'));
  return text;
}

class Labelr : public ::testing::Test {
 protected:
  // Packs a tagged file with the script's field lines (the end line is added) and
  // compares every entry of every record with `want`.
  void ExpectPacked(const std::string& tag, const std::string& field_lines, const Packed& want) {
    WriteFile(dir_.file("P.INF"), tag + "\r\n");
    WriteFile(dir_.file("P.SCR"), field_lines + "EOR~ 0 1 S~ 0 C\r\n");
    RunResult packed =
        kxtest::Run("vjpacker", {"P.INF", "P", "P.SCR"}, dir_.path(), {{"KX_DRIVES", "C=" + dir_.path()}});
    ASSERT_EQ(packed.exit_code, 0) << packed.out;
    std::vector<kit::VjdRecord> recs;
    ASSERT_TRUE(kit::DecodeVjdFile(ReadFile(dir_.file("P.VJD")), recs));
    ASSERT_EQ(recs.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      ASSERT_EQ(recs[i].RecHdr.size(), want[i].size());
      for (size_t k = 0; k < want[i].size(); ++k) {
        EXPECT_EQ(recs[i].RecHdr[k].Num, want[i][k].first);
        EXPECT_EQ(recs[i].Entry(k), want[i][k].second) << "entry " << k;
      }
    }
  }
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
      // GDAL's empty number: a row of '*'
      {"******", "", ""},
      {"  ****", "", ""},
      {"   **1", "   **1", "   **1"},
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

TEST_F(Labelr, EmptyDatesAreNoValues) {
  // GDAL writes an empty date as eight zeros; only a date field means it so.
  const std::vector<Fld> fields = {{"WHEN", 'D', 8}, {"CODE", 'C', 8}};
  EXPECT_EQ(Convert(Dbf(fields, {{{"00000000", "00000000"}}, {{"19940503", ""}}, {{"0000000", ""}}})),
            "{CODE}00000000\r\n{EOR}\r\n\r\n{WHEN}19940503\r\n{EOR}\r\n\r\n{WHEN}0000000\r\n{EOR}\r\n\r\n");
}

// Records of 100 bytes, 600 to a load. A table whose header counts more records
// than its file holds gives the whole records there are, then the error.
TEST_F(Labelr, TablesCutShort) {
  const struct {
    unsigned counted, held;
    size_t part;  // bytes of one more record, cut
  } cases[] = {
      {1, 2, 0},       // more held than counted: the count rules, as before
      {3, 1, 0},   {10, 3, 50}, {5, 0, 0},
      {600, 300, 0},   // a full load counted, half of it there
      {1300, 700, 99},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.counted) + " counted, " + std::to_string(k.held) + " held");
    std::vector<Rec> recs;
    std::string want;
    for (unsigned i = 0; i < k.held; ++i) {
      recs.push_back({{"record " + std::to_string(i)}});
      if (i < k.counted) want += "{TEXT}record " + std::to_string(i) + "\r\n{EOR}\r\n\r\n";
    }
    std::string table = Dbf({{"TEXT", 'C', 99}}, recs, 0x03, k.counted);
    if (k.held < k.counted) table.pop_back();  // a cut file has lost its closing 1Ah
    table += std::string(k.part, 'c');
    WriteFile(dir_.file("T.DBF"), table);
    std::remove(dir_.file("VJLABELR.ERR").c_str());
    RunResult r = Run({"T.DBF", "T.TAG"});
    EXPECT_TRUE(ReadFile(dir_.file("T.TAG")) == want);
    if (k.held >= k.counted) {
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_FALSE(FileExists(dir_.file("VJLABELR.ERR")));
      continue;
    }
    const std::string message = "INPUT FILE T.DBF COUNTS " + std::to_string(k.counted) + " RECORDS BUT HOLDS " +
                                std::to_string(k.held);
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(ReadFile(dir_.file("VJLABELR.ERR")), "ERROR IN VJLABELR.EXE:  \r\n" + message);
    EXPECT_NE(r.out.find(std::string(10, ' ') + message + "\n"), std::string::npos) << r.out;
  }
}

// One text in a C field and at the end of a memo that starts 511 bytes before
// its second block, so that a UTF-8 character is split between two reads.
TEST_F(Labelr, TextIntoCodePage437) {
  const struct {
    unsigned char ldid;
    const char* cpg;  // the .cpg file beside the table, nullptr none
    std::string text, want;
    int missing;      // in each of the two values
  } cases[] = {
      {0x00, nullptr, "Caf\xe9 \x80", "Caf\xe9 \x80", 0},  // declares nothing: as it stands
      // declares nothing but is UTF-8 throughout, as LibreOffice writes a table
      {0x00, nullptr, "Caf\xc3\xa9 \xe2\x82\xac \xce\xb1", "Caf\x82 ? \xe0", 1},
      {0x00, nullptr, "Caf\xc3\xa9 \x82", "Caf\xc3\xa9 \x82", 0},  // UTF-8 in part only: as it stands
      {0x00, nullptr, "\xc3\xa9\xe2\x82", "\xc3\xa9\xe2\x82", 0},
      {0x01, nullptr, "Caf\x82 \xe0", "Caf\x82 \xe0", 0},
      {0x02, nullptr, "Caf\x82 \xd4\xa8", "Caf\x82 ?\xa8", 1},
      {0x03, nullptr, "Caf\xe9 cr\xe8me \x80", "Caf\x82 cr\x8ame ?", 1},
      {0x57, nullptr, "Caf\xe9 cr\xe8me \x80", "Caf\x82 cr\x8ame ?", 1},
      {0x03, nullptr, "1\xa0" "000", "1 000", 0},  // a no-break space is a blank, not the paragraph mark FFh
      {0xC8, nullptr, "\xb3\xf3" "d\x9f", "?\xa2" "d?", 2},
      {0x00, "UTF-8", "Caf\xc3\xa9 \xe2\x82\xac \xce\xb1", "Caf\x82 ? \xe0", 1},
      {0x00, "utf8\r\n", "\xc3\xb1", "\xa4", 0},
      {0x03, "UTF-8", "\xc3\xa9", "\x82", 0},  // the .cpg file rules over the driver id
      {0x00, "1252", "\xe9\x80", "\x82?", 1},
      {0x00, "CP1252", "\xe9\x80", "\x82?", 1},
      {0x00, "ISO-8859-1", "\xe9\x80", "\x82?", 1},  // no euro sign in ISO 8859-1
      {0x03, "437", "\x82\x80", "\x82\x80", 0},
      {0x03, "no such page", "\xe9", "\x82", 0},  // an unknown name leaves the driver id
      {0x00, "UTF-8", "a\xc3(b\xff\xed\xa0\x80", "a?(b????", 5},  // no UTF-8: a break, FFh, a surrogate
      {0x00, "UTF-8", "end\xe2\x82", "end?", 1},  // a character cut at the end of the value
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string("LDID ") + std::to_string(k.ldid) + ", .cpg " + (k.cpg ? k.cpg : "none") + ", '" +
                 k.text + "'");
    std::string table = Dbf({{"NAME", 'C', 20}, {"NOTE", 'M', 10}}, {{{k.text, "         1"}}}, 0x83);
    table[29] = static_cast<char>(k.ldid);
    WriteFile(dir_.file("T.DBF"), table);
    WriteFile(dir_.file("T.DBT"), Dbt({{1, std::string(511, 'x') + k.text + "\x1A"}}));
    std::remove(dir_.file("t.cpg").c_str());
    if (k.cpg) WriteFile(dir_.file("t.cpg"), k.cpg);  // GDAL's spelling beside a table named in capitals
    RunResult r = Run({"T.DBF", "T.TAG"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(ReadFile(dir_.file("T.TAG")),
              "{NAME}" + k.want + "\r\n{NOTE}" + std::string(511, 'x') + k.want + "{EOR}\r\n\r\n");
    EXPECT_NE(r.out.find("Characters not in code page 437 written as ?: " + std::to_string(2 * k.missing) + "\n"),
              std::string::npos)
        << r.out;
  }
}

// A table that declares no code page is read as UTF-8 only when all of it is:
// one byte that is no UTF-8 in a record of the second load keeps every value as
// it stands, the names included.
TEST_F(Labelr, UndeclaredTableIsUtf8OnlyWhenAllOfItIs) {
  for (const bool stray : {false, true}) {
    SCOPED_TRACE(stray ? "a byte of 437 in record 650" : "UTF-8 throughout");
    std::vector<Rec> recs(700, Rec{{"Caf\xc3\xa9"}});
    if (stray) recs[650].values[0] = "Caf\x82";
    std::string want;
    for (size_t i = 0; i < recs.size(); ++i)
      want += (stray ? "{CR\xc3\x89ME}" + recs[i].values[0] : std::string("{CR\x90ME}Caf\x82")) + "\r\n{EOR}\r\n\r\n";
    EXPECT_TRUE(Convert(Dbf({{"CR\xc3\x89ME", 'C', 99}}, recs)) == want);
  }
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
// blocks and braces in a text and a memo, in code page 437 and in 1252. Every
// value is checked in the tagged text and again in the records the packer makes
// of it: braces must not open tags, and the accented letters are 437's in both.
TEST_F(Labelr, TablesWrittenByPythonDbfPackRecordForRecord) {
  ASSERT_EQ(kxtest::MissingReaders({kxtest::kPython, kxtest::kPythonDbf}), "");
  std::string memo;
  for (int i = 0; i < 60; ++i) memo += "line " + std::to_string(i) + " of the memo\r\n";   // 1270 bytes: 3 blocks
  const struct {
    const char* codepage;
    const char* name;  // as Python writes it
    std::string want;  // in 437
    int missing;
  } pages[] = {
      {"cp437", "M\\u00fcller Caf\\u00e9", "M\x81ller Caf\x82", 0},
      {"cp1252", "M\\u00fcller Caf\\u00e9 \\u20ac", "M\x81ller Caf\x82 ?", 1},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.codepage);
    const std::string make = "name = '" + std::string(page.name) + "'\n" + R"(
import dbf, datetime, sys
t = dbf.Table('T.DBF', 'name C(20); qty N(8,2); when D; ok L; note M', dbf_type='db3', codepage=sys.argv[2])
t.open(dbf.READ_WRITE)
t.append(('brace {x}', 12.5, datetime.date(1994, 5, 3), True, 'before {EOR} after {NAME}injected'))
t.append(('gone', 1, None, False, 'deleted memo'))
t.append(())
t.append((name, -7, None, False, 'cr\u00e8me br\u00fbl\u00e9e\r\n' + sys.argv[1]))
dbf.delete(t[1])
t.close()
)";
    RunResult made = kxtest::RunPython(make, {memo, page.codepage}, dir_.path());
    ASSERT_EQ(made.exit_code, 0) << made.err;

    RunResult r = Run({"T.DBF", "T.TAG"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string note = "cr\x8ame br\x96l\x82" "e\r\n" + memo;
    EXPECT_EQ(ReadFile(dir_.file("T.TAG")),
              "{NAME}brace (x)\r\n{QTY}   12.50\r\n{WHEN}19940503\r\n{OK}T\r\n{NOTE}before (EOR) after (NAME)injected"
              "{EOR}\r\n\r\n"
              "{OK}?\r\n{EOR}\r\n\r\n"
              "{NAME}" + page.want + "\r\n{QTY}   -7.00\r\n{OK}F\r\n{NOTE}" + note + "{EOR}\r\n\r\n");
    EXPECT_NE(r.out.find("Values with braces written as ( and ): 2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Characters not in code page 437 written as ?: " + std::to_string(page.missing) + "\n"),
              std::string::npos)
        << r.out;

    ExpectPacked("T.TAG",
                 "NAME~ 0 0 S~ 0 C\r\nQTY~ 0 0 S~ 0 N\r\nWHEN~ 0 0 S~ 0 D\r\nOK~ 0 0 S~ 0 L\r\nNOTE~ 0 1 S~ 0 M\r\n",
                 {
                     {{0, "brace (x)"}, {1, "12.50"}, {2, "19940503"}, {3, "T"}, {4, "before (EOR) after (NAME)injected"}},
                     {{3, "?"}},
                     {{0, page.want}, {1, "-7.00"}, {3, "F"}, {4, Lines(note)}},
                 });
  }
}

// A dBASE IV table with memos: python3-dbf writes the dBASE III form, which the
// test rewrites as dBASE IV writes it: version 8Bh, a memo file of 1024-byte
// blocks (its header says so at offset 20), each memo a block that begins
// FF FF 08 00 and its length (the 8 bytes counted) with no 1Ah after the text.
TEST_F(Labelr, Dbase4MemosAreReadByTheirLength) {
  ASSERT_EQ(kxtest::MissingReaders({kxtest::kPython, kxtest::kPythonDbf}), "");
  std::string long_memo;
  for (int i = 0; i < 150; ++i) long_memo += "line " + std::to_string(i) + " of the long memo\r\n";  // 3 blocks
  const std::string make = R"(
import dbf, struct, sys
t = dbf.Table('T.DBF', 'name C(10); note M; tail C(4)', dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
for row in [('short', 'first memo', 'a'), ('long', sys.argv[1], 'b'), ('none', '', 'c'),
            ('accent', 'Caf\u00e9 cr\u00e8me', 'd'), ('last', 'after the long one', 'e')]:
    t.append(row)
t.close()
table = bytearray(open('T.DBF', 'rb').read())
old = open('T.DBT', 'rb').read()
count, hdrlen, reclen = struct.unpack('<IHH', table[4:12])
fields, at, pos = [], 1, 32
while table[pos] != 0x0D:
    fields.append((chr(table[pos + 11]), at, table[pos + 16]))
    at += table[pos + 16]
    pos += 32
size = 1024
new = bytearray(size)
for r in range(count):
    for kind, at, width in fields:
        start = hdrlen + r * reclen + at
        number = table[start:start + width].strip()
        if kind != 'M' or not number or int(number) == 0:
            continue
        text = old[int(number) * 512:old.index(b'\x1a', int(number) * 512)]
        table[start:start + width] = b'%10d' % (len(new) // size)
        new += b'\xff\xff\x08\x00' + struct.pack('<I', len(text) + 8) + text
        new += bytes(-len(new) % size)
struct.pack_into('<I', new, 0, len(new) // size)
struct.pack_into('<H', new, 20, size)
table[0] = 0x8B
open('T.DBF', 'wb').write(table)
open('T.DBT', 'wb').write(new)
)";
  RunResult made = kxtest::RunPython(make, {long_memo}, dir_.path());
  ASSERT_EQ(made.exit_code, 0) << made.err;

  RunResult r = Run({"T.DBF", "T.TAG"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadFile(dir_.file("T.TAG")),
            "{NAME}short\r\n{NOTE}first memo{TAIL}a\r\n{EOR}\r\n\r\n"
            "{NAME}long\r\n{NOTE}" + long_memo + "{TAIL}b\r\n{EOR}\r\n\r\n"
            "{NAME}none\r\n{NOTE}{TAIL}c\r\n{EOR}\r\n\r\n"  // python3-dbf gives an empty memo a block
            "{NAME}accent\r\n{NOTE}Caf\x82 cr\x8ame{TAIL}d\r\n{EOR}\r\n\r\n"
            "{NAME}last\r\n{NOTE}after the long one{TAIL}e\r\n{EOR}\r\n\r\n");
  ExpectPacked("T.TAG", "NAME~ 0 0 S~ 0 C\r\nNOTE~ 0 1 S~ 0 M\r\nTAIL~ 0 0 S~ 0 C\r\n",
               {
                   {{0, "short"}, {1, "first memo"}, {2, "a"}},
                   {{0, "long"}, {1, Lines(long_memo)}, {2, "b"}},
                   {{0, "none"}, {2, "c"}},
                   {{0, "accent"}, {1, "Caf\x82 cr\x8ame"}, {2, "d"}},
                   {{0, "last"}, {1, "after the long one"}, {2, "e"}},
               });
}

// Tables as GDAL's ogr2ogr makes them of a CSV file (typed by its .csvt): by
// default in ISO 8859-1 with driver id 57h, and with ENCODING=UTF-8 in UTF-8
// with a .cpg file; an empty number as a row of '*' and an empty date as
// 00000000. Then the UTF-8 table cut in its second record.
TEST_F(Labelr, TablesWrittenByOgr2ogrPackRecordForRecord) {
  ASSERT_EQ(kxtest::MissingReaders({kxtest::kOgr2ogr}), "");
  WriteFile(dir_.file("t.csv"),
            "name,amount,when,qty,a\xc3\xb1o\n"
            "Caf\xc3\xa9 cr\xc3\xa8me,12.5,1994/05/03,7,\xc5\x81\xc3\xb3" "d\xc5\xba\n"
            "Empty,,,,\n"
            "{brace},-3.25,2001/12/31,-40,na\xc3\xafve\n");
  WriteFile(dir_.file("t.csvt"), "\"String(20)\",\"Real(10.2)\",\"Date\",\"Integer(6)\",\"String(10)\"\n");
  const std::string fields =
      "name~ 0 0 S~ 0 C\r\namount~ 0 0 S~ 0 N\r\nwhen~ 0 0 S~ 0 D\r\nqty~ 0 0 S~ 0 N\r\na\xa4o~ 0 0 S~ 0 C\r\n";
  const struct {
    const char* table;
    std::vector<std::string> options;
    const char* lodz;  // the five letters of the last column in 437
    int missing;
  } tables[] = {
      {"default.dbf", {}, "?\xa2" "d?", 0},  // GDAL itself writes '?' for what ISO 8859-1 lacks
      {"utf8.dbf", {"-lco", "ENCODING=UTF-8"}, "?\xa2" "d?", 2},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.table);
    std::vector<std::string> args = {"-f", "ESRI Shapefile", t.table, "t.csv"};
    args.insert(args.end(), t.options.begin(), t.options.end());
    RunResult made = kxtest::Run(kxtest::kOgr2ogr.path, args, dir_.path());
    ASSERT_EQ(made.exit_code, 0) << made.err;
    RunResult r = Run({t.table, "T.TAG"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(ReadFile(dir_.file("T.TAG")),
              std::string("{name}Caf\x82 cr\x8ame\r\n{amount}     12.50\r\n{when}19940503\r\n{qty}     7\r\n"
                          "{a\xa4o}") + t.lodz + "\r\n{EOR}\r\n\r\n"
              "{name}Empty\r\n{EOR}\r\n\r\n"
              "{name}(brace)\r\n{amount}     -3.25\r\n{when}20011231\r\n{qty}   -40\r\n{a\xa4o}na\x8bve\r\n{EOR}\r\n\r\n");
    EXPECT_NE(r.out.find("Characters not in code page 437 written as ?: " + std::to_string(t.missing) + "\n"),
              std::string::npos)
        << r.out;
    ExpectPacked("T.TAG", fields,
                 {
                     {{0, "Caf\x82 cr\x8ame"}, {1, "12.50"}, {2, "19940503"}, {3, "7"}, {4, t.lodz}},
                     {{0, "Empty"}},
                     {{0, "(brace)"}, {1, "-3.25"}, {2, "20011231"}, {3, "-40"}, {4, "na\x8bve"}},
                 });
  }

  // The UTF-8 table cut by a copy: the header counts three records, the file
  // holds the first and part of the second.
  const std::string whole = ReadFile(dir_.file("utf8.dbf"));
  const size_t header = static_cast<unsigned char>(whole[8]) | static_cast<unsigned char>(whole[9]) << 8;
  const size_t record = static_cast<unsigned char>(whole[10]) | static_cast<unsigned char>(whole[11]) << 8;
  WriteFile(dir_.file("cut.dbf"), whole.substr(0, header + record + record / 2));
  WriteFile(dir_.file("cut.cpg"), ReadFile(dir_.file("utf8.cpg")));
  RunResult r = Run({"cut.dbf", "T.TAG"});
  EXPECT_EQ(r.exit_code, 255) << r.out;
  EXPECT_EQ(ReadFile(dir_.file("VJLABELR.ERR")),
            "ERROR IN VJLABELR.EXE:  \r\nINPUT FILE cut.dbf COUNTS 3 RECORDS BUT HOLDS 1");
  ExpectPacked("T.TAG", fields, {{{0, "Caf\x82 cr\x8ame"}, {1, "12.50"}, {2, "19940503"}, {3, "7"}, {4, "?\xa2" "d?"}}});
}

}  // namespace
