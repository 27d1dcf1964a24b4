// KXL_OUT writers: WriteData and the five output formats (ASCII with a name column,
// fixed columns, delimited, dBASE III table with its memo file, graphics symbols),
// byte for byte; the walk over the hit list and the progress strip. Every file is
// written so that the usual readers of its format take back each value whole.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "build/common/dbase.h"
#include "build/common/le.h"
#include "build/common/terms.h"
#include "platform/dosfs.h"
#include "search/kxl_out.h"
#include "search/kxl_show.h"
#include "search/kxlocate.h"

long CurrentRecord = 0;

namespace {

constexpr int kWrapWidth = 60;       // values longer than this are broken or split
constexpr int kWrapBack = 30;        // a break is looked for at most this far back (31 places)
constexpr int kNameCol = 12;         // ASCII name column
constexpr int kMemoWidth = 10;       // dBASE memo column: the block number
constexpr int kMemoBlock = 512;
constexpr int kMemoLine = 60;        // long character memos get a line break near here
constexpr int kHitBlockBytes = kOutHitsPerBlock * kit::kHitEntrySize;
const char kAsciiSep[] = "\r\n            ";   // CR LF and the name column's indent

struct Entry {
  int num;
  const unsigned char* d;
  int len;
};

// A record's entries as stored, each clipped to the bytes the record really has,
// so a short read or a damaged header never reaches past the buffer.
struct ParsedRec {
  std::vector<Entry> entries;
  int data_start = 0;
  int length = 0;
};

ParsedRec ParseRecord(unsigned char* rec, int reclen) {
  ParsedRec pr;
  pr.length = reclen;
  if (reclen < 2) return pr;
  int n = kit::get16(rec);
  if (n < 0) n = 0;
  if (2 + 4 * n > reclen) n = (reclen - 2) / 4;
  int p = 2 + 4 * n;
  pr.data_start = p;
  for (int i = 0; i < n; ++i) {
    int num = kit::get16(rec + 2 + 4 * i);
    int len = kit::get16(rec + 4 + 4 * i);
    if (len < 0) len = 0;
    if (len > reclen - p) len = reclen - p;
    pr.entries.push_back({num, rec + p, len});
    p += len;
  }
  return pr;
}

// Length of a record held in memory, from its own header, but never past the end
// of the display buffer that holds it: a damaged header once sent the walk and the
// highlight mending far beyond the cache.
int GivenLength(const unsigned char* rec) {
  const long room = CachedRoom(rec);
  if (room < 2) return static_cast<int>(room > 0 ? room : 0);
  int n = kit::get16(rec);
  if (n < 0) n = 0;
  if (2 + 4L * n > room) n = static_cast<int>((room - 2) / 4);
  long len = 2 + 4L * n;
  for (int i = 0; i < n; ++i) {
    int l = kit::get16(rec + 4 + 4 * i);
    if (l > 0) len += l;
  }
  return static_cast<int>(len < room ? len : room);
}

bool Chosen(int f) { return f >= 0 && f < NumFields && Fields[f].Selected[1] == kOutTagged; }

// How a field is laid out in fixed and dBASE output. Fixed output gives every
// field its configured Length, memos and long text included, with the value on
// one line. In dBASE an L field of one column is a logical column; a wider one
// counts as C, and a C or L field over 255 columns is a long character field (B)
// that dBASE keeps as a memo. A dBASE column holds at most 255 bytes (its
// descriptor has one width byte), so a line field (c) or a number field (N, n)
// over 255 columns goes to the memo file as M does; as a column it would leave
// descriptors that disagree with the records.
char ColumnKind(const FieldData& fd, bool dbase) {
  if (!dbase) return fd.Type == 'L' || fd.Type == 'M' ? 'C' : fd.Type;
  if (fd.Type == 'L' && fd.Length == 1) return 'L';
  char t = fd.Type == 'L' ? 'C' : fd.Type;
  if (t == 'C' && fd.Length > 255) t = 'B';
  if ((t == 'c' || t == 'N' || t == 'n') && fd.Length > 255) t = 'M';
  return t;
}

constexpr int kDateWidth = 8;   // YYYYMMDD, the only width a dBASE date column has

int ColumnWidth(const FieldData& fd, bool dbase) {
  char k = ColumnKind(fd, dbase);
  if (dbase && (k == 'B' || k == 'M')) return kMemoWidth;
  if (dbase && k == 'D') return kDateWidth;
  return fd.Length > 0 ? fd.Length : 0;
}

// Where a value's bytes go. A record's data holds NUL between the lines of c and M
// values, FFh as the paragraph mark of wrapped text, and may hold any control
// byte of its own (a TAB, a lone CR); each is written as itself unless it would
// break the file around it: NUL (cut short by C readers), CR, LF and Ctrl-Z (end
// a line or a text file) in the text formats, NUL in a dBASE column, Ctrl-Z (the
// end mark) in a memo. Such a byte becomes a blank, and so does the paragraph
// mark, which is no character of code page 437 and joined two words; where the
// format keeps lines (ASCII, memo) NULs and paragraph marks are its line breaks
// and become them before this table.
enum Sink { kText, kColumn, kMemoText };
constexpr unsigned char kParagraph = 0xFF;
constexpr struct {
  unsigned char byte;
  bool blank[3];   // kText, kColumn, kMemoText
} kBlanked[] = {
    {0x00, {true, true, true}},
    {0x0A, {true, false, false}},
    {0x0D, {true, false, false}},
    {0x1A, {true, false, true}},
    {kParagraph, {true, true, true}},
};

char OutByte(unsigned char b, Sink sink) {
  for (const auto& x : kBlanked)
    if (x.byte == b && x.blank[sink]) return ' ';
  return static_cast<char>(b);
}

void Put(std::string& out, const unsigned char* d, int len, Sink sink = kText) {
  for (int i = 0; i < len; ++i) out += OutByte(d[i], sink);
}

// A long value broken at a blank within the last 31 places of every 60.
void PutWrapped(std::string& out, const unsigned char* d, int len, const char* sep) {
  int cur = 0;
  while (cur + kWrapWidth < len) {
    int end = cur + kWrapBack;
    for (int q = cur + kWrapWidth; q >= cur + kWrapBack; --q) {
      if (d[q] == ' ') {
        end = q;
        break;
      }
    }
    Put(out, d + cur, end - cur + 1);
    out += sep;
    cur = end + 1;
  }
  Put(out, d + cur, len - cur);
}

// A memo or line field: each NUL between its lines becomes the separator.
void PutLines(std::string& out, const unsigned char* d, int len, const char* sep) {
  int start = 0;
  for (int i = 0; i < len; ++i) {
    if (d[i] == 0) {
      Put(out, d + start, i - start);
      out += sep;
      start = i + 1;
    }
  }
  Put(out, d + start, len - start);
}

// A value of 60 bytes or less stands on one line, its line breaks as blanks.
void PutValue(std::string& out, const FieldData& fd, const unsigned char* d, int len, const char* sep) {
  if (len <= kWrapWidth)
    Put(out, d, len);
  else if (fd.Type == 'M' || fd.Type == 'c')
    PutLines(out, d, len, sep);
  else
    PutWrapped(out, d, len, sep);
}

// An ASCII value: each paragraph of wrapped text on lines of its own, laid out as
// a value by itself.
void PutAsciiValue(std::string& out, const FieldData& fd, const Entry& e) {
  int start = 0;
  for (int i = 0; i <= e.len; ++i) {
    if (i < e.len && e.d[i] != kParagraph) continue;
    if (start > 0) out += kAsciiSep;
    PutValue(out, fd, e.d + start, i - start, kAsciiSep);
    start = i + 1;
  }
}

void PutName(std::string& out, const FieldData& fd, int width) {
  int i = 0;
  for (; i < width && fd.Name[i] != '\0'; ++i) out += fd.Name[i];
  for (; i < width; ++i) out += ' ';
}

// The entries a record holds of one field, anywhere in it, in record order: a
// field given more than once (a description kept a paragraph an entry) is
// written with all of them.
std::vector<const Entry*> EntriesOf(const ParsedRec& pr, int f) {
  std::vector<const Entry*> v;
  for (const Entry& x : pr.entries)
    if (x.num == f) v.push_back(&x);
  return v;
}

// A field's entries as one value, joined by `join` (a blank where the value
// stands on one line, NUL, the memo's line break, in a memo).
std::string Joined(const std::vector<const Entry*>& entries, char join) {
  std::string v;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) v += join;
    v.append(reinterpret_cast<const char*>(entries[i]->d), static_cast<size_t>(entries[i]->len));
  }
  return v;
}

// The selected fields of the table in order, each with its entries.
template <typename Fn>
void WalkFields(const ParsedRec& pr, Fn each_selected) {
  for (int f = 0; f < NumFields; ++f)
    if (Chosen(f)) each_selected(f, EntriesOf(pr, f));
}

void WriteAscii(std::string& out, const ParsedRec& pr) {
  if (!KeepNulls) {
    for (const Entry& e : pr.entries) {
      if (!Chosen(e.num)) continue;
      PutName(out, Fields[e.num], kNameCol);
      PutAsciiValue(out, Fields[e.num], e);
      out += "\r\n";
    }
    return;
  }
  WalkFields(pr, [&](int f, const std::vector<const Entry*>& es) {
    PutName(out, Fields[f], kNameCol);
    for (size_t i = 0; i < es.size(); ++i) {
      if (i > 0) out += kAsciiSep;
      PutAsciiValue(out, Fields[f], *es[i]);
    }
    out += "\r\n";
  });
}

// A delimited item as CSV readers take it back: enclosed in DelimChar, with every
// DelimChar inside doubled. Numbers (always false) are enclosed only when they hold
// the comma or the delimiter, which would otherwise split or end the item. With
// /D= and no character nothing is enclosed unless it must be, and then in the
// double quote, rather than putting NUL bytes into a text file.
void PutItem(std::string& out, const std::string& v, bool always) {
  const char q = DelimChar != 0 ? static_cast<char>(DelimChar) : '"';
  const bool must = v.find(',') != std::string::npos || v.find(q) != std::string::npos;
  if (!must && !(always && DelimChar != 0)) {
    out += v;
    return;
  }
  out += q;
  for (char c : v) {
    out += c;
    if (c == q) out += q;
  }
  out += q;
}

// Mended fault: a delimited record is one line, so the 60-column breaks of the
// text formats only put blanks into its values (two at a break between words,
// one inside a word where none was in reach: an e-mail address came back as
// "pkg-g nome-maintainers@..."). Every value is written whole, the entries of a
// repeated field joined by a blank; the NULs between the lines of c and M values
// become one blank each.
void WriteDelimited(std::string& out, const ParsedRec& pr) {
  bool first = true;
  WalkFields(pr, [&](int f, const std::vector<const Entry*>& es) {
    if (!first) out += ',';
    first = false;
    const std::string joined = Joined(es, ' ');
    std::string v;
    Put(v, reinterpret_cast<const unsigned char*>(joined.data()), static_cast<int>(joined.size()));
    PutItem(out, v, Fields[f].Type != 'N');
  });
}

void WriteDelimitedHeader(std::string& out) {
  bool first = true;
  for (int f = 0; f < NumFields; ++f) {
    if (!Chosen(f)) continue;
    if (!first) out += ',';
    first = false;
    std::string name;
    for (int i = 0; i < 14 && Fields[f].Name[i] != '\0' && Fields[f].Name[i] != ' '; ++i)
      name += Fields[f].Name[i];
    PutItem(out, name, true);
  }
  out += "\r\n";
}

struct MemoFile {
  FILE* f = nullptr;
  long block_num = 1;
  bool failed = false;   // a write of the memo file fell short
};

// One memo value at the next free block; returns its block number. A long
// character value gets CR LF at its last blank each time 60 characters have been
// copied since the last break; NUL bytes between memo lines and paragraph marks
// become CR LF, and the count starts again after them.
long WriteMemo(MemoFile& mf, const FieldData& fd, const unsigned char* d, int len) {
  long at = mf.block_num;
  std::string m;
  bool breaks = ColumnKind(fd, true) == 'B';
  int count = 0;
  size_t line_start = 0;
  for (int i = 0; i < len; ++i) {
    unsigned char b = d[i];
    if (b == 0 || b == kParagraph) {
      m += "\r\n";
      line_start = m.size();
      count = 0;
      continue;
    }
    m += OutByte(b, kMemoText);
    if (!breaks || ++count < kMemoLine) continue;
    size_t q = m.size();
    while (q > line_start && m[q - 1] != ' ') --q;
    if (q > line_start) {
      m[q - 1] = '\r';
      m.insert(q, 1, '\n');
      line_start = q + 1;
    }
    count = 0;
  }
  m += "\x1a\x1a";   // dBASE III ends a memo with two; readers look for the pair
  size_t blocks = m.size() / kMemoBlock + 1;
  m.resize(blocks * kMemoBlock, '\0');
  if (mf.f == nullptr || std::fseek(mf.f, static_cast<long>(kMemoBlock) * at, SEEK_SET) != 0 ||
      std::fwrite(m.data(), 1, m.size(), mf.f) != m.size())
    mf.failed = true;
  mf.block_num += static_cast<long>(blocks);
  return at;
}

bool IsMemoColumn(const FieldData& fd) {
  char k = ColumnKind(fd, true);
  return k == 'M' || k == 'B';
}

// The descriptor's type letter: only those dBASE III defines, or readers refuse the
// whole table. Line fields, word-indexed numbers (several numbers in one value)
// and logical fields wider than one column are character columns.
constexpr struct {
  char type;
  char letter;
} kDbaseLetter[] = {{'C', 'C'}, {'c', 'C'}, {'L', 'C'}, {'n', 'C'}, {'N', 'N'}, {'D', 'D'}, {'M', 'M'}};

char DbaseLetter(const FieldData& fd) {
  if (IsMemoColumn(fd)) return 'M';
  if (ColumnKind(fd, true) == 'L') return 'L';
  for (const auto& x : kDbaseLetter)
    if (x.type == fd.Type) return x.letter;
  return 'C';
}

// What a dBASE N column can hold: a sign, digits and at most one decimal point,
// trailing blanks allowed. Readers refuse the table or read another number for
// anything else ("1,234" comes back as 1.234 or not at all).
bool DbaseNumber(const unsigned char* d, int len) {
  while (len > 0 && d[len - 1] == ' ') --len;
  int i = 0, digits = 0, points = 0;
  if (i < len && (d[i] == '-' || d[i] == '+')) ++i;
  for (; i < len; ++i) {
    if (d[i] >= '0' && d[i] <= '9') ++digits;
    else if (d[i] == '.' && points++ == 0) continue;
    else return false;
  }
  return digits > 0 || len == 0;
}

// A number right-aligned in its column, without the blanks that lead it. One that
// does not fit shows the column full of '*', as dBASE shows an overflow: cut, it
// would be another number. So does a value of a dBASE N column that is no dBASE
// number (an n field is a character column and holds several numbers).
void PlaceNumber(std::string& line, size_t at, int width, const unsigned char* d, int len, Sink sink,
                 bool dbase_number) {
  while (len > 0 && *d == ' ') {
    ++d;
    --len;
  }
  if (len > width || (dbase_number && !DbaseNumber(d, len))) {
    line.replace(at, static_cast<size_t>(width), static_cast<size_t>(width), '*');
    return;
  }
  for (int i = 0; i < len; ++i) line[at + static_cast<size_t>(width - len + i)] = OutByte(d[i], sink);
}

// A stored date as its column shows it: eight digits YYYYMMDD (blanks around
// them allowed), cut to a narrower fixed column; anything else leaves it blank,
// which every reader takes as no date rather than as a wrong one.
void PlaceDate(std::string& line, size_t at, int width, const unsigned char* d, int len) {
  while (len > 0 && d[0] == ' ') {
    ++d;
    --len;
  }
  while (len > 0 && d[len - 1] == ' ') --len;
  if (len != kDateWidth) return;
  for (int i = 0; i < len; ++i)
    if (d[i] < '0' || d[i] > '9') return;
  for (int i = 0; i < len && i < width; ++i) line[at + static_cast<size_t>(i)] = static_cast<char>(d[i]);
}

// A logical column holds T, F or ? as stored; any other value (Yes, a repeated
// entry) is unknown, '?', rather than a letter readers refuse.
char LogicalLetter(const unsigned char* d, int len) {
  return len == 1 && (d[0] == 'T' || d[0] == 'F' || d[0] == '?') ? static_cast<char>(d[0]) : '?';
}

// Fixed (dbase false) and dBASE records: one line of columns in table order. A
// value longer than its column is cut to it, so that every column and the next
// record's deletion flag stay where the header puts them.
void WriteColumns(std::string& out, const ParsedRec& pr, bool dbase, MemoFile* mf) {
  size_t width = dbase ? 1 : 0;
  for (int f = 0; f < NumFields; ++f)
    if (Chosen(f)) width += static_cast<size_t>(ColumnWidth(Fields[f], dbase));
  std::string line(width, ' ');
  const Sink sink = dbase ? kColumn : kText;
  size_t pos = dbase ? 1 : 0;
  for (int f = 0; f < NumFields; ++f) {
    if (!Chosen(f)) continue;
    const FieldData& fd = Fields[f];
    const int cols = ColumnWidth(fd, dbase);
    const char kind = ColumnKind(fd, dbase);
    const std::vector<const Entry*> es = EntriesOf(pr, f);
    if (!es.empty()) {
      const bool memo = dbase && (kind == 'B' || kind == 'M');
      const std::string joined = Joined(es, memo ? '\0' : ' ');
      const unsigned char* d = reinterpret_cast<const unsigned char*>(joined.data());
      const int len = static_cast<int>(joined.size());
      switch (kind) {
        case 'N':
        case 'n':
          PlaceNumber(line, pos, cols, d, len, sink, dbase && DbaseLetter(fd) == 'N');
          break;
        case 'C':
        case 'c':
          for (int i = 0; i < len && i < cols; ++i) line[pos + static_cast<size_t>(i)] = OutByte(d[i], sink);
          break;
        case 'D':
          PlaceDate(line, pos, cols, d, len);
          break;
        case 'L':
          line[pos] = LogicalLetter(d, len);
          break;
        case 'B':
        case 'M':
          if (mf != nullptr && len > 0 && !(len == 1 && d[0] == ' ')) {
            char num[24];
            std::snprintf(num, sizeof num, "%10ld", WriteMemo(*mf, fd, d, len));
            line.replace(pos, kMemoWidth, num, kMemoWidth);
          }
          break;
        default:
          break;
      }
    }
    pos += static_cast<size_t>(cols);
  }
  out += line;
}

constexpr int kCodePageByte = 29;    // the language driver byte
constexpr unsigned char kCodePage437 = 0x01;
constexpr size_t kDbaseNameMax = 10;   // dBASE III: ten characters, NUL-ended in 11 bytes

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The column names of the chosen fields, in table order, as dBASE III writes them:
// the name cut to ten characters, a blank inside it as '_'. Readers compare names
// without regard to case and take a second column of one name for the first (or
// refuse the table), so a cut name that an earlier column already has gets a
// number in its last places instead, one that no other column's name is.
std::vector<std::string> DbaseNames() {
  std::vector<std::string> base;
  for (int f = 0; f < NumFields; ++f) {
    if (!Chosen(f)) continue;
    const char* name = Fields[f].Name;
    std::string n(name, std::find(name, name + sizeof Fields[f].Name, '\0'));
    while (!n.empty() && n.back() == ' ') n.pop_back();
    if (n.size() > kDbaseNameMax) n.resize(kDbaseNameMax);
    for (char& c : n)
      if (c == ' ') c = '_';
    base.push_back(n);
  }
  auto taken = [&](const std::string& n, size_t own) {
    for (size_t k = 0; k < base.size(); ++k)
      if (k != own && SameName(base[k], n)) return true;
    return false;
  };
  std::vector<std::string> names;
  for (size_t i = 0; i < base.size(); ++i) {
    bool clash = false;
    for (const std::string& earlier : names) clash = clash || SameName(earlier, base[i]);
    std::string n = base[i];
    for (int k = 1; clash; ++k) {
      const std::string num = std::to_string(k);
      const std::string stem = base[i].substr(0, std::min(base[i].size(), kDbaseNameMax - num.size()));
      n = stem + num;
      clash = taken(n, i);
      for (const std::string& earlier : names) clash = clash || SameName(earlier, n);
    }
    names.push_back(n);
  }
  return names;
}

void WriteDbaseHeader(std::string& out, long recs) {
  int nflds = 0;
  int reclen = 1;
  bool memo = false;
  for (int f = 0; f < NumFields; ++f) {
    if (!Chosen(f)) continue;
    ++nflds;
    reclen += ColumnWidth(Fields[f], true);
    memo = memo || IsMemoColumn(Fields[f]);
  }
  int16_t attrib = 0;
  uint16_t ftime = 0, fdate = 0;
  int32_t fsize = 0;
  F_GETDAT(DbName[4], &attrib, &ftime, &fdate, &fsize);
  std::vector<unsigned char> h(static_cast<size_t>(32 * nflds + 33), 0);
  h[0] = memo ? 0x83 : 0x03;
  h[1] = static_cast<unsigned char>(((fdate >> 9) & 0x7F) + 80);
  h[2] = static_cast<unsigned char>((fdate >> 5) & 0x0F);
  h[3] = static_cast<unsigned char>(fdate & 0x1F);
  kit::put32(&h[4], static_cast<int32_t>(recs));
  kit::putu16(&h[8], static_cast<uint16_t>(32 * nflds + 33));
  kit::putu16(&h[10], static_cast<uint16_t>(reclen));
  // The text is code page 437 as the data holds it; without the mark readers guess another.
  h[kCodePageByte] = kCodePage437;
  const std::vector<std::string> names = DbaseNames();
  unsigned char* d = &h[32];
  size_t k = 0;
  for (int f = 0; f < NumFields; ++f) {
    if (!Chosen(f)) continue;
    const FieldData& fd = Fields[f];
    std::memcpy(d, names[k].data(), names[k].size());   // the rest of the 11 bytes stays NUL
    ++k;
    const char letter = DbaseLetter(fd);
    d[11] = static_cast<unsigned char>(letter);
    d[16] = static_cast<unsigned char>(ColumnWidth(fd, true) & 0xFF);
    d[17] = static_cast<unsigned char>(letter == 'N' ? fd.DecPlc : 0);
    d += 32;
  }
  h.back() = 0x0D;
  out.append(reinterpret_cast<const char*>(h.data()), h.size());
}

void WriteGraphicsHeader(std::string& out) {
  char buf[256];
  int c = ColorCode;
  std::snprintf(buf, sizeof buf, "TYPE = RECTANGLE+TEXT\r\nPIXEL_RANGE = 10.0 0.0 km\r\n");
  out += buf;
  std::snprintf(buf, sizeof buf, "COLORS = 1\r\n  %x \r\nTEXT_COLOR = %x\r\n", c, c);
  out += buf;
  std::snprintf(buf, sizeof buf, "TEXT_SIZE  = 2\r\nSYMBOL_ROWS = 3 HOT_SPOT 2\r\n");
  out += buf;
  std::snprintf(buf, sizeof buf, "SYMBOL_COLS = 3 HOT_SPOT 2\r\n");
  out += buf;
  std::snprintf(buf, sizeof buf, "BEGIN_SYMBOL\r\n* %x *\r\n%x %x %x\r\n* %x *\r\nEND\r\n", c, c, c,
                c, c);
  out += buf;
}

// A coordinate text: a decimal number, or with LLConv 4 and up a whole number
// DDDMMSS. False when the text does not scan.
bool ScanCoordinate(const Entry& e, float& value) {
  char buf[15];
  bool dms = LLConv >= 4;
  std::memset(buf, dms ? 0 : ' ', sizeof buf);
  int n = e.len < 14 ? e.len : 14;
  std::memcpy(buf, e.d, static_cast<size_t>(n));
  buf[14] = '\0';
  if (!dms) {
    float v;
    if (std::sscanf(buf, "%f", &v) != 1) return false;
    value = v;
    return true;
  }
  long v;
  if (std::sscanf(buf, "%ld", &v) != 1) return false;
  int32_t w = static_cast<int32_t>(v);
  int32_t deg = w / 10000;
  int32_t min = (w - 10000 * deg) / 100;
  int32_t sec = w - 10000 * deg - 100 * min;
  value = static_cast<float>(deg + min / 60.0 + sec / 3600.0);
  return true;
}

// Mended fault: the coordinates once carried over from the record before, so a
// record without them was drawn on its neighbour's place. A record gets its
// symbol only where it gives both itself (of several entries the last that scans
// counts).
void WriteGraphics(std::string& out, const ParsedRec& pr) {
  float lat = 0.0f, lon = 0.0f;
  bool have_lat = false, have_lon = false;
  for (const Entry& e : pr.entries) {
    if (e.num == LatField && ScanCoordinate(e, lat)) have_lat = true;
    if (e.num == LonField && ScanCoordinate(e, lon)) have_lon = true;
  }
  if (!have_lat || !have_lon) return;
  char buf[96];
  std::snprintf(buf, sizeof buf, "_ %f %f _\r\n", static_cast<double>(static_cast<float>(LatCoeff * lat)),
                static_cast<double>(static_cast<float>(LonCoeff * lon)));
  out += buf;
}

// A record of the data file by its hit entry into the writer's own buffer, as the
// data holds it; returns the bytes read.
int ReadRecord(const kit::HitEntry& h, std::vector<unsigned char>& buf) {
  buf.assign(static_cast<size_t>(h.RecLen) + 2, 0);
  size_t got = 0;
  if (DBFile[4] != nullptr && h.RecLen > 0 && std::fseek(DBFile[4], h.VjdOffset, SEEK_SET) == 0)
    got = std::fread(buf.data(), 1, static_cast<size_t>(h.RecLen), DBFile[4]);
  return static_cast<int>(got);
}

// The record given lives in the page cache, where the full-record view marks the
// query's terms with the codes 1 to 31 and, clearing the marks, turns a control
// byte of the data (a TAB) into a letter or NUL. So it is read again from the data
// file when a cache slot names its hit. A record from elsewhere is copied with each
// code that stands for a letter replaced by it; other bytes stay as they are. The
// record given itself is never changed: the view goes on showing it.
int GivenRecord(const unsigned char* rec, std::vector<unsigned char>& buf) {
  buf.clear();
  if (rec == nullptr) return 0;
  for (int s = MinRec; s >= 0 && s <= MaxRec && s < kPageSlots; ++s) {
    const long hit = RALoRec + (s - MinRec);
    if (RecAddr[s] != rec || hit < 1 || hit > Hits) continue;
    FILE* hits = plat::dos_fopen("leftside.vjd", "rb");
    if (hits == nullptr) break;
    unsigned char entry[kit::kHitEntrySize];
    const bool have = std::fseek(hits, (hit - 1) * kit::kHitEntrySize, SEEK_SET) == 0 &&
                      std::fread(entry, 1, sizeof entry, hits) == sizeof entry;
    std::fclose(hits);
    if (!have) break;
    const int got = ReadRecord(kit::GetHitEntry(entry), buf);
    if (got > 0) return got;
    break;
  }
  const int len = GivenLength(rec);
  buf.assign(rec, rec + len);
  ParsedRec pr = ParseRecord(buf.data(), len);
  for (int b = pr.data_start; b < len; ++b)
    if (buf[b] >= 1 && buf[b] <= 31 && HiliteChar[buf[b]] != 0) buf[b] = static_cast<unsigned char>(HiliteChar[buf[b]]);
  return len;
}

std::string HostName(const std::string& host_path) { return host_path.substr(host_path.find_last_of('/') + 1); }

// The memo file's DOS name, its extension in the case of the table's as the table
// lies on disk (the dialog reuses OUT.DBF when "out.dbf" is asked for). A memo
// file of the same name in another case is removed first: opened, it would keep
// its spelling, and readers that tell cases apart would not find it.
std::string MemoFor(const std::string& table) {
  std::string dir, name, host;
  plat::split_path(table, dir, name);
  if (plat::resolve(table, host)) name = HostName(host);
  const std::string wanted = kit::MemoFileName(name);
  const std::string memo = dir + wanted;
  std::string memo_host;
  if (plat::file_exists(memo) && plat::resolve(memo, memo_host) && HostName(memo_host) != wanted)
    plat::dos_remove(memo);
  return memo;
}

bool Emit(const std::string& s) {
  return s.empty() || std::fwrite(s.data(), 1, s.size(), FP_Out) == s.size();
}

void ShowProgress(long done, long total) {
  char num[24];
  SHOWSTR(0, 22, 65, static_cast<int16_t>(Color1), " RECORD ");
  std::snprintf(num, sizeof num, "%ld", done);
  SHOWSTRI(0, 22, 73, static_cast<int16_t>(Color1), num, 7);
  SHOWSTR(0, 23, 65, static_cast<int16_t>(Color1), "     OF ");
  std::snprintf(num, sizeof num, "%ld", total);
  SHOWSTRI(0, 23, 73, static_cast<int16_t>(Color1), num, 7);
}

}  // namespace

void WriteData(unsigned char* recaddress, int out_format, long num_out) {
  if (out_format < 0 || out_format >= kOutFormats || FP_Out == nullptr) return;
  long recs_tagged = 0;
  if (num_out == 1) {
    recs_tagged = 1;
  } else if (OutRecs == 1) {
    recs_tagged = Hits;
  } else if (RecTag != nullptr) {
    for (long n = 1; n <= Hits; ++n)
      if (RecTag[n] == kOutTagged) ++recs_tagged;
  }
  OutScreenCopy progress(W_SAVE(0, 22, 65, 24, 79));
  const bool dbase = out_format == 3;
  std::string out;
  MemoFile memo;
  bool memo_found = false;
  if (dbase) {
    int64_t need = 0;
    for (int f = 0; f < NumFields; ++f)
      if (Chosen(f) && Fields[f].Length > 0) need += Fields[f].Length;
    need *= recs_tagged;
    if (need > INT32_MAX) need = INT32_MAX;
    if (!DISKFREE(-1, 0, static_cast<int32_t>(need))) {
      ShowErrorMessage(17, 0);
      W_RESTOR(0, 22, 65, 24, 79, progress.p, 0);
      return;
    }
    WriteDbaseHeader(out, recs_tagged);
    for (int f = 0; f < NumFields; ++f) memo_found = memo_found || (Chosen(f) && IsMemoColumn(Fields[f]));
    if (memo_found) {
      // A table named like its memo file (the dialog refuses one) keeps its records.
      if (!kit::HasMemoExtension(FileName)) {
        memo.f = plat::dos_fopen(MemoFor(FileName), "w+b");
        const std::vector<char> zero(kMemoBlock, 0);
        memo.failed = memo.f == nullptr || std::fwrite(zero.data(), 1, zero.size(), memo.f) != zero.size();
      }
    }
  } else if (out_format == 2 && MakeHdr == 1) {
    WriteDelimitedHeader(out);
  } else if (out_format == 4) {
    WriteGraphicsHeader(out);
  }
  // Mended fault: a full disk once ended with the success tones and a table whose
  // header counts records that never reached it. Every write of the output and its
  // memo file is checked, and the first that falls short ends the output.
  bool failed = memo.failed || !Emit(out);

  HitFile = plat::dos_fopen("leftside.vjd", "rb");
  CurrentRecord = 1;
  long rec_count = 0;
  std::vector<unsigned char> recbuf;
  bool done = recs_tagged <= 0 || failed;
  // The record given is written even when no hit list stands behind it.
  const int blocks = (num_out == 1 && NumWB < 1) ? 1 : NumWB;
  for (int block = 1; block <= blocks && !done; ++block) {
    long in_block = kOutHitsPerBlock;
    if (block == blocks) in_block = Hits - static_cast<long>(kOutHitsPerBlock) * (blocks - 1);
    if (num_out != 1) {
      size_t got = 0;
      if (HitFile != nullptr) got = std::fread(WB[0], 1, kHitBlockBytes, HitFile);
      if (static_cast<long>(got / kit::kHitEntrySize) < in_block) in_block = static_cast<long>(got / kit::kHitEntrySize);
    } else if (in_block < 1) {
      in_block = 1;
    }
    for (long i = 0; i < in_block && !done; ++i) {
      bool tagged = RecTag != nullptr && CurrentRecord <= Hits && RecTag[CurrentRecord] == kOutTagged;
      if (tagged || num_out == 1 || OutRecs == 1) {
        int reclen = 0;
        if (num_out == 1) {
          reclen = GivenRecord(recaddress, recbuf);
        } else {
          reclen = ReadRecord(kit::GetHitEntry(WB[0] + i * kit::kHitEntrySize), recbuf);
        }
        ParsedRec pr = ParseRecord(recbuf.data(), reclen);
        out.clear();
        switch (out_format) {
          case 0: WriteAscii(out, pr); break;
          case 1: WriteColumns(out, pr, false, nullptr); break;
          case 2: WriteDelimited(out, pr); break;
          case 3: WriteColumns(out, pr, true, &memo); break;
          default: WriteGraphics(out, pr); break;
        }
        if (out_format <= 2) out += "\r\n";
        if (!Emit(out) || memo.failed) {
          failed = true;
          break;
        }
        ++rec_count;
        ShowProgress(rec_count, recs_tagged);
      }
      ++CurrentRecord;
      if (rec_count == recs_tagged) done = true;
    }
    if (failed) break;
  }
  if (memo.f != nullptr) {
    unsigned char head[4];
    kit::put32(head, static_cast<int32_t>(memo.block_num));
    if (std::fseek(memo.f, 0, SEEK_SET) != 0 || std::fwrite(head, 1, 4, memo.f) != 4) failed = true;
    if (std::fclose(memo.f) != 0) failed = true;
  }
  if (HitFile != nullptr) std::fclose(HitFile);
  HitFile = nullptr;
  // The dialog closes the output; what the stream still holds must reach the file now.
  if (std::fflush(FP_Out) != 0 || std::ferror(FP_Out)) failed = true;
  if (failed) {
    ShowErrorMessage(17, 0);
  } else {
    BOOP(100, 100);
    BOOP(1000, 100);
  }
  W_RESTOR(0, 22, 65, 24, 79, progress.p, 0);
}
