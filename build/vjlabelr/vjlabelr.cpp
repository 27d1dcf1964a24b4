// VJLABELR: turns a dBASE III or IV table (.DBF, with its memo file .DBT) into
// tagged text for the packer: one {name}value item per field that holds a value
// and {EOR} after every live record, its text recoded from the code page the
// table declares into 437. Owns the table reader and the output buffer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KX_TOOLS/kx_tools.h"
#include "build/common/codepage.h"
#include "build/common/dbase.h"
#include "build/common/kit.h"
#include "build/common/le.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/process.h"

namespace {

constexpr int kMaxDbfFields = 512;
constexpr size_t kBufSize = 60100;   // each of the three buffers
constexpr size_t kLoadSize = 60000;  // whole records per table read, output per flush
constexpr long kMemoBlock = 512;        // dBASE III; dBASE IV names its own in the memo header
constexpr uint8_t kDbase4Memo = 0x8B;   // the version byte of a dBASE IV table with memos
constexpr int kAttr = 0x17;
constexpr int kColumn = 10;
constexpr int kReportRow = 10;  // below the record counter
const char kEORmark[] = "{EOR}\r\n\r\n";

const char kBanner[] = " VJLABELR version 2.2:  Converts dBASE file to a TAGGED TEXT file.";

// The usage lines and their rows; row 3 holds the banner on every run.
const struct {
  int row;
  const char* text;
} kUsage[] = {
    {5, " COMMAND LINE FORMAT:"},
    {7, "       VJLABELR dbf_file tag_file [/0] <ENTER>"},
    {9, " where dbf_file is the path\\name of the input DBF file"},
    {10, "       tag_file is the path\\name of the output tagged text file"},
    {11, "       option: /0 to ignore null (0) numeric fields"},
};

// One field descriptor of the table header.
struct DBF {
  char Name[12];
  char Type;
  uint8_t Length;
  int8_t DecimalCount;
  size_t Offset;  // of the field in the record, after the deletion flag
};

struct Converter {
  DBF Field[kMaxDbfFields];
  int NumFields = 0;
  uint8_t VerNum = 0;
  uint32_t RecCnt = 0;
  uint16_t HdrLen = 0;
  uint16_t RecLen = 0;
  uint8_t Ldid = 0;  // header byte 29, the language driver id
  unsigned char* DbfBuf = nullptr;
  unsigned char* DbtBuf = nullptr;
  unsigned char* TagBuf = nullptr;
  size_t tagptr = 0;
  bool NoZeros = false;
  uint32_t CurrentRecord = 0;
  uint32_t BracedValues = 0;  // values whose braces were written as parentheses
  kit::To437 Recoder;         // from the table's code page
  std::string Text;           // a value's piece in code page 437
  long MemoBlock = kMemoBlock;
  std::string dbf_name, dbt_name, tag_name;
  FILE* dbf = nullptr;
  FILE* dbt = nullptr;
  FILE* tag = nullptr;
  int line = 3;
};

Converter* g_conv = nullptr;  // the error routine's view of the screen row

void Show(const std::string& text) {
  SHOWSTR(0, static_cast<int16_t>(g_conv->line), kColumn, kAttr, text.c_str());
  ++g_conv->line;
}

// Each piece of an error goes on a row of its own, without its leading line break.
void ShowErrorPiece(const std::string& piece) {
  Show(!piece.empty() && piece[0] == '\n' ? piece.substr(1) : piece);
}

[[noreturn]] void WriteError(int error_num) {
  static const struct {
    int num;
    const char* text;
  } kMessages[] = {
      {1, "\nCOMMAND LINE ERROR."},
      {2, "\nCANNOT OPEN INPUT FILE %s"},
      {3, "\nCANNOT OPEN INPUT FILE %s"},
      {4, "\nCANNOT OPEN OUTPUT FILE %s"},
      {5, "\nINPUT FILE %s IS EMPTY"},
      {6, "\nINPUT FILE %s HAS NO VALID dBASE III HEADER"},
      {7, "\nRECORD LENGTH OF INPUT FILE %s NOT 1 TO 60000"},
      {8, "\nINPUT FILE %s COUNTS %s RECORDS BUT HOLDS %s"},
      {10, "\nINSUFFICIENT RAM MEMORY AVAILABLE."},
      {20, "\nINSUFFICIENT DISK SPACE AVAILABLE."},
  };
  const char* text = "";
  for (const auto& m : kMessages)
    if (m.num == error_num) text = m.text;
  std::string arg;
  if (error_num == 2 || (error_num >= 5 && error_num <= 8)) arg = g_conv->dbf_name;
  if (error_num == 3) arg = g_conv->dbt_name;
  if (error_num == 4) arg = g_conv->tag_name;
  kit::WriteError(error_num, kit::Fill(text, {arg, std::to_string(g_conv->RecCnt),
                                              std::to_string(g_conv->CurrentRecord)}));
}

void FlushOutput(Converter& c) {
  if (c.tagptr == 0) return;
  size_t written = std::fwrite(c.TagBuf, 1, c.tagptr, c.tag);
  if (written < c.tagptr || std::fflush(c.tag) != 0) {
    std::fclose(c.tag);
    c.tag = nullptr;
    WriteError(20);
  }
  c.tagptr = 0;
}

// Every piece goes through the buffer; a piece that would reach the mark is
// preceded by a flush.
void Put(Converter& c, const void* data, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  while (n > 0) {
    size_t piece = n < kLoadSize / 2 ? n : kLoadSize / 2;
    if (c.tagptr + piece >= kLoadSize) FlushOutput(c);
    std::memcpy(c.TagBuf + c.tagptr, p, piece);
    c.tagptr += piece;
    p += piece;
    n -= piece;
  }
}
void Put(Converter& c, const std::string& s) { Put(c, s.data(), s.size()); }

void PutTag(Converter& c, const DBF& f) { Put(c, std::string("{") + f.Name + "}"); }

// A value's bytes, or a piece of them (`last` false: more follow), recoded into
// code page 437. '{' would open a tag for the packer (a memo holding "{EOR}"
// made records of its own, an unknown name stopped the build), so it is written
// as '(' and '}' as ')', as the package-list converter does. Returns true when a
// brace was changed.
bool PutValue(Converter& c, const unsigned char* from, size_t from_len, bool last = true) {
  static constexpr struct {
    unsigned char brace, written;
  } kBraces[] = {{'{', '('}, {'}', ')'}};
  const unsigned char* v = from;
  size_t n = from_len;
  if (!c.Recoder.Passes()) {
    c.Text.clear();
    c.Recoder.Convert(from, from_len, c.Text);
    if (last) c.Recoder.Finish(c.Text);
    v = reinterpret_cast<const unsigned char*>(c.Text.data());
    n = c.Text.size();
  }
  bool changed = false;
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    for (const auto& b : kBraces) {
      if (v[i] != b.brace) continue;
      Put(c, v + start, i - start);
      Put(c, &b.written, 1);
      start = i + 1;
      changed = true;
    }
  }
  Put(c, v + start, n - start);
  return changed;
}

// Reads the header and the descriptors and places the table file at the
// header length. A header the converter cannot use (an empty file, a text file
// given as a table, records of 0 bytes or longer than a load) gives the number
// of its message; 0 when it is sound.
int ReadDbHdr(Converter& c) {
  const int64_t file_len = plat::file_size(c.dbf);
  if (file_len == 0) return 5;
  unsigned char hdr[32] = {};
  if (std::fread(hdr, 1, sizeof hdr, c.dbf) != sizeof hdr) return 6;
  c.VerNum = hdr[0];
  c.RecCnt = kit::getu32(hdr + 4);
  c.HdrLen = kit::getu16(hdr + 8);
  c.RecLen = kit::getu16(hdr + 10);
  c.Ldid = hdr[29];
  if (c.HdrLen < 33 || c.HdrLen > file_len) return 6;
  if (c.RecLen == 0 || c.RecLen > kLoadSize) return 7;
  const int n = (c.HdrLen - 33) / 32;
  size_t offset = 1;
  c.NumFields = 0;
  for (int i = 0; i < n; ++i) {
    unsigned char d[32] = {};
    if (std::fread(d, 1, sizeof d, c.dbf) != sizeof d) return 6;
    offset += d[16];
    // The field table holds 512 descriptors; a header that announces more keeps the first 512.
    if (c.NumFields == kMaxDbfFields) continue;
    DBF& f = c.Field[c.NumFields++];
    std::memset(f.Name, 0, sizeof f.Name);
    for (int k = 0; k < 11 && d[k]; ++k) f.Name[k] = static_cast<char>(d[k]);
    f.Type = static_cast<char>(d[11]);
    f.Length = d[16];
    f.DecimalCount = static_cast<int8_t>(d[17]);
    f.Offset = offset - f.Length;
  }
  // dBASE ends the descriptors with 0Dh, and a record is its deletion flag and
  // its fields: a file that shows neither is no table (most often text).
  if (std::fgetc(c.dbf) != 0x0D || offset != c.RecLen) return 6;
  std::fseek(c.dbf, c.HdrLen, SEEK_SET);
  return 0;
}

// A dBASE IV memo block begins FF FF 08 00 and the memo's length (32-bit,
// these 8 bytes counted); the text follows and ends by that length alone. Gives
// true when the block has that form and its text went out.
bool Dbase4MemoOut(Converter& c, bool& changed) {
  unsigned char head[8];
  if (std::fread(head, 1, sizeof head, c.dbt) != sizeof head) return false;
  static const unsigned char kMark[] = {0xFF, 0xFF, 0x08, 0x00};
  if (std::memcmp(head, kMark, sizeof kMark) != 0) return false;
  const uint32_t length = kit::getu32(head + 4);
  uint64_t left = length > sizeof head ? length - sizeof head : 0;
  do {
    const size_t want = left < kLoadSize ? static_cast<size_t>(left) : kLoadSize;
    const size_t got = std::fread(c.DbtBuf, 1, want, c.dbt);
    left = got < want ? 0 : left - got;
    changed = PutValue(c, c.DbtBuf, got, left == 0) || changed;
  } while (left > 0);
  return true;
}

// The memo text of block `block`: by its length in a dBASE IV memo file, else up
// to its first 1Ah or the end of the file.
void MemoOut(Converter& c, const DBF& f, long block) {
  PutTag(c, f);
  const long at = block * c.MemoBlock;
  if (std::fseek(c.dbt, at, SEEK_SET) != 0) return;
  bool changed = false;
  if (c.VerNum == kDbase4Memo && Dbase4MemoOut(c, changed)) {
    if (changed) ++c.BracedValues;
    return;
  }
  std::fseek(c.dbt, at, SEEK_SET);
  for (;;) {
    size_t got = std::fread(c.DbtBuf, 1, kMemoBlock, c.dbt);
    const auto* eof = static_cast<const unsigned char*>(std::memchr(c.DbtBuf, 0x1A, got));
    size_t take = eof ? static_cast<size_t>(eof - c.DbtBuf) : got;
    const bool last = eof || got < static_cast<size_t>(kMemoBlock);
    changed = PutValue(c, c.DbtBuf, take, last) || changed;
    if (last) break;
  }
  if (changed) ++c.BracedValues;
}

// The block size of a dBASE IV memo file: a 16-bit count of bytes at offset 20
// of its header (dBASE IV's SET BLOCKSIZE, 512 bytes a unit); 0 means 512.
long Dbase4BlockSize(FILE* dbt) {
  unsigned char hdr[22];
  if (std::fread(hdr, 1, sizeof hdr, dbt) != sizeof hdr) return kMemoBlock;
  const uint16_t size = kit::getu16(hdr + 20);
  return size != 0 ? size : kMemoBlock;
}

// The table's code page: the one its .cpg file names, else the one of its
// language driver id; 0 for a table that names none (or one not known here).
int TableCodePage(const Converter& c) {
  if (FILE* cpg = plat::dos_fopen(kit::CodePageFileName(c.dbf_name), "rb")) {
    char text[64];
    const size_t got = std::fread(text, 1, sizeof text, cpg);
    std::fclose(cpg);
    if (const int page = kit::CodePageOfName(std::string(text, got))) return page;
  }
  return kit::CodePageOfLdid(c.Ldid);
}

// LibreOffice writes a table in UTF-8 by default and says so nowhere (byte 29
// zero, no .cpg file). A table that names no code page is read as UTF-8 when
// its names and values hold characters of two bytes and more and not one byte
// that is no UTF-8: text in 437 or another single-byte page (an accented letter
// after a box-drawing or Greek one) all but never forms such sequences, and
// passes as it stands. Leaves the table file at the header length.
bool TextIsUtf8(Converter& c) {
  kit::To437 probe(kit::kCodePageUtf8);
  std::string scratch;
  auto look = [&](const unsigned char* p, size_t n) {
    probe.Convert(p, n, scratch);
    probe.Finish(scratch);
    scratch.clear();
    return probe.Malformed() == 0;
  };
  bool clean = true;
  for (int i = 0; i < c.NumFields && clean; ++i)
    clean = look(reinterpret_cast<const unsigned char*>(c.Field[i].Name), std::strlen(c.Field[i].Name));
  const size_t per_load = kLoadSize / c.RecLen;
  for (uint32_t left = c.RecCnt; clean && left > 0;) {
    const size_t got = std::fread(c.DbfBuf, 1, per_load * c.RecLen, c.dbf) / c.RecLen;
    const size_t take = got < left ? got : left;
    for (size_t r = 0; r < take && clean; ++r) {
      const unsigned char* rec = c.DbfBuf + r * c.RecLen;
      for (int i = 0; i < c.NumFields && clean; ++i) {
        const DBF& f = c.Field[i];
        if (f.Type == 'M' || f.Offset >= c.RecLen) continue;
        clean = look(rec + f.Offset, f.Offset + f.Length > c.RecLen ? c.RecLen - f.Offset : f.Length);
      }
    }
    left -= static_cast<uint32_t>(take);
    if (got < per_load) break;
  }
  std::fseek(c.dbf, c.HdrLen, SEEK_SET);
  return clean && probe.Wide() > 0;
}

// Field names are text of the table too: a script written in 437 names them so.
void RecodeNames(Converter& c) {
  for (int i = 0; i < c.NumFields; ++i) {
    DBF& f = c.Field[i];
    std::string name;
    c.Recoder.Convert(reinterpret_cast<const unsigned char*>(f.Name), std::strlen(f.Name), name);
    c.Recoder.Finish(name);
    std::memset(f.Name, 0, sizeof f.Name);
    std::memcpy(f.Name, name.data(), name.size() < sizeof f.Name ? name.size() : sizeof f.Name - 1);
  }
}

bool AllOf(const unsigned char* p, size_t n, const char* set) {
  for (size_t i = 0; i < n; ++i)
    if (!std::strchr(set, p[i]) || p[i] == 0) return false;
  return true;
}

void ConvertField(Converter& c, const DBF& f, const unsigned char* v, size_t len) {
  if (f.Type == 'M') {
    size_t i = 0, end = len < 10 ? len : 10;
    while (i < end && v[i] == ' ') ++i;
    // Read as a decimal number: a sign may lead. No memo lies before block 1, so
    // a negative number gives nothing, like 0.
    bool negative = false;
    if (i < end && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    long block = 0;
    for (; i < end && v[i] >= '0' && v[i] <= '9'; ++i) block = block * 10 + (v[i] - '0');
    if (negative) block = 0;
    if (block != 0 && c.dbt) MemoOut(c, f, block);
    return;
  }
  size_t last = len;
  while (last > 0 && v[last - 1] == ' ') --last;
  if (last == 0) return;  // all blank
  if (f.Type == 'N') {
    if (c.NoZeros && AllOf(v, len, " 0.")) return;
    // GDAL writes an empty number as a row of '*'.
    if (AllOf(v, len, " *")) return;
    unsigned char end = v[last - 1];
    if (end < 0x2A || end > 0x3F) return;
    PutTag(c, f);
    // leading blanks kept: the value stays right-aligned
    if (PutValue(c, v, last)) ++c.BracedValues;
  } else {
    // and an empty date as eight zeros
    if (f.Type == 'D' && len == 8 && std::memcmp(v, "00000000", 8) == 0) return;
    size_t first = 0;
    while (v[first] == ' ') ++first;
    PutTag(c, f);
    if (PutValue(c, v + first, last - first)) ++c.BracedValues;
  }
  Put(c, "\r\n", 2);
}

void ConvertRecord(Converter& c, const unsigned char* rec) {
  if (rec[0] != ' ') return;  // marked deleted
  for (int i = 0; i < c.NumFields; ++i) {
    const DBF& f = c.Field[i];
    // A descriptor that runs past the record length gives only the bytes the record holds.
    if (f.Offset >= c.RecLen) continue;
    size_t len = f.Length;
    if (f.Offset + len > c.RecLen) len = c.RecLen - f.Offset;
    ConvertField(c, f, rec + f.Offset, len);
  }
  Put(c, kEORmark, sizeof kEORmark - 1);
}

void ShowCount(const Converter& c) {
  plat::con_goto(8, 17);
  plat::con_write(std::to_string(c.CurrentRecord) + " ");
  plat::con_flush();
}

void Convert(Converter& c) {
  // A record of 0 bytes, or one longer than a load, cannot be read in whole loads;
  // such a table converts to nothing.
  const size_t RecsInMem = c.RecLen > 0 && c.RecLen <= kLoadSize ? kLoadSize / c.RecLen : 0;
  if (RecsInMem == 0) return;
  uint32_t left = c.RecCnt;
  while (left > 0) {
    const size_t want = RecsInMem * c.RecLen;
    const size_t got = std::fread(c.DbfBuf, 1, want, c.dbf);
    // The whole records the read brought in, never more than the header counts;
    // a table cut short ends with the last whole record it holds.
    size_t take = got / c.RecLen;
    if (take > left) take = left;
    for (size_t r = 0; r < take; ++r) {
      ++c.CurrentRecord;
      if (c.CurrentRecord % 10 == 0) ShowCount(c);
      ConvertRecord(c, c.DbfBuf + r * c.RecLen);
    }
    left -= static_cast<uint32_t>(take);
    if (got < want) break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  static Converter conv;
  conv = Converter{};   // a fresh state also when main runs again in one process (the fuzz target)
  Converter& c = conv;
  g_conv = &c;
  kit::KitProgram prog;
  prog.name = "VJLABELR";
  prog.first_line = "ERROR IN VJLABELR.EXE:  ";
  prog.exit_code = 255;
  prog.show = ShowErrorPiece;
  kit::SetKitProgram(prog);

  W_CLEAR(0, 0, 0, 24, 79, kAttr);
  Show(kBanner);
  c.line = 5;
  const int nargs = argc - 1;
  if (nargs == 0 || (nargs == 1 && argv[1][0] == '?')) {
    for (const auto& u : kUsage) SHOWSTR(0, static_cast<int16_t>(u.row), kColumn, kAttr, u.text);
    plat::exit_process(0);
  }
  if (nargs == 1 || nargs >= 4) WriteError(1);

  c.dbf_name = argv[1];
  c.dbf = plat::dos_fopen(c.dbf_name, "rb");
  if (!c.dbf) WriteError(2);
  c.DbfBuf = static_cast<unsigned char*>(std::malloc(kBufSize));
  c.DbtBuf = static_cast<unsigned char*>(std::malloc(kBufSize));
  c.TagBuf = static_cast<unsigned char*>(std::malloc(kBufSize));
  if (!c.DbfBuf || !c.DbtBuf || !c.TagBuf) WriteError(10);

  if (const int fault = ReadDbHdr(c)) WriteError(fault);
  Show(kit::Fill("Processing dBase data input file %s", {c.dbf_name}));
  if (c.VerNum >= 0x83) {
    c.dbt_name = kit::MemoFileName(c.dbf_name);
    c.dbt = plat::dos_fopen(c.dbt_name, "rb");
    if (!c.dbt) WriteError(3);
    if (c.VerNum == kDbase4Memo) c.MemoBlock = Dbase4BlockSize(c.dbt);
    Show(kit::Fill("Processing dBase memo input file %s", {c.dbt_name}));
  }
  int page = TableCodePage(c);
  if (page == 0 && TextIsUtf8(c)) page = kit::kCodePageUtf8;
  c.Recoder = kit::To437(page);
  RecodeNames(c);
  c.tag_name = argv[2];
  c.tag = plat::dos_fopen(c.tag_name, "wb");
  if (!c.tag) WriteError(4);
  Show(kit::Fill("Generating output file %s", {c.tag_name}));

  c.NoZeros = nargs == 3 && argv[3][0] == '/' && argv[3][1] == '0';
  SHOWSTR(0, 8, kColumn, kAttr, "RECORD ");
  Convert(c);
  ShowCount(c);
  FlushOutput(c);
  c.line = kReportRow;
  Show(kit::Fill("Values with braces written as ( and ): %s", {std::to_string(c.BracedValues)}));
  Show(kit::Fill("Characters not in code page 437 written as ?: %s", {std::to_string(c.Recoder.Missing())}));
  if (c.CurrentRecord < c.RecCnt) {
    std::fclose(c.tag);
    c.tag = nullptr;
    WriteError(8);
  }

  std::fclose(c.tag);
  if (c.dbt) std::fclose(c.dbt);
  std::fclose(c.dbf);
  std::free(c.DbfBuf);
  std::free(c.DbtBuf);
  std::free(c.TagBuf);
  plat::exit_process(0);
}
