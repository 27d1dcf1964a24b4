// Output writers: each format byte for byte from records given as the full-record
// view hands them over, the dBASE table and memo file, and the walk over a real
// database's hit list (all hits, tagged hits, blocks of 8000, disk space).
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "build/common/terms.h"
#include "build/common/vjd.h"
#include "db_fixture.h"
#include "platform/dosfs.h"
#include "platform/dosfs_extra.h"
#include "platform/headless.h"
#include "search/kxl_out.h"
#include "search/kxl_show.h"
#include "search/kxlocate.h"

namespace {

// One row of a test's field table. Its position in the list given to SetFields is the field number
// that the record entries refer to.
struct Fld {
  const char* name;
  char type;
  int length;
  int dec;
  bool out;   // output tag set
};

// The writer's globals for one test: the field table, the hit window buffer, the
// output stream, and a drive C of its own (or the fixture database's).
class OutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drive C is mapped to this test's own temporary directory, so the DOS names used below land
    // there. Drives count from 0 for A, which makes 2 drive C.
    plat::set_drive_map("C=" + dir_.path());
    plat::set_drive(2);
    plat::change_dir("C:\\");
    // The writer works in this buffer through the global WB[0]. The vector owns the memory, so it
    // must not be resized while WB[0] points into it.
    wb_.assign(kWorkBufBytes, 0);
    WB[0] = wb_.data();
    OutRecs = 0;
    NumberOut = 1;
    KeepNulls = 0;
    MakeHdr = 0;
    ColorCode = 3;
    DelimChar = '"';
    LLConv = 0;
    LatCoeff = LonCoeff = 1;
    LatField = LonField = -1;
    Hits = 0;
    NumWB = 0;
    RecTag = nullptr;
    DBFile[4] = nullptr;
    std::memset(HiliteChar, 0, sizeof HiliteChar);
    std::snprintf(FileName, sizeof FileName, "C:\\OUTPUT.TXT");
    // Only the date stamp of this file matters: the dBASE header carries it, and
    // DbaseMemoFromALongCharacterField compares the two. DBFile[4] stays null here because these
    // tests hand the record over directly.
    kxtest::WriteFile(dir_.file("DATA.VJD"), "x");
    std::snprintf(DbName[4], sizeof DbName[4], "C:\\DATA.VJD");
  }
  void TearDown() override {
    // OutWalkTest opens this stream in its own SetUp and relies on this close.
    if (DBFile[4] != nullptr) std::fclose(DBFile[4]);
    DBFile[4] = nullptr;
    // The globals below point into members that are destroyed with the fixture, so they are
    // cleared before the next test can meet a dangling pointer.
    WB[0] = nullptr;
    Fields = nullptr;
    NumFields = 0;
    RecTag = nullptr;
    Hits = 0;
    NumWB = 0;
    // The hook is global too and would otherwise carry a test's disk size over into the next one.
    plat::set_free_space_hook(nullptr);
  }

  void SetFields(const std::vector<Fld>& flds) {
    // Starting from blank entries keeps an earlier case's tags and lengths out of this one. Fields
    // points into this vector, so it is set again further down, after the vector has its final
    // size.
    fields_.assign(flds.size(), FieldData{});
    for (size_t i = 0; i < flds.size(); ++i) {
      FieldData& fd = fields_[i];
      // Names are stored padded with blanks to 14 columns. The dBASE tests expect that padding to
      // come out as underscores.
      std::snprintf(fd.Name, sizeof fd.Name, "%-14s", flds[i].name);
      fd.Type = flds[i].type;
      fd.Length = static_cast<int16_t>(flds[i].length);
      fd.DecPlc = static_cast<int16_t>(flds[i].dec);
      // Selected[0] is marked for each field, and only Selected[1] follows the test's output flag,
      // so a field left out of the output differs in that one mark.
      fd.Selected[0] = kTagMark;
      fd.Selected[1] = flds[i].out ? kTagMark : ' ';
    }
    Fields = fields_.data();
    NumFields = static_cast<int>(fields_.size());
  }

  static std::vector<unsigned char> Record(const std::vector<std::pair<int, std::string>>& entries) {
    kit::VjdRecord r;
    // Entries go in exactly as listed, with their values end to end and no separators. A test can
    // therefore store fields out of order, repeat a number or leave one out.
    for (const auto& e : entries) {
      r.RecHdr.push_back({static_cast<int16_t>(e.first), static_cast<int16_t>(e.second.size())});
      r.data += e.second;
    }
    r.NumFldsInRec = static_cast<int16_t>(entries.size());
    std::string bytes;
    kit::EncodeVjdRecord(r, bytes);
    std::vector<unsigned char> rec(bytes.begin(), bytes.end());
    rec.resize(rec.size() + 10, 0);   // the cache's reserve after the record
    return rec;
  }

  // Runs the writer into FileName and returns the file's bytes.
  std::string Write(unsigned char* rec, int format, long num_out) {
    // Binary mode keeps the CR LF pairs and NULs in the file as the writer produced them, which a
    // byte for byte comparison needs.
    FP_Out = plat::dos_fopen(FileName, "wb");
    EXPECT_NE(FP_Out, nullptr);
    WriteData(rec, format, num_out);
    // Closing flushes the buffered output; the file is read back by its host name only after that.
    std::fclose(FP_Out);
    FP_Out = nullptr;
    std::string host;
    plat::resolve(FileName, host);
    return kxtest::ReadFile(host);
  }
  std::string WriteGiven(const std::vector<std::pair<int, std::string>>& entries, int format) {
    std::vector<unsigned char> rec = Record(entries);
    return Write(rec.data(), format, 1);
  }

  plat::Headless hl_;
  kxtest::TempDir dir_;
  std::vector<FieldData> fields_;
  std::vector<unsigned char> wb_;
};

std::string Words(int n) {   // n words of nine letters, each followed by a blank
  std::string s;
  // Ten characters a word puts a blank at offsets 9, 19 and so on, so a cut at 60 falls just after
  // a blank. Words(13) thus splits into 60, 60 and 10.
  for (int i = 0; i < n; ++i) s += std::string(9, static_cast<char>('a' + i % 26)) + " ";
  return s;
}
// A continuation line is indented by 12 blanks, the width of the name column in the ASCII format.
const std::string kIndent = "\r\n            ";

// The process's file-size limit for one scope: a write past it fails, as one on a
// full disk does (SIGXFSZ ignored, or it would end the test).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_sig_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old_;
    lim.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &lim) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_sig_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  struct rlimit old_ {};
  void (*old_sig_)(int) = nullptr;
  bool ok_ = false;
};

// ---- The text formats over one record --------------------------------------------------

struct TextCase {
  const char* what;
  std::vector<Fld> fields;
  // 0 is ASCII, 1 fixed columns and 2 delimited. The later tests use 3 for dBASE and 4 for
  // graphics symbols.
  int format;
  int keep_nulls;
  int make_hdr;
  // Pairs of field number and value, in the order the record stores them.
  std::vector<std::pair<int, std::string>> entries;
  std::string expected;
};

TEST_F(OutTest, TextFormatsOfOneRecord) {
  const std::string w13 = Words(13);   // 130 characters
  const std::string m3 = std::string("first line of the memo field") + '\0' + "the second line" + '\0' +
                         "and the third line ends it";
  const std::vector<Fld> tyn = {{"TITLE", 'C', 20, 0, true}, {"YEAR", 'N', 8, 0, true},
                                {"NOTES", 'C', 60, 0, true}};
  const std::vector<TextCase> cases = {
      {"ascii: a long C value in chunks of 60, 60 and 10", {{"BODY", 'C', 150, 0, true}}, 0, 0, 0,
       {{0, w13}},
       "BODY        " + w13.substr(0, 60) + kIndent + w13.substr(60, 60) + kIndent + w13.substr(120) +
           "\r\n\r\n"},
      {"ascii: no blank within reach breaks after 31", {{"BODY", 'C', 150, 0, true}}, 0, 0, 0,
       {{0, std::string(70, 'x')}},
       "BODY        " + std::string(31, 'x') + kIndent + std::string(39, 'x') + "\r\n\r\n"},
      {"ascii: exactly 60 stays whole", {{"BODY", 'C', 150, 0, true}}, 0, 0, 0,
       {{0, std::string(60, 'y')}}, "BODY        " + std::string(60, 'y') + "\r\n\r\n"},
      {"ascii: M lines each on its own indented line", {{"NOTES", 'M', 200, 0, true}}, 0, 0, 0,
       {{0, m3}},
       "NOTES       first line of the memo field" + kIndent + "the second line" + kIndent +
           "and the third line ends it\r\n\r\n"},
      {"ascii: a short M value stands on one line, its NUL a blank", {{"NOTES", 'M', 200, 0, true}}, 0, 0, 0,
       {{0, std::string("a\0b", 3)}}, "NOTES       a b\r\n\r\n"},
      {"ascii: stored order, untagged fields left out",
       {{"TITLE", 'C', 20, 0, true}, {"YEAR", 'N', 8, 0, false}, {"NOTES", 'C', 60, 0, true}}, 0, 0, 0,
       {{2, "n"}, {1, "1990"}, {0, "t"}}, "NOTES       n\r\nTITLE       t\r\n\r\n"},
      {"ascii: a name is cut to 12", {{"LONGFIELDNAME", 'C', 20, 0, true}}, 0, 0, 0, {{0, "v"}},
       "LONGFIELDNAM" "v\r\n\r\n"},
      {"ascii keep nulls: a missing field is its name alone", tyn, 0, 1, 0, {{0, "t"}, {2, "n"}},
       "TITLE       t\r\nYEAR        \r\nNOTES       n\r\n\r\n"},
      {"ascii keep nulls: an untagged field's entry does not hold up the rest",
       {{"TITLE", 'C', 20, 0, true}, {"YEAR", 'N', 8, 0, false}, {"NOTES", 'C', 60, 0, true}}, 0, 1, 0,
       {{0, "t"}, {1, "1990"}, {2, "n"}}, "TITLE       t\r\nNOTES       n\r\n\r\n"},
      {"ascii keep nulls: a repeated entry on a line of its own, out of order too", tyn, 0, 1, 0,
       {{0, "t"}, {2, "n"}, {0, "again"}, {1, "1990"}},
       "TITLE       t" + kIndent + "again\r\nYEAR        1990\r\nNOTES       n\r\n\r\n"},
      {"delimited: header of names and a record line", {{"TITLE", 'C', 20, 0, true}, {"YEAR", 'N', 8, 0, true}},
       2, 0, 1, {{0, "Ice Age"}, {1, "1990"}}, "\"TITLE\",\"YEAR\"\r\n\"Ice Age\",1990\r\n"},
      {"delimited: a missing C field gives two delimiters", tyn, 2, 0, 0, {{1, "1990"}},
       "\"\",1990,\"\"\r\n"},
      {"delimited: a missing N field gives nothing between the commas", tyn, 2, 0, 0,
       {{0, "t"}, {2, "n"}}, "\"t\",,\"n\"\r\n"},
      {"delimited: lower-case n is enclosed", {{"COUNT", 'n', 5, 0, true}}, 2, 0, 0, {{0, "12"}},
       "\"12\"\r\n"},
      {"delimited: delimiters inside a value doubled", {{"TITLE", 'C', 20, 0, true}}, 2, 0, 0,
       {{0, "a \"b\""}}, "\"a \"\"b\"\"\"\r\n"},
      {"delimited: a long value stays whole", {{"BODY", 'C', 150, 0, true}}, 2, 0, 0, {{0, w13}},
       "\"" + w13 + "\"\r\n"},
      {"delimited: a long word stays whole", {{"MAIL", 'C', 150, 0, true}}, 2, 0, 0,
       {{0, "Team <" + std::string(70, 'x') + "@lists.example.org>"}},
       "\"Team <" + std::string(70, 'x') + "@lists.example.org>\"\r\n"},
      {"delimited: M lines joined by one blank", {{"NOTES", 'M', 200, 0, true}}, 2, 0, 0, {{0, m3}},
       "\"first line of the memo field the second line and the third line ends it\"\r\n"},
      {"fixed: N right-aligned, C left, a date in its Length, M on one line and cut",
       {{"TITLE", 'C', 10, 0, true}, {"YEAR", 'N', 8, 0, true}, {"WHEN", 'D', 10, 0, true},
        {"NOTES", 'M', 9, 0, true}, {"SKIP", 'C', 4, 0, false}},
       1, 0, 0, {{0, "Ice"}, {1, "123"}, {2, "19870412"}, {3, std::string("memo\0lines\0cut", 15)}, {4, "zzzz"}},
       "Ice       " "     123" "19870412  " "memo line" "\r\n"},
      {"fixed: a date that is not eight digits stays blank, a narrow column cuts one",
       {{"A", 'D', 8, 0, true}, {"B", 'D', 8, 0, true}, {"C", 'D', 8, 0, true}, {"D", 'D', 6, 0, true},
        {"E", 'D', 8, 0, true}},
       1, 0, 0, {{0, "198704"}, {1, "1987-04-12"}, {2, "1987041x"}, {3, "19870412"}, {4, " 19870412 "}},
       std::string(24, ' ') + "198704" "19870412" "\r\n"},
      {"fixed: an absent field leaves blanks; a repeated number right-aligned whole",
       {{"TITLE", 'C', 4, 0, true}, {"YEAR", 'N', 4, 0, true}}, 1, 0, 0, {{1, "7"}, {1, "8"}},
       "     7 8\r\n"},
      {"fixed: L is character, a long character field holds its value in all its columns",
       {{"FLAG", 'L', 1, 0, true}, {"LONG", 'C', 300, 0, true}, {"END", 'C', 1, 0, true}}, 1, 0, 0,
       {{0, "T"}, {1, w13 + w13 + w13}, {2, "e"}}, "T" + (w13 + w13 + w13).substr(0, 300) + "e\r\n"},
      {"fixed: a long line field and a wide L on one line", {{"LINES", 'c', 300, 0, true}, {"OK", 'L', 260, 0, true}},
       1, 0, 0, {{0, std::string("one\0two", 7)}, {1, "Yes"}},
       "one two" + std::string(293, ' ') + "Yes" + std::string(257, ' ') + "\r\n"},
      // The paragraph mark of wrapped text: a line break where lines are kept, else a blank.
      {"ascii: a paragraph mark is a line break", {{"BODY", 'C', 150, 0, true}}, 0, 0, 0,
       {{0, "Tasasuwi\xffTadapa"}}, "BODY        Tasasuwi" + kIndent + "Tadapa\r\n\r\n"},
      {"ascii: each paragraph is wrapped by itself", {{"BODY", 'C', 300, 0, true}}, 0, 0, 0,
       {{0, w13 + "\xff" + "short"}},
       "BODY        " + w13.substr(0, 60) + kIndent + w13.substr(60, 60) + kIndent + w13.substr(120) + kIndent +
           "short\r\n\r\n"},
      {"delimited: a paragraph mark is a blank", {{"BODY", 'C', 150, 0, true}}, 2, 0, 0,
       {{0, "Tasasuwi\xffTadapa"}}, "\"Tasasuwi Tadapa\"\r\n"},
      {"fixed: a paragraph mark is a blank", {{"BODY", 'C', 16, 0, true}}, 1, 0, 0,
       {{0, "Tasasuwi\xffTadapa"}}, "Tasasuwi Tadapa \r\n"},
      // A field the record holds more than once: every entry, in record order.
      {"ascii: a repeated field without nulls kept, a line with its name each", tyn, 0, 0, 0,
       {{0, "a"}, {1, "1990"}, {0, "b"}}, "TITLE       a\r\nYEAR        1990\r\nTITLE       b\r\n\r\n"},
      {"ascii keep nulls: repeated paragraphs each on their own line", {{"DETAILS", 'C', 300, 0, true}}, 0, 1, 0,
       {{0, "first"}, {0, "second\xffthird"}}, "DETAILS     first" + kIndent + "second" + kIndent + "third\r\n\r\n"},
      {"delimited: repeated entries joined by a blank, numbers too", tyn, 2, 0, 0,
       {{0, "a"}, {1, "1990"}, {0, "b"}, {1, "1995"}}, "\"a b\",1990 1995,\"\"\r\n"},
      {"fixed: repeated entries joined by a blank and cut", tyn, 1, 0, 0,
       {{0, "first"}, {1, "7"}, {0, "second"}, {0, "and the third is cut"}, {1, "8"}},
       "first second and the" "     7 8" + std::string(60, ' ') + "\r\n"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetFields(c.fields);
    KeepNulls = c.keep_nulls;
    MakeHdr = c.make_hdr;
    EXPECT_EQ(WriteGiven(c.entries, c.format), c.expected);
  }
}

TEST_F(OutTest, DelimiterOptionAndNone) {
  SetFields({{"TITLE", 'C', 20, 0, true}, {"YEAR", 'N', 8, 0, true}});
  DelimChar = '\'';
  EXPECT_EQ(WriteGiven({{0, "x"}, {1, "2"}}, 2), "'x',2\r\n");
  // With no delimiter the C value is written bare, like a number.
  DelimChar = 0;   // /D= with nothing after it
  EXPECT_EQ(WriteGiven({{0, "x"}, {1, "2"}}, 2), "x,2\r\n");
}

// A record given from outside the page cache: the codes that stand for a letter
// become it, a TAB (a code with no letter) stays, and the record is not changed.
TEST_F(OutTest, HighlightCodesBecomeTheirLetters) {
  SetFields({{"TITLE", 'C', 30, 0, true}});
  HiliteChar[1] = 'i';
  HiliteChar[2] = 'I';
  std::vector<unsigned char> rec = Record({{0, "\x02" "CE and n\x01" "ce\tx"}});
  EXPECT_EQ(Write(rec.data(), 0, 1), "TITLE       ICE and nice\tx\r\n\r\n");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec.data()) + 6, 14), "\x02" "CE and n\x01" "ce\tx");
}

// A cached record whose header claims more than its display buffer holds: the
// writer stays inside the buffer (it read and mended bytes far past it).
TEST_F(OutTest, RecordGivenEndsWithItsDisplayBuffer) {
  SetFields({{"TITLE", 'C', 20, 0, true}, {"YEAR", 'N', 8, 0, true}});
  // The global is borrowed for this test and put back at the end. The checks in between are
  // EXPECTs, which carry on after a failure, so the restore is still reached.
  unsigned char* const saved = WorkBuffer[3];
  // LV2Info's memory serves as the cached display buffer, and CachedRoom tells how many bytes the
  // writer may use there.
  WorkBuffer[3] = reinterpret_cast<unsigned char*>(LV2Info);
  const long room = CachedRoom(WorkBuffer[3]);
  struct Row {
    const char* what;
    std::string header;
    std::string expected;
  };
  // The header bytes are little-endian. In the first row one field claims 0x7530 = 30000 bytes,
  // and the output is cut to the 5 that remain. In the second the count is 32767, but the 11 bytes
  // have room for only (11 - 2) / 4 = 2 entries. The second entry is then read from "hell", so the
  // data starts at byte 10 and only "o" is left.
  const std::vector<Row> rows = {
      {"a length past the end", std::string("\x01\x00\x00\x00\x30\x75", 6),
       "TITLE       hello\r\n\r\n"},
      {"a count past the end", std::string("\xff\x7f\x00\x00\x05\x00", 6),
       "TITLE       o\r\n\r\n"},   // two entries' room: the first's data after both
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Six header bytes and five data bytes end exactly at the end of the buffer, so one byte more
    // would already lie outside it.
    unsigned char* rec = WorkBuffer[3] + room - 11;
    std::memcpy(rec, r.header.data(), 6);
    std::memcpy(rec + 6, "hello", 5);
    EXPECT_EQ(Write(rec, 0, 1), r.expected);
  }
  WorkBuffer[3] = saved;
}

TEST_F(OutTest, FormatOutsideTheFiveWritesNothing) {
  SetFields({{"TITLE", 'C', 30, 0, true}});
  // Write has already created the file, so an unknown format shows as an empty file, with no
  // finishing tones.
  EXPECT_EQ(WriteGiven({{0, "x"}}, 5), "");
  EXPECT_EQ(WriteGiven({{0, "x"}}, -1), "");
  EXPECT_TRUE(hl_.tones().empty());
}

// ---- Graphics symbols ---------------------------------------------------------------------

std::string GraphicsHeader(const char* c) {
  // One hex digit, the colour, fills the colour lines and the symbol itself. The symbol is a 3 by
  // 3 plus sign whose corners are asterisks.
  std::string x = c;
  return "TYPE = RECTANGLE+TEXT\r\nPIXEL_RANGE = 10.0 0.0 km\r\nCOLORS = 1\r\n  " + x + " \r\nTEXT_COLOR = " + x +
         "\r\nTEXT_SIZE  = 2\r\nSYMBOL_ROWS = 3 HOT_SPOT 2\r\nSYMBOL_COLS = 3 HOT_SPOT 2\r\nBEGIN_SYMBOL\r\n* " +
         x + " *\r\n" + x + " " + x + " " + x + "\r\n* " + x + " *\r\nEND\r\n";
}

TEST_F(OutTest, GraphicsCoordinates) {
  SetFields({{"LAT", 'C', 10, 0, true}, {"LON", 'C', 10, 0, true}});
  // SetUp leaves both at -1, so the graphics format has to be told which fields hold the
  // coordinates.
  LatField = 0;
  LonField = 1;
  struct Row {
    int llconv, latc, lonc, color;
    std::string lat, lon, line;
    const char* hex;
  };
  // With 4 and 5 the values are read as degrees, minutes and seconds: "1234530" is 123 + 45/60 +
  // 30/3600 = 123.758333, printed as 123.758331 in single precision. With 0 and 1 they are plain
  // decimals. The coefficient multiplies the result, so "-0303000" with -1 becomes 30.5. Colours
  // print as one hex digit, 11 as b.
  const std::vector<Row> rows = {
      {4, 1, 1, 3, "1234530", "0453000", "_ 123.758331 45.500000 _\r\n", "3"},
      {0, 1, 1, 11, "45.5", "-7.25", "_ 45.500000 -7.250000 _\r\n", "b"},
      {1, -1, 1, 15, "45.5", "7", "_ -45.500000 7.000000 _\r\n", "f"},
      {5, -1, 1, 0, "-0303000", "1000000", "_ 30.500000 100.000000 _\r\n", "0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.lat);
    LLConv = r.llconv;
    LatCoeff = r.latc;
    LonCoeff = r.lonc;
    ColorCode = r.color;
    EXPECT_EQ(WriteGiven({{0, r.lat}, {1, r.lon}}, 4), GraphicsHeader(r.hex) + r.line);
  }
}

// ---- dBASE III ----------------------------------------------------------------------------

// A descriptor as dBASE III writes it: the name NUL-padded in 11 bytes.
std::string DbfDescriptor(const char* name, char type, int width, int dec) {
  std::string d(32, '\0');
  d.replace(0, std::strlen(name), name);
  d[11] = type;
  d[16] = static_cast<char>(width);
  d[17] = static_cast<char>(dec);
  return d;
}

TEST_F(OutTest, DbaseMemoFromALongCharacterField) {
  SetFields({{"ID", 'N', 4, 0, true}, {"TEXT", 'C', 300, 0, true}, {"NOTE", 'M', 40, 0, true}});
  std::snprintf(FileName, sizeof FileName, "C:\\OUT.DBF");
  const std::string text = Words(12) + "abcdefghi";   // 129 characters
  std::string out = WriteGiven({{0, "42"}, {1, text}, {2, " "}}, 3);

  plat::DosStamp st;
  ASSERT_TRUE(plat::file_stamp(DbName[4], st));
  ASSERT_EQ(out.size(), 32u * 3 + 33 + 25);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x83);
  EXPECT_EQ(static_cast<unsigned char>(out[1]), ((st.date >> 9) & 0x7F) + 80);
  EXPECT_EQ(static_cast<unsigned char>(out[2]), (st.date >> 5) & 0x0F);
  EXPECT_EQ(static_cast<unsigned char>(out[3]), st.date & 0x1F);
  EXPECT_EQ(out.substr(4, 28), std::string("\x01\0\0\0\x81\0\x19\0", 8) + std::string(17, '\0') + '\x01' +
                                std::string(2, '\0'));   // byte 29: code page 437
  EXPECT_EQ(out.substr(32, 32), DbfDescriptor("ID", 'N', 4, 0));
  EXPECT_EQ(out.substr(64, 32), DbfDescriptor("TEXT", 'M', 10, 0));
  EXPECT_EQ(out.substr(96, 32), DbfDescriptor("NOTE", 'M', 10, 0));
  EXPECT_EQ(out[128], '\x0D');
  // The record: deletion flag, ID right-aligned, memo block 1, a blank memo left blank.
  EXPECT_EQ(out.substr(129), "   42         1          ");

  std::string memo = kxtest::ReadFile(dir_.file("OUT.DBT"));
  ASSERT_EQ(memo.size(), 1024u);
  EXPECT_EQ(memo.substr(0, 512), std::string("\x02\0\0\0", 4) + std::string(508, '\0'));
  const std::string body = text.substr(0, 59) + "\r\n" + text.substr(60, 59) + "\r\n" + text.substr(120) + "\x1a\x1a";
  EXPECT_EQ(memo.substr(512), body + std::string(512 - body.size(), '\0'));
}

TEST_F(OutTest, DbaseMemoLinesAndBlocks) {
  SetFields({{"NOTE", 'M', 40, 0, true}});
  std::snprintf(FileName, sizeof FileName, "C:\\OUT.DBF");
  // 600 bytes of lines: CR LF for each NUL, then 0x1A: two blocks.
  std::string v = std::string(300, 'a') + '\0' + std::string(299, 'b');
  std::string out = WriteGiven({{0, v}}, 3);
  EXPECT_EQ(out.substr(32 + 33), "          1");
  std::string memo = kxtest::ReadFile(dir_.file("OUT.DBT"));
  ASSERT_EQ(memo.size(), 512u * 3);
  EXPECT_EQ(memo.substr(0, 4), std::string("\x03\0\0\0", 4));
  EXPECT_EQ(memo.substr(512, 603), std::string(300, 'a') + "\r\n" + std::string(299, 'b') + "\x1a\x1a");
}

// A line field over 255 columns cannot be a dBASE column (one width byte): it goes
// to the memo file with its lines, as a memo field does.
TEST_F(OutTest, DbaseLongLineFieldIsAMemo) {
  SetFields({{"LINES", 'c', 4000, 0, true}, {"ID", 'N', 4, 0, true}});
  std::snprintf(FileName, sizeof FileName, "C:\\OUT.DBF");
  std::string v = std::string(70, 'a') + '\0' + "second line";
  std::string out = WriteGiven({{0, v}, {1, "7"}}, 3);
  ASSERT_EQ(out.size(), 32u * 3 + 1 + 15);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x83);
  EXPECT_EQ(out.substr(10, 2), std::string("\x0f\0", 2));   // record length 1 + 10 + 4
  EXPECT_EQ(out.substr(32, 32), DbfDescriptor("LINES", 'M', 10, 0));
  EXPECT_EQ(out.substr(97), "          1   7");
  std::string memo = kxtest::ReadFile(dir_.file("OUT.DBT"));
  EXPECT_EQ(memo.substr(512, 85), std::string(70, 'a') + "\r\nsecond line\x1a\x1a");
}

TEST_F(OutTest, DbaseWithoutMemoHasNoMemoFile) {
  SetFields({{"TITLE", 'C', 20, 0, true}, {"PRICE", 'N', 8, 2, true}, {"FLAG", 'L', 1, 0, true}});
  std::snprintf(FileName, sizeof FileName, "C:\\OUT.DBF");
  std::string out = WriteGiven({{0, "Ice"}, {1, "12.50"}, {2, "T"}}, 3);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x03);
  EXPECT_EQ(out.substr(32, 32), DbfDescriptor("TITLE", 'C', 20, 0));
  EXPECT_EQ(out.substr(64, 32), DbfDescriptor("PRICE", 'N', 8, 2));
  EXPECT_EQ(out.substr(96, 32), DbfDescriptor("FLAG", 'L', 1, 0));
  // The header takes 32 * 4 + 1 = 129 bytes. The record is the deletion flag, 20 columns of title,
  // the price right-aligned in 8, and the flag.
  EXPECT_EQ(out.substr(129), " Ice                    12.50T");   // no end-of-file byte
  EXPECT_FALSE(kxtest::FileExists(dir_.file("OUT.DBT")));
}

// One value in a column of width 6, fixed and dBASE: cut to the column, numbers
// that do not fit (or, in an N column of dBASE, are no numbers) as '*'.
TEST_F(OutTest, ValuesInTheirColumns) {
  const struct {
    char type;
    std::string value;
    const char* fixed;
    const char* dbase;
  } rows[] = {
      {'C', "abcdefgh", "abcdef", "abcdef"},     {'C', "ab", "ab    ", "ab    "},
      {'L', "Yes sir", "Yes si", "Yes si"},      {'N', "12.5", "  12.5", "  12.5"},
      {'N', "  -7", "    -7", "    -7"},         {'N', "1234567", "******", "******"},
      {'N', "1,234", " 1,234", "******"},        {'N', "1.2.3", " 1.2.3", "******"},
      {'N', "-", "     -", "******"},            {'n', "19 95", " 19 95", " 19 95"},
      {'n', "1990 1995", "******", "******"},    {'c', std::string("a\0b\rc", 5), "a b c ", "a b\rc "},
      {'C', "t\tab", "t\tab  ", "t\tab  "},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(1, r.type) + " " + r.value);
    SetFields({{"V", r.type, 6, 0, true}});
    EXPECT_EQ(WriteGiven({{0, r.value}}, 1), std::string(r.fixed) + "\r\n");
    std::snprintf(FileName, sizeof FileName, "C:\\OUT.DBF");
    EXPECT_EQ(WriteGiven({{0, r.value}}, 3).substr(65), std::string(" ") + r.dbase);
    std::snprintf(FileName, sizeof FileName, "C:\\OUTPUT.TXT");
  }
}

// Column names as dBASE III writes them, NUL-padded in 11 bytes: cut to ten, a
// blank inside as '_', and a cut name that collides with a column before it (in
// any case) given a number in its last place that no other column's name is.
TEST_F(OutTest, DbaseNamesCutAndMadeDistinct) {
  const struct {
    const char* what;
    std::vector<const char*> names, written;
  } rows[] = {
      {"ten and more characters, a blank inside", {"OBSERVERNAME", "ABCDEFGHIJ", "PLACE NAME", "X"},
       {"OBSERVERNA", "ABCDEFGHIJ", "PLACE_NAME", "X"}},
      {"cut names that collide", {"OBSERVERNAME", "OBSERVERNAMES", "OBSERVERNA_X", "TITLE"},
       {"OBSERVERNA", "OBSERVERN1", "OBSERVERN2", "TITLE"}},
      {"a made name never takes a later column's own", {"OBSERVERNAME", "OBSERVERNAMES", "OBSERVERN1"},
       {"OBSERVERNA", "OBSERVERN2", "OBSERVERN1"}},
      {"names that differ only in case", {"Title", "TITLE"}, {"Title", "TITLE1"}},
  };
  std::snprintf(FileName, sizeof FileName, "C:\\OUT.DBF");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<Fld> f;
    for (const char* n : r.names) f.push_back({n, 'C', 5, 0, true});
    SetFields(f);
    const std::string out = WriteGiven({{0, "v"}}, 3);
    ASSERT_EQ(out.size(), 32u * f.size() + 33 + 1 + 5 * f.size());
    for (size_t i = 0; i < r.written.size(); ++i)
      EXPECT_EQ(out.substr(32 + 32 * i, 32), DbfDescriptor(r.written[i], 'C', 5, 0)) << i;
  }
}

// An L field of one column is a dBASE logical column: T, F and ? as stored, any
// other value ?, an absent one blank. A wider L field is a character column.
TEST_F(OutTest, DbaseLogicalColumn) {
  SetFields({{"OK", 'L', 1, 0, true}, {"WIDE", 'L', 3, 0, true}});
  std::snprintf(FileName, sizeof FileName, "C:\\OUT.DBF");
  const struct {
    std::vector<std::pair<int, std::string>> entries;
    const char* record;
  } rows[] = {
      {{{0, "T"}, {1, "Yes"}}, " TYes"}, {{{0, "F"}, {1, "F"}}, " FF  "}, {{{0, "?"}}, " ?   "},
      {{{0, "Y"}}, " ?   "},            {{{0, "t"}}, " ?   "},          {{{0, "True"}}, " ?   "},
      {{{0, "T"}, {0, "F"}}, " ?   "},   {{{1, "x"}}, "  x  "},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.record);
    const std::string out = WriteGiven(r.entries, 3);
    EXPECT_EQ(out.substr(32, 32), DbfDescriptor("OK", 'L', 1, 0));
    EXPECT_EQ(out.substr(64, 32), DbfDescriptor("WIDE", 'C', 3, 0));
    EXPECT_EQ(out.substr(97), r.record);
  }
}

// Dates in a dBASE date column of eight, whatever Length the field has; a value
// that is not eight digits leaves the column blank.
TEST_F(OutTest, DbaseDateColumn) {
  SetFields({{"WHEN", 'D', 6, 0, true}, {"ID", 'N', 2, 0, true}});
  std::snprintf(FileName, sizeof FileName, "C:\\OUT.DBF");
  const struct {
    std::string value;
    const char* column;
  } rows[] = {{"19870412", "19870412"}, {" 19870412", "19870412"}, {"870412", "        "},
              {"1987-04-12", "        "}, {"1987041", "        "}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    const std::string out = WriteGiven({{0, r.value}, {1, "7"}}, 3);
    EXPECT_EQ(out.substr(10, 2), std::string("\x0b\0", 2));   // 1 + 8 + 2
    EXPECT_EQ(out.substr(32, 32), DbfDescriptor("WHEN", 'D', 8, 0));
    EXPECT_EQ(out.substr(97), std::string(" ") + r.column + " 7");
  }
}

// Paragraph marks and repeated entries in dBASE: a blank in a column, a line break
// in a memo, where a long character value's 60-character count starts again.
TEST_F(OutTest, DbaseParagraphMarksAndRepeatedEntries) {
  SetFields({{"DETAILS", 'M', 10, 0, true}, {"TITLE", 'C', 12, 0, true}, {"BODY", 'C', 300, 0, true}});
  std::snprintf(FileName, sizeof FileName, "C:\\OUT.DBF");
  const std::string w6 = Words(6);   // 60 characters, a blank last
  const std::string out = WriteGiven(
      {{0, "one\xfftwo"}, {1, "a\xff" "b"}, {2, Words(5) + "\xff" + w6 + "end"}, {0, "three"}, {1, "c"}}, 3);
  EXPECT_EQ(out.substr(32 * 3 + 33), "          1" "a b c       " "         2");
  const std::string memo = kxtest::ReadFile(dir_.file("OUT.DBT"));
  ASSERT_EQ(memo.size(), 512u * 3);
  EXPECT_EQ(memo.substr(512, 20), std::string("one\r\ntwo\r\nthree\x1a\x1a\0", 18) + std::string(2, '\0'));
  const std::string body = Words(5) + "\r\n" + w6.substr(0, 59) + "\r\nend\x1a\x1a";
  EXPECT_EQ(memo.substr(1024, body.size() + 1), body + '\0');
}

// ---- The walk over a database's hit list --------------------------------------------------

class OutWalkTest : public OutTest {
 protected:
  void SetUp() override {
    // The base must run first: it sets the drive map, DbName[4] and FileName, which the steps
    // below replace with those of the built database.
    OutTest::SetUp();
    std::vector<std::string> recs;
    for (int i = 0; i < 5; ++i)
      recs.push_back("{TITLE}Record " + std::to_string(i) + "\n{YEAR}" + std::to_string(1990 + i) + "\n");
    kxfix::DbSpec layout;
    layout.fields = {{"TITLE", 'C', true, 20}, {"YEAR", 'N', true, 8}};
    ASSERT_TRUE(db_.Build(recs, layout)) << db_.log();
    // The walk reads its records through this stream, unlike the tests above that pass one in. The
    // base TearDown closes it.
    DBFile[4] = plat::dos_fopen(kxfix::TestDb::dos_vjd(), "rb");
    ASSERT_NE(DBFile[4], nullptr);
    std::snprintf(DbName[4], sizeof DbName[4], "%s", kxfix::TestDb::dos_vjd().c_str());
    std::snprintf(FileName, sizeof FileName, "C:\\KXFORGE\\OUTPUT.ASC");
    SetFields({{"TITLE", 'C', 20, 0, true}, {"YEAR", 'N', 8, 2, true}});
  }
  // A hit list of n hits; hit h names record (h - 1) % 5.
  void MakeHits(long n) {
    std::vector<int32_t> offs = db_.RecordOffsets();
    std::vector<uint16_t> lens = db_.RecordLengths();
    // A hit takes 8 bytes in the file, the record's offset and length in the database, so the list
    // can be made longer than the five records by repeating them.
    std::string bytes(static_cast<size_t>(n) * 8, '\0');
    for (long h = 0; h < n; ++h) {
      kit::HitEntry e;
      e.VjdOffset = offs[h % 5];
      e.RecLen = lens[h % 5];
      kit::PutHitEntry(reinterpret_cast<unsigned char*>(&bytes[h * 8]), e);
    }
    kxtest::WriteFile(db_.host("C:\\KXFORGE\\leftside.vjd"), bytes);
    Hits = n;
    // Blocks are rounded up: 5 and 8000 hits make one, 16000 make (16000 + 7999) / 8000 = 2.
    NumWB = static_cast<int>((n + 7999) / 8000);
    // Hits are numbered from 1, so one extra element is needed and tags_[0] stands for no hit. 186
    // means untagged. A test changes single tags only after this call, which refills the vector.
    tags_.assign(static_cast<size_t>(n) + 1, 186);
    RecTag = tags_.data();
  }
  static std::string AsciiRec(int i) {
    return "TITLE       Record " + std::to_string(i) + "\r\nYEAR        " + std::to_string(1990 + i) + "\r\n\r\n";
  }
  kxfix::TestDb db_;
  std::vector<unsigned char> tags_;
};

TEST_F(OutWalkTest, AllOfSixteenThousandHitsInOrder) {
  // Two full blocks, so the walk has to load the second one at hit 8001 and stop cleanly at its
  // end.
  MakeHits(16000);
  // 1 writes the whole hit list, 2 the tagged hits and 0 the record passed in. With 1 and 2 the
  // records come from the database, so Write gets a null record.
  OutRecs = 1;
  std::string out = Write(nullptr, 0, Hits);
  std::string expected;
  for (long h = 0; h < 16000; ++h) expected += AsciiRec(static_cast<int>(h % 5));
  EXPECT_EQ(out, expected);
  // The counter ends one past the last hit.
  EXPECT_EQ(CurrentRecord, 16001);
  // A finished write sounds two tones, 100 Hz and then 1000 Hz.
  ASSERT_EQ(hl_.tones().size(), 2u);
  EXPECT_EQ(hl_.tones()[0].freq_hz, 100u);
  EXPECT_EQ(hl_.tones()[1].freq_hz, 1000u);
}

TEST_F(OutWalkTest, TaggedHitsAcrossTwoBlocks) {
  MakeHits(16000);
  OutRecs = 2;
  // One tag lies in each block. Hit 3 is record (3 - 1) % 5 = 2 and hit 9000 is record 8999 % 5 =
  // 4, so the output also shows that the second block was really loaded.
  tags_[3] = 16;
  tags_[9000] = 16;
  // The progress strip is put back as it was.
  SHOWSTR(0, 22, 65, 0x1E, "progress strip");
  // Text and attributes are both kept, so a strip restored in the wrong colour would fail as well.
  std::string before = plat::Headless::text(0, 22, 65, 15) + plat::Headless::attrs(0, 22, 65, 15);
  EXPECT_EQ(Write(nullptr, 0, Hits), AsciiRec(2) + AsciiRec(4));
  EXPECT_EQ(CurrentRecord, 9001);   // the walk stops at the last tagged hit
  EXPECT_EQ(plat::Headless::text(0, 22, 65, 15) + plat::Headless::attrs(0, 22, 65, 15), before);
}

TEST_F(OutWalkTest, TheRecordGivenAmongEightThousand) {
  MakeHits(8000);
  OutRecs = 0;
  // Neither value occurs in the database, so the output can only have come from this record and
  // not from the hit list.
  std::vector<unsigned char> rec = Record({{0, "Shown"}, {1, "2001"}});
  EXPECT_EQ(Write(rec.data(), 0, 1), "TITLE       Shown\r\nYEAR        2001\r\n\r\n");
}

TEST_F(OutWalkTest, DbaseTableOfFiveRecords) {
  MakeHits(5);
  OutRecs = 1;
  std::snprintf(FileName, sizeof FileName, "C:\\KXFORGE\\OUTPUT.DBF");
  std::string out = Write(nullptr, 3, Hits);
  ASSERT_EQ(out.size(), 97u + 5 * 29);
  // 5 records, a header of 0x61 = 97 bytes, and records of 0x1D = 1 + 20 + 8 = 29 bytes.
  EXPECT_EQ(out.substr(4, 8), std::string("\x05\0\0\0\x61\0\x1d\0", 8));
  EXPECT_EQ(out.substr(64, 32), DbfDescriptor("YEAR", 'N', 8, 2));
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // The year keeps its stored text although the field has two decimals: it is only
    // right-aligned, not reformatted.
    EXPECT_EQ(out.substr(97 + 29 * i, 29),
              " Record " + std::to_string(i) + std::string(12, ' ') + "    " + std::to_string(1990 + i));
  }
}

TEST_F(OutWalkTest, DelimitedHeaderOnceThenAllRecords) {
  MakeHits(3);
  OutRecs = 1;
  MakeHdr = 1;
  // The names come once, before the first record, and not again for each hit.
  EXPECT_EQ(Write(nullptr, 2, Hits),
            "\"TITLE\",\"YEAR\"\r\n\"Record 0\",1990\r\n\"Record 1\",1991\r\n\"Record 2\",1992\r\n");
}

TEST_F(OutWalkTest, TooLittleDiskSpaceForDbaseWritesNothing) {
  MakeHits(5);
  OutRecs = 1;
  std::snprintf(FileName, sizeof FileName, "C:\\KXFORGE\\OUTPUT.DBF");
  // 28 is the two field widths, 20 + 8. At 139 bytes the write is refused, and at 140, further
  // down, it goes through.
  plat::set_free_space_hook([](int) -> int64_t { return 5 * 28 - 1; });   // need: 28 a record
  hl_.key(13);   // the message waits for a key
  EXPECT_EQ(Write(nullptr, 3, Hits), "");
  EXPECT_TRUE(hl_.tones().empty());
  // The refusal rings the bell instead of the finishing tones, and the file stays as empty as
  // Write created it.
  EXPECT_GE(hl_.bells(), 1);
  plat::set_free_space_hook([](int) -> int64_t { return 5 * 28; });
  EXPECT_EQ(Write(nullptr, 3, Hits).size(), 97u + 5 * 29);
}


// A disk that fills during the output (a file-size limit): the short write is
// seen, message 17 waits for a key and no success tones sound.
TEST_F(OutWalkTest, AFailedWriteShowsTheMessageAndNoTones) {
  MakeHits(300);
  OutRecs = 1;
  const struct {
    const char* what;
    int format;
    const char* name;
    rlim_t limit;
  } rows[] = {
      {"ascii", 0, "OUTPUT.ASC", 1000},
      {"dbase: 75 of 300 records fit", 3, "OUTPUT.DBF", 97 + 75 * 29},
      {"fixed: the last bytes stay in the stream until the end", 1, "OUTPUT.FIX", 300 * 30 - 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    hl_.key(13);
    const int bells = hl_.bells();
    std::snprintf(FileName, sizeof FileName, "C:\\KXFORGE\\%s", r.name);
    std::string out;
    {
      FileSizeLimit limit(r.limit);
      ASSERT_TRUE(limit.ok());
      out = Write(nullptr, r.format, Hits);
    }
    EXPECT_EQ(out.size(), static_cast<size_t>(r.limit));
    EXPECT_EQ(hl_.steps_left(), 0u);   // the message waited for its key
    EXPECT_EQ(hl_.bells(), bells + 1);
    EXPECT_TRUE(hl_.tones().empty());
  }
  // With room the same output ends with the tones.
  EXPECT_EQ(Write(nullptr, 1, Hits).size(), 300u * 30);
  EXPECT_EQ(hl_.tones().size(), 2u);
}

// ---- Hostile values from a built database -------------------------------------------------

// Values that other tools choke on: an overlong text and number, the delimiter and
// commas inside values, a comma in a number, TAB, a lone CR and NUL-separated
// lines, 8-bit letters (code page 437), a 300-column number, an L field of width
// 3, a memo of several blocks. Record 2 holds its name alone.
const std::string kLongNotes = [] {
  std::string s;
  for (int i = 0; i < 40; ++i) s += "memo line " + std::to_string(i) + " of many\n";
  return s.substr(0, s.size() - 1);
}();
const std::vector<std::string> kHostileRecords = {
    "{NAME}Smith, John \"Jack\"\n{PRICE}123456789.5\n{NOTES}First line\n\tTAB line\nthird\n"
    "{LINES}one\ntwo\n{BIG}42\n{FLAG}Yes\n{CITY}Montr\x82" "al\n{WHEN}19940503\n",
    "{NAME}M\x81ller, Fran\x87ois, a name longer than its column\n{PRICE}1,234\n{NOTES}" + kLongNotes +
        "\n{BIG}-7.25\n{CITY}lone\rCR\n",
    "{NAME}Plain\n",
    "{NAME}x(y) 'q'\n{PRICE}12.50\n{FLAG}T\n{CITY}tab\there\n",
};

// A database built by the kit whose hit list names each record once, in order;
// the writer writes them all.
class OutDbTest : public OutTest {
 protected:
  void Build(const std::vector<std::string>& records, const kxfix::DbSpec& layout) {
    ASSERT_TRUE(db_.Build(records, layout)) << db_.log();
    DBFile[4] = plat::dos_fopen(kxfix::TestDb::dos_vjd(), "rb");
    ASSERT_NE(DBFile[4], nullptr);
    std::snprintf(DbName[4], sizeof DbName[4], "%s", kxfix::TestDb::dos_vjd().c_str());
    const std::vector<int32_t> offs = db_.RecordOffsets();
    const std::vector<uint16_t> lens = db_.RecordLengths();
    std::string bytes(offs.size() * 8, '\0');
    for (size_t h = 0; h < offs.size(); ++h) {
      kit::HitEntry e;
      e.VjdOffset = offs[h];
      e.RecLen = lens[h];
      kit::PutHitEntry(reinterpret_cast<unsigned char*>(&bytes[h * 8]), e);
    }
    kxtest::WriteFile(db_.host("C:\\KXFORGE\\leftside.vjd"), bytes);
    Hits = static_cast<long>(offs.size());
    NumWB = 1;
    OutRecs = 1;
  }
  // Every hit in the format, into C:\KXFORGE\name.
  std::string WriteAll(int format, const std::string& name) {
    std::snprintf(FileName, sizeof FileName, "C:\\KXFORGE\\%s", name.c_str());
    return Write(nullptr, format, Hits);
  }
  std::string Host(const std::string& name) const { return db_.kit_dir() + "/" + name; }
  kxfix::TestDb db_;
};

class OutHostileTest : public OutDbTest {
 protected:
  void SetUp() override {
    OutTest::SetUp();
    kxfix::DbSpec layout;
    layout.fields = {{"NAME", 'C', true, 20},   {"PRICE", 'N', false, 8},      {"NOTES", 'M', false, 10, 1},
                     {"LINES", 'c', false, 40, 1}, {"BIG", 'N', false, 300}, {"FLAG", 'L', false, 3},
                     {"CITY", 'C', false, 20},  {"WHEN", 'D', false, 8}};
    SelectOnly({});
    Build(kHostileRecords, layout);
  }
  // The writer's field table; `chosen` empty selects every field.
  void SelectOnly(const std::vector<int>& chosen) {
    std::vector<Fld> f = {{"NAME", 'C', 20, 0, true}, {"PRICE", 'N', 8, 2, true}, {"NOTES", 'M', 10, 0, true},
                          {"LINES", 'c', 40, 0, true}, {"BIG", 'N', 300, 0, true}, {"FLAG", 'L', 3, 0, true},
                          {"CITY", 'C', 20, 0, true}, {"WHEN", 'D', 8, 0, true}};
    if (!chosen.empty())
      for (size_t i = 0; i < f.size(); ++i) f[i].out = std::find(chosen.begin(), chosen.end(), i) != chosen.end();
    SetFields(f);
  }
};

// What the database holds of the long memo: its lines between NULs.
std::string LongNotesAs(const std::string& sep) {
  std::string s = kLongNotes;
  for (size_t at = 0; (at = s.find('\n', at)) != std::string::npos; at += sep.size()) s.replace(at, 1, sep);
  return s;
}

TEST_F(OutHostileTest, TextFormatsKeepEveryLineAndColumn) {
  const std::string notes_ascii = LongNotesAs(kIndent), notes_joined = LongNotesAs(" ");
  const std::string blank = " ";
  struct Row {
    const char* what;
    int format;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"ascii: line breaks only where the format makes them", 0,
       "NAME        Smith, John \"Jack\"\r\nPRICE       123456789.5\r\nNOTES       First line \tTAB line third\r\n"
       "LINES       one two\r\nBIG         42\r\nFLAG        Yes\r\nCITY        Montr\x82" "al\r\n"
       "WHEN        19940503\r\n\r\n"
       "NAME        M\x81ller, Fran\x87ois, a name longer than its column\r\nPRICE       1,234\r\n"
       "NOTES       " + notes_ascii + "\r\nBIG         -7.25\r\nCITY        lone CR\r\n\r\n"
       "NAME        Plain\r\n\r\n"
       "NAME        x(y) 'q'\r\nPRICE       12.50\r\nFLAG        T\r\nCITY        tab\there\r\n\r\n"},
      {"fixed: every value cut to its column, numbers that do not fit as '*'", 1,
       "Smith, John \"Jack\"  ********" "First line" "one two" + std::string(33, ' ') +
           std::string(298, ' ') + "42" + "Yes" + "Montr\x82" "al" + std::string(12, ' ') + "19940503" + "\r\n" +
       "M\x81ller, Fran\x87ois, a    1,234" "memo line " + std::string(40 + 295, ' ') + "-7.25" + "   " + "lone CR" +
           std::string(13 + 8, ' ') + "\r\n" +
       "Plain" + std::string(15 + 8 + 10 + 40 + 300 + 3 + 20 + 8, ' ') + "\r\n" +
       "x(y) 'q'" + std::string(12, ' ') + "   12.50" + std::string(10 + 40 + 300, ' ') + "T  " + "tab\there" +
           std::string(12 + 8, ' ') + "\r\n"},
      {"delimited: CSV quoting, one line a record", 2,
       "\"NAME\",\"PRICE\",\"NOTES\",\"LINES\",\"BIG\",\"FLAG\",\"CITY\",\"WHEN\"\r\n"
       "\"Smith, John \"\"Jack\"\"\",123456789.5,\"First line \tTAB line third\",\"one two\",42,\"Yes\",\"Montr\x82"
       "al\",\"19940503\"\r\n"
       "\"M\x81ller, Fran\x87ois, a name longer than its column\",\"1,234\",\"" + notes_joined +
           "\",\"\",-7.25,\"\",\"lone CR\",\"\"\r\n"
       "\"Plain\",,\"\",\"\",,\"\",\"\",\"\"\r\n"
       "\"x(y) 'q'\",12.50,\"\",\"\",,\"T\",\"tab\there\",\"\"\r\n"},
  };
  MakeHdr = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(WriteAll(r.format, "OUTPUT"), r.expected);
  }
  // Another delimiter encloses the header too and is doubled inside values.
  DelimChar = '\'';
  const std::string single = WriteAll(2, "OUTPUT");
  EXPECT_EQ(single.substr(0, 61), "'NAME','PRICE','NOTES','LINES','BIG','FLAG','CITY','WHEN'\r\n'S");
  EXPECT_NE(single.find("\r\n'x(y) ''q''',12.50,'','',,'T',"), std::string::npos);
  EXPECT_NE(single.find(",'1,234',"), std::string::npos);
}

// The table (its name ends in T, as OUTPUT and LIST.TXT do) and its memo file
// LIST.DBT, byte for byte: the header, the descriptors' letters and widths, the
// columns cut (a number with a comma is no dBASE number), the memo blocks.
TEST_F(OutHostileTest, DbaseTableAndMemoFile) {
  const std::string table = WriteAll(3, "LIST.TXT");
  const int reclen = 1 + 20 + 8 + 10 + 40 + 10 + 3 + 20 + 8;
  ASSERT_EQ(table.size(), 32u * 8 + 33 + 4u * reclen);
  EXPECT_EQ(table[0], '\x83');
  EXPECT_EQ(table.substr(4, 8), std::string("\x04\0\0\0\x21\x01", 6) + static_cast<char>(reclen) + '\0');
  EXPECT_EQ(table[29], '\x01');
  const std::vector<std::string> descriptors = {
      DbfDescriptor("NAME", 'C', 20, 0), DbfDescriptor("PRICE", 'N', 8, 2), DbfDescriptor("NOTES", 'M', 10, 0),
      DbfDescriptor("LINES", 'C', 40, 0), DbfDescriptor("BIG", 'M', 10, 0), DbfDescriptor("FLAG", 'C', 3, 0),
      DbfDescriptor("CITY", 'C', 20, 0), DbfDescriptor("WHEN", 'D', 8, 0)};
  for (size_t i = 0; i < descriptors.size(); ++i) EXPECT_EQ(table.substr(32 + 32 * i, 32), descriptors[i]) << i;
  EXPECT_EQ(table[32 + 32 * 8], '\x0D');
  const std::vector<std::string> records = {
      " Smith, John \"Jack\"  ********         1one two" + std::string(33, ' ') + "         2Yes" + "Montr\x82" "al" +
          std::string(12, ' ') + "19940503",
      " M\x81ller, Fran\x87ois, a ********         3" + std::string(40, ' ') + "         5   lone\rCR" +
          std::string(13 + 8, ' '),
      " Plain" + std::string(reclen - 6, ' '),
      " x(y) 'q'" + std::string(12, ' ') + "   12.50" + std::string(10 + 40 + 10, ' ') + "T  tab\there" +
          std::string(12 + 8, ' '),
  };
  for (size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(table.substr(32 * 8 + 33 + reclen * i, reclen), records[i]) << i;

  const std::string memo = kxtest::ReadFile(Host("LIST.DBT"));
  ASSERT_EQ(memo.size(), 512u * 6);
  EXPECT_EQ(memo.substr(0, 4), std::string("\x06\0\0\0", 4));
  // Each memo at its block, ended by two 1Ah, its last block filled with zeros.
  const std::vector<std::pair<int, std::string>> memos = {
      {1, "First line\r\n\tTAB line\r\nthird"}, {2, "42"}, {3, LongNotesAs("\r\n")}, {5, "-7.25"}};
  for (const auto& m : memos) {
    SCOPED_TRACE(m.first);
    const std::string text = m.second + "\x1a\x1a";
    const size_t at = 512u * static_cast<size_t>(m.first), end = at + (text.size() / 512 + 1) * 512;
    EXPECT_EQ(memo.substr(at, text.size()), text);
    EXPECT_EQ(memo.substr(at + text.size(), end - at - text.size()), std::string(end - at - text.size(), '\0'));
  }
}

// Memo file names as readers look for them: the table's extension gives way to
// .DBT, in lower case after a lower-case one (readers on Linux look for out.dbt
// beside out.dbf), and a name without one gets it.
TEST_F(OutHostileTest, MemoFileNames) {
  const struct {
    const char* table;
    const char* memo;
  } rows[] = {{"X.DBF", "X.DBT"},         {"OUTPUT", "OUTPUT.DBT"}, {"REPORT.DAT", "REPORT.DBT"},
              {"out.dbf", "out.dbt"},     {"list.txt", "list.dbt"}, {"Mixed.Dbf", "Mixed.DBT"},
              {"lower", "lower.DBT"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.table);
    const std::string table = WriteAll(3, r.table);
    EXPECT_EQ(table.size(), 32u * 8 + 33 + 4u * 120);
    EXPECT_EQ(kxtest::ReadFile(Host(r.memo)).size(), 512u * 6);
  }
}

// A table and memo file left by an earlier export in another case: the memo file
// follows the table as it lies on disk, under one spelling only.
TEST_F(OutHostileTest, MemoFileNameFollowsTheTableOnDisk) {
  kxtest::WriteFile(Host("old.dbt"), "from before");
  WriteAll(3, "OLD.DBF");   // a new table, upper case
  EXPECT_EQ(kxtest::ReadFile(Host("OLD.DBT")).size(), 512u * 6);
  EXPECT_FALSE(kxtest::FileExists(Host("old.dbt")));
  kxtest::WriteFile(Host("NEW.DBF"), "");
  WriteAll(3, "new.dbf");   // the dialog reuses NEW.DBF
  EXPECT_TRUE(kxtest::FileExists(Host("NEW.DBT")));
  EXPECT_FALSE(kxtest::FileExists(Host("new.dbt")));
}

// The record given by the full-record view is a page-cache copy that the view has
// changed (its TAB cleared to NUL, a term's first letter a code): what is written
// comes from the data file, and the copy stays as the view left it.
TEST_F(OutHostileTest, RecordGivenFromTheCacheIsWrittenAsStored) {
  SelectOnly({0, 6});
  std::vector<unsigned char> cached = Record({{0, "\x01(y) 'q'"}, {6, std::string("tab\0here", 8)}});
  const std::vector<unsigned char> before = cached;
  HiliteChar[1] = 'x';
  RecAddr[1] = cached.data();
  MinRec = 0;
  MaxRec = 1;
  RALoRec = 3;   // slot 1 holds hit 4
  OutRecs = 0;
  std::snprintf(FileName, sizeof FileName, "C:\\KXFORGE\\ONE.ASC");
  EXPECT_EQ(Write(cached.data(), 0, 1), "NAME        x(y) 'q'\r\nCITY        tab\there\r\n\r\n");
  EXPECT_EQ(cached, before);
  RecAddr[1] = nullptr;
  MaxRec = 0;
  RALoRec = 0;
}


// The memo file is checked as the table is: a table that fits beside a memo
// file that does not is a failed output.
TEST_F(OutHostileTest, AFailedMemoWriteShowsTheMessage) {
  hl_.key(13);
  std::string table;
  {
    FileSizeLimit limit(1500);   // the table's 769 bytes would fit, the memo's 3072 do not
    ASSERT_TRUE(limit.ok());
    table = WriteAll(3, "LIST.DBF");
  }
  EXPECT_LT(table.size(), 769u);   // the walk ends at the memo that did not fit
  EXPECT_LE(kxtest::ReadFile(Host("LIST.DBT")).size(), 1500u);
  EXPECT_EQ(hl_.steps_left(), 0u);
  EXPECT_EQ(hl_.bells(), 1);
  EXPECT_TRUE(hl_.tones().empty());
}

// Graphics: a record gets a symbol line only with both coordinates of its own; one
// without them (or with one that does not read as a number) is not drawn on the
// place of the record before it.
TEST_F(OutDbTest, GraphicsSymbolOnlyForRecordsWithBothCoordinates) {
  kxfix::DbSpec layout;
  layout.fields = {{"NAME", 'C', true, 20}, {"LAT", 'C', false, 10}, {"LON", 'C', false, 10}};
  Build({"{NAME}a\n{LAT}10.5\n{LON}20.25\n", "{NAME}b\n{LAT}11\n{LON}21\n", "{NAME}c\n", "{NAME}d\n{LAT}12\n",
         "{NAME}e\n{LON}22\n", "{NAME}f\n{LAT}13\n{LON}23\n", "{NAME}g\n{LAT}x\n{LON}24\n"},
        layout);
  SetFields({{"NAME", 'C', 20, 0, true}, {"LAT", 'C', 10, 0, true}, {"LON", 'C', 10, 0, true}});
  LatField = 1;
  LonField = 2;
  EXPECT_EQ(WriteAll(4, "OUTPUT.GRF"), GraphicsHeader("3") + "_ 10.500000 20.250000 _\r\n" +
                                          "_ 11.000000 21.000000 _\r\n" + "_ 13.000000 23.000000 _\r\n");
  EXPECT_EQ(CurrentRecord, 8);   // every record was walked
  EXPECT_EQ(hl_.tones().size(), 2u);
}

// ---- Read back by other tools -------------------------------------------------------------

// Each record as "NAME=code|PRICE=code|..." in field order, as the Python scripts
// and sqlite3 print them: a text as S and the hex of its code-page-437 bytes, a
// number as N and its value, a date as D and YYYYMMDD, an empty or missing value
// as '-'.
std::string Hex(const std::string& s) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}
struct Value {
  std::string field;
  std::string code;   // "-", "S" + hex or "N" + number
};
Value Txt(const char* field, const std::string& v) { return {field, v.empty() ? "-" : "S" + Hex(v)}; }
Value Num(const char* field, const char* v) { return {field, std::string("N") + v}; }
Value None(const char* field) { return {field, "-"}; }
std::string Lines(const std::vector<std::vector<Value>>& records) {
  std::string out;
  for (const auto& r : records) {
    for (size_t i = 0; i < r.size(); ++i) out += (i ? "|" : "") + r[i].field + "=" + r[i].code;
    out += "\n";
  }
  return out;
}

const char kPrintHelpers[] = R"(
import sys, datetime
def code(v):
    if v is None or v == '' or v == b'':
        return '-'
    if isinstance(v, datetime.date):
        return 'D' + v.strftime('%Y%m%d')
    if isinstance(v, bool):
        return 'L' + 'FT'[v]
    if isinstance(v, str):
        return 'S' + v.encode('cp437').hex().upper()
    return 'N' + repr(float(v))
def show(names, rows):
    for r in rows:
        print('|'.join(n + '=' + code(v) for n, v in zip(names, r)))
)";

// The records as a dBASE reader must give them: every value of the source,
// cut to its column; the numbers that do not fit (or are no dBASE numbers) empty.
std::string DbaseExpected() {
  return Lines({
      {Txt("NAME", "Smith, John \"Jack\""), None("PRICE"), Txt("NOTES", "First line\r\n\tTAB line\r\nthird"),
       Txt("LINES", "one two"), Txt("BIG", "42"), Txt("FLAG", "Yes"), Txt("CITY", "Montr\x82" "al"),
       {"WHEN", "D19940503"}},
      {Txt("NAME", "M\x81ller, Fran\x87ois, a"), None("PRICE"), Txt("NOTES", LongNotesAs("\r\n")), None("LINES"),
       Txt("BIG", "-7.25"), None("FLAG"), Txt("CITY", "lone\rCR"), None("WHEN")},
      {Txt("NAME", "Plain"), None("PRICE"), None("NOTES"), None("LINES"), None("BIG"), None("FLAG"), None("CITY"),
       None("WHEN")},
      {Txt("NAME", "x(y) 'q'"), Num("PRICE", "12.5"), None("NOTES"), None("LINES"), None("BIG"), Txt("FLAG", "T"),
       Txt("CITY", "tab\there"), None("WHEN")},
  });
}

// Both dBASE readers of Debian over the table and its memo file, the code page
// taken from the header (no encoding is given).
TEST_F(OutHostileTest, DbaseReadersTakeBackEveryValue) {
  ASSERT_EQ(kxtest::MissingReaders({kxtest::kPython, kxtest::kDbfRead, kxtest::kPythonDbf}), "");
  const std::string dbfread = std::string(kPrintHelpers) + R"(
import dbfread
t = dbfread.DBF(sys.argv[1])
assert t.encoding == 'cp437', t.encoding
names = [n.rstrip('_') for n in t.field_names]
rows = [list(r.values()) for r in t]
assert len(rows) == len(t), (len(rows), len(t))
show(names, rows)
)";
  const std::string pydbf = std::string(kPrintHelpers) + R"(
import dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
names = [n.rstrip('_').upper() for n in t.field_names]
rows = [[v.rstrip(' ') if isinstance(v, str) else v for v in (r[n] for n in t.field_names)] for r in t]
show(names, rows)
)";
  const struct {
    const char* reader;
    const std::string& script;
    const char* table;
  } rows[] = {{"dbfread", dbfread, "LIST.TXT"}, {"dbfread", dbfread, "OUTPUT.DBF"}, {"dbf", pydbf, "OUTPUT.DBF"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.reader) + " " + r.table);
    WriteAll(3, r.table);
    kxtest::RunResult got = kxtest::RunPython(r.script, {r.table}, db_.kit_dir());
    EXPECT_EQ(got.exit_code, 0) << got.err;
    EXPECT_EQ(got.out, DbaseExpected()) << got.err;
  }
}

// The delimited file is CSV: header and every value whole, whatever commas and
// delimiters the values hold; lines of a value are joined by blanks.
std::string CsvExpected(bool header) {
  std::vector<std::vector<Value>> recs;
  if (header) {
    std::vector<Value> names;
    for (const char* n : {"NAME", "PRICE", "NOTES", "LINES", "BIG", "FLAG", "CITY", "WHEN"})
      names.push_back(Txt("c", n));
    recs.push_back(names);
  }
  auto row = [](std::vector<std::string> v) {
    std::vector<Value> r;
    for (size_t i = 0; i < v.size(); ++i) r.push_back(Txt("c", v[i]));
    return r;
  };
  recs.push_back(row({"Smith, John \"Jack\"", "123456789.5", "First line \tTAB line third", "one two", "42", "Yes",
                      "Montr\x82" "al", "19940503"}));
  recs.push_back(row({"M\x81ller, Fran\x87ois, a name longer than its column", "1,234", LongNotesAs(" "), "",
                      "-7.25", "", "lone CR", ""}));
  recs.push_back(row({"Plain", "", "", "", "", "", "", ""}));
  recs.push_back(row({"x(y) 'q'", "12.50", "", "", "", "T", "tab\there", ""}));
  return Lines(recs);
}

TEST_F(OutHostileTest, CsvReadersTakeBackEveryValue) {
  ASSERT_EQ(kxtest::MissingReaders({kxtest::kPython, kxtest::kSqlite3}), "");
  const std::string csv = std::string(kPrintHelpers) + R"(
import csv
with open(sys.argv[1], newline='', encoding='cp437') as f:
    rows = list(csv.reader(f, quotechar=sys.argv[2]))
show_rows = [['c'] * len(r) for r in rows]
for names, r in zip(show_rows, rows):
    show(names, [r])
)";
  MakeHdr = 1;
  for (const char delim : {'"', '\''}) {
    SCOPED_TRACE(delim);
    DelimChar = delim;
    WriteAll(2, "OUTPUT.LIM");
    kxtest::RunResult got = kxtest::RunPython(csv, {"OUTPUT.LIM", std::string(1, delim)}, db_.kit_dir());
    EXPECT_EQ(got.exit_code, 0) << got.err;
    EXPECT_EQ(got.out, CsvExpected(true)) << got.err;
  }
  // sqlite3 takes the header's names for its columns and keeps the bytes as they are.
  DelimChar = '"';
  WriteAll(2, "OUTPUT.LIM");
  std::string select = "SELECT ";
  for (const char* n : {"NAME", "PRICE", "NOTES", "LINES", "BIG", "FLAG", "CITY", "WHEN"})
    select += std::string(select.size() > 7 ? "||'|'||" : "") + "'c='||CASE WHEN \"" + n +
              "\"='' THEN '-' ELSE 'S'||hex(\"" + n + "\") END";
  const std::string commands = ".import --csv OUTPUT.LIM t\n" + select + " FROM t;\n";
  kxtest::RunResult got = kxtest::Run(kxtest::kSqlite3.path, {":memory:"}, db_.kit_dir(), {}, commands);
  EXPECT_EQ(got.exit_code, 0) << got.err;
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.out, CsvExpected(false));
}

// The kit takes its own dBASE export back: long and colliding names, a logical
// column, dates, a repeated field and paragraph marks, long text as a memo, the
// table named in lower case. dbfread reads every value, and VJLABELR converts the
// table again for VJPACKER, whose records hold every value as written.
class OutRoundTripTest : public OutDbTest {
 protected:
  void SetUp() override {
    OutTest::SetUp();
    kxfix::DbSpec layout;
    for (const char* n : {"F0", "F1", "F2", "F3", "F4", "F5", "F6", "F7"}) layout.fields.push_back({n, 'C', false, 60});
    layout.fields[0].indexed = true;
    Build({"{F0}Ann Observer\n{F1}Bob Observer\n{F2}12.50\n{F3}first para\xffsecond\n{F4}T\n{F5}19870412\n"
           "{F6}Lake Ohrid\n{F7}" + kLongText + "\n{F3}another entry\n",
           "{F0}Only name\n{F4}F\n{F5}not a date\n",
           "{F0}Third\n{F2}-7\n{F4}?\n{F6}x\n"},
          layout);
    SetFields({{"OBSERVERNAME", 'C', 20, 0, true}, {"OBSERVERNAMES", 'C', 20, 0, true}, {"PRICE", 'N', 8, 2, true},
               {"DETAILS", 'M', 10, 0, true}, {"ACTIVE", 'L', 1, 0, true}, {"WHEN", 'D', 8, 0, true},
               {"PLACE NAME", 'C', 20, 0, true}, {"NOTE", 'C', 300, 0, true}});
  }
  static const std::string kLongText;
};
const std::string OutRoundTripTest::kLongText =
    "a paragraph of the long note, under sixty\xff" "and its second paragraph";

TEST_F(OutRoundTripTest, DbfReadAndTheKitTakeBackEveryValue) {
  ASSERT_EQ(kxtest::MissingReaders({kxtest::kPython, kxtest::kDbfRead}), "");
  WriteAll(3, "out.dbf");
  ASSERT_TRUE(kxtest::FileExists(Host("out.dbt")));
  const std::string note = "a paragraph of the long note, under sixty\r\nand its second paragraph";
  const std::string read = std::string(kPrintHelpers) + R"(
import dbfread
t = dbfread.DBF(sys.argv[1])
show(t.field_names, [list(r.values()) for r in t])
)";
  kxtest::RunResult got = kxtest::RunPython(read, {"out.dbf"}, db_.kit_dir());
  EXPECT_EQ(got.exit_code, 0) << got.err;
  EXPECT_EQ(got.out,
            Lines({{Txt("OBSERVERNA", "Ann Observer"), Txt("OBSERVERN1", "Bob Observer"), Num("PRICE", "12.5"),
                    Txt("DETAILS", "first para\r\nsecond\r\nanother entry"), {"ACTIVE", "LT"},
                    {"WHEN", "D19870412"}, Txt("PLACE_NAME", "Lake Ohrid"), Txt("NOTE", note)},
                   {Txt("OBSERVERNA", "Only name"), None("OBSERVERN1"), None("PRICE"), None("DETAILS"),
                    {"ACTIVE", "LF"}, None("WHEN"), None("PLACE_NAME"), None("NOTE")},
                   {Txt("OBSERVERNA", "Third"), None("OBSERVERN1"), Num("PRICE", "-7.0"), None("DETAILS"),
                    None("ACTIVE"), None("WHEN"), Txt("PLACE_NAME", "x"), None("NOTE")}}))
      << got.err;

  const std::string dir = db_.kit_dir();
  const std::map<std::string, std::string> env = {{"KX_DRIVES", "C=" + dir}};
  kxtest::RunResult conv = kxtest::Run("vjlabelr", {"out.dbf", "OUT.TAG"}, dir, env);
  ASSERT_EQ(conv.exit_code, 0) << conv.out;
  kxtest::WriteFile(Host("OUT.INF"), "OUT.TAG\r\n");
  kxtest::WriteFile(Host("OUT.SCR"),
                    "OBSERVERNA~ 0 0 S~ 0 C\r\nOBSERVERN1~ 0 0 S~ 0 C\r\nPRICE~ 0 0 S~ 0 N\r\nDETAILS~ 0 1 S~ 0 M\r\n"
                    "ACTIVE~ 0 0 S~ 0 L\r\nWHEN~ 0 0 S~ 0 D\r\nPLACE_NAME~ 0 0 S~ 0 C\r\nNOTE~ 0 1 S~ 0 M\r\n"
                    "EOR~ 0 1 S~ 0 C\r\n");
  kxtest::RunResult packed = kxtest::Run("vjpacker", {"OUT.INF", "OUT", "OUT.SCR"}, dir, env);
  ASSERT_EQ(packed.exit_code, 0) << packed.out;
  std::vector<kit::VjdRecord> recs;
  ASSERT_TRUE(kit::DecodeVjdFile(kxtest::ReadFile(Host("OUT.VJD")), recs));
  const std::string z(1, '\0');
  const std::vector<std::vector<std::pair<int, std::string>>> want = {
      {{0, "Ann Observer"}, {1, "Bob Observer"}, {2, "12.50"}, {3, "first para" + z + "second" + z + "another entry"},
       {4, "T"}, {5, "19870412"}, {6, "Lake Ohrid"}, {7, "a paragraph of the long note, under sixty" + z +
                                                         "and its second paragraph"}},
      {{0, "Only name"}, {4, "F"}},
      {{0, "Third"}, {2, "-7"}, {4, "?"}, {6, "x"}},
  };
  ASSERT_EQ(recs.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(recs[i].RecHdr.size(), want[i].size());
    for (size_t k = 0; k < want[i].size(); ++k) {
      EXPECT_EQ(recs[i].RecHdr[k].Num, want[i][k].first) << k;
      EXPECT_EQ(recs[i].Entry(k), want[i][k].second) << k;
    }
  }
}

}  // namespace
