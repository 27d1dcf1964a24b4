// The menu data file of KXPICK: reading it line by line into the pxmenu and optdata
// records, the checks of every line, the full-screen report of the first fault,
// and the release of the records.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KX_TOOLS/kx_tools.h"
#include "menu/kxpick.h"
#include "platform/dosfs.h"

namespace {

constexpr int kLineMax = 255;          // the line buffer holds 255 characters and the NUL
constexpr int kArgTotalLimit = 128;
constexpr int16_t kNotFound = 100;
// Not one of the file's faults: the records could not be allocated.
constexpr int16_t kNoMemory = 99;

enum class Shows { Value, LineOnly, Path, Plain };
struct ErrorText {
  int16_t code;
  Shows shows;
  const char* format;
};
// Row 4 of the report for each read error: value first, line number second.
constexpr ErrorText kErrorTexts[] = {
    {kNotFound, Shows::Path, "%s NOT FOUND -- ABORTING KXPICK.EXE"},
    {1, Shows::Value, "Improper number of arguments (%d) on line %d"},
    {10, Shows::Value, "Improper number of arguments (%d) on line %d"},
    {2, Shows::LineOnly, "Improper color attribute designation on line %d"},
    {3, Shows::Value, "Too many message lines (%d) on line %d"},
    {4, Shows::Value, "Number of menu options (%d) out of range on line %d"},
    {5, Shows::Value, "Start option (%d) out of range on line %d"},
    {11, Shows::Value, "Option number (%d) out of order in file on line %d."},
    {12, Shows::Value, "Number of input arguments (%d) too large on line %d"},
    {13, Shows::Value, "Next menu option (%d) out of range on line %d"},
    {14, Shows::LineOnly, "Arguments must total less than 128 characters on line %d"},
    {kNoMemory, Shows::Plain, "Not enough memory"},
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A copy in an allocation of exactly its length and the NUL; null when memory is out.
char* Dup(const char* text, size_t len) {
  char* p = static_cast<char*>(std::malloc(len + 1));
  if (!p) return nullptr;
  std::memcpy(p, text, len);
  p[len] = '\0';
  return p;
}

// One line of the file at a time, counted from 1; a line past the end of the file
// reads as nothing, so that its first item is missing.
class LineReader {
 public:
  explicit LineReader(FILE* f) : f_(f) {}
  // False when the file had ended (buf is then empty).
  bool next() {
    ++number_;
    std::string line;
    bool got = plat::text_getline(f_, line);
    if (line.size() > kLineMax) line.resize(kLineMax);   // the rest of a long line is dropped
    std::memcpy(buf_, line.data(), line.size());
    buf_[line.size()] = '\0';
    pos_ = 0;
    return got;
  }
  const char* text() const { return buf_; }
  int number() const { return number_; }

  // ---- Items, counted as formatted input counts them: -1 when the line held
  // nothing to read before the first item, else the items converted. ----

  // "%d" repeated: decimal numbers with optional sign, leading blanks skipped,
  // kept in 16 bits as the DOS program's int.
  int numbers(int16_t* out, int count) {
    for (int i = 0; i < count; ++i) {
      while (buf_[pos_] && IsBlank(buf_[pos_])) ++pos_;
      if (!buf_[pos_]) return i == 0 ? -1 : i;
      size_t p = pos_;
      bool neg = buf_[p] == '-';
      if (buf_[p] == '-' || buf_[p] == '+') ++p;
      if (!std::isdigit(static_cast<unsigned char>(buf_[p]))) return i;
      uint32_t v = 0;
      while (std::isdigit(static_cast<unsigned char>(buf_[p]))) v = (v * 10 + static_cast<uint32_t>(buf_[p++] - '0')) & 0xFFFF;
      if (neg) v = (0x10000 - v) & 0xFFFF;
      out[i] = static_cast<int16_t>(v);
      pos_ = p;
    }
    return count;
  }

  // "%s" repeated: runs of characters other than blanks.
  int words(std::string* out, int count) {
    for (int i = 0; i < count; ++i) {
      while (buf_[pos_] && IsBlank(buf_[pos_])) ++pos_;
      if (!buf_[pos_]) return i == 0 ? -1 : i;
      size_t start = pos_;
      while (buf_[pos_] && !IsBlank(buf_[pos_])) ++pos_;
      out[i].assign(buf_ + start, pos_ - start);
    }
    return count;
  }

  // "%[^~]%c" from the start of the line: 2 with the text and its '~', 1 for a text
  // without '~' (the whole line) and for a line that begins with '~' (empty text).
  int text_item(std::string& out) {
    out.clear();
    if (!buf_[0]) return -1;
    const char* tilde = std::strchr(buf_, '~');
    if (tilde == buf_) return 1;
    if (!tilde) {
      out = buf_;
      return 1;
    }
    out.assign(buf_, static_cast<size_t>(tilde - buf_));
    return 2;
  }

  // "%[^,]%c" from where the last piece ended: 2 with the piece and its ','.
  int piece(std::string& out) {
    out.clear();
    if (!buf_[pos_]) return -1;
    if (buf_[pos_] == ',') return 0;
    const char* comma = std::strchr(buf_ + pos_, ',');
    if (!comma) return 1;
    size_t end = static_cast<size_t>(comma - buf_);
    out.assign(buf_ + pos_, end - pos_);
    pos_ = end + 1;
    return 2;
  }

 private:
  FILE* f_;
  char buf_[kLineMax + 1] = {};
  size_t pos_ = 0;
  int number_ = 0;
};

// Reads the lines of one file into mf; returns at the first fault with read_error set.
class Reader {
 public:
  Reader(LineReader& in, MenuFile& mf) : in_(in), mf_(mf) {}

  void run() {
    pxmenu* pm = mf_.menu;
    in_.next();   // line 1: free text

    int16_t a[3];
    std::string w[4];
    in_.next();
    if (!attrs(w, 2)) return;
    pm->attr_mssgbox = MAKEATTR(w[0].c_str());
    pm->attr_mssglin = MAKEATTR(w[1].c_str());

    if (!line(2, a)) return;
    pm->mssg_t = a[0];
    pm->mssg_l = a[1];

    if (!line(1, a)) return;
    int16_t m = a[0];
    if (m > kMaxMessages) return fail(3, m);
    for (int i = 0; i < m; ++i) {
      if (!(pm->msgs[i] = text(true))) return;
    }

    in_.next();
    int got = in_.words(w, 1);
    if (got < 1) return fail(1, got);
    if (w[0][0] == '0') {
      pm->attr_title = 0;
      in_.next();   // the title line of a menu without title is read and skipped
    } else {
      if ((pm->attr_title = MAKEATTR(w[0].c_str())) == -1) return fail(2, 0);
      std::string t;
      in_.next();
      if ((got = in_.text_item(t)) < 1) return fail(1, got);
      if (!t.empty() && !(pm->title = copy(t, false))) return;
    }

    in_.next();
    if (!attrs(w, 4)) return;
    pm->attr_menubox = MAKEATTR(w[0].c_str());
    pm->attr_menuopt = MAKEATTR(w[1].c_str());
    pm->attr_menultr = MAKEATTR(w[2].c_str());
    pm->attr_menubar = MAKEATTR(w[3].c_str());

    if (!line(2, a)) return;
    pm->menu_t = a[0];
    pm->menu_l = a[1];

    if (!line(1, a)) return;
    int16_t n = a[0];
    if (n < 2 || n > kMaxOptions) return fail(4, n);
    for (int i = 0; i < n; ++i) {
      if (!(pm->opts[i] = text(true, true))) return;
    }
    mf_.n = n;
    pm->opts[n] = level == 0 ? EscText : RetText;
    if (n + 1 < kOptSlots) pm->opts[n + 1] = nullptr;
    mf_.esc_line = static_cast<int16_t>(n + 1);

    if (!line(1, a)) return;
    if (a[0] < 1 || a[0] > n) return fail(5, a[0]);
    mf_.startopt = a[0];

    for (int k = 1; k <= n; ++k) {
      if (!option(k)) return;
    }

    if (!in_.next()) return;   // no screen-save line: the flag stays 0
    if ((got = in_.numbers(a, 1)) < 1) return fail(1, got);
    mf_.savescreen = a[0];
  }

 private:
  // Reads the next line and its `count` numbers (error 1 when fewer).
  bool line(int count, int16_t* out) {
    in_.next();
    int got = in_.numbers(out, count);
    if (got < count) return fail(1, got), false;
    return true;
  }
  // The colour words of the line just read, each a proper colour code.
  bool attrs(std::string* w, int count) {
    int got = in_.words(w, count);
    if (got < count) return fail(1, got), false;
    for (int i = 0; i < count; ++i)
      if (MAKEATTR(w[i].c_str()) == -1) return fail(2, 0), false;
    return true;
  }

  // The next line as a text item with its required '~'; null after a fault.
  char* text(bool tilde_required, bool hot_letters = false) {
    in_.next();
    std::string t;
    int got = in_.text_item(t);
    if (got < (tilde_required ? 2 : 1)) return fail(1, got), nullptr;
    return copy(t, hot_letters);
  }

  char* copy(const std::string& t, bool hot_letters) {
    char* p = Dup(t.data(), t.size());
    if (!p) return fail(kNoMemory, 0), nullptr;
    if (hot_letters)
      for (char* c = p; *c; ++c)
        if (*c == '`') *c = 1;
    return p;
  }

  // Option k's numbers line and piece line.
  bool option(int k) {
    optdata* e = static_cast<optdata*>(std::calloc(1, sizeof(optdata)));
    if (!e) return fail(kNoMemory, 0), false;
    mf_.argdata[k - 1] = e;

    in_.next();
    int16_t a[3];
    int got = in_.numbers(a, 3);
    if (got < 3) return fail(10, got), false;
    if (a[0] != k) return fail(11, a[0]), false;
    if (a[1] > kMaxArgs) return fail(12, a[1]), false;
    if (a[2] < 1 || a[2] > mf_.n + 1) return fail(13, a[2]), false;
    // A vector without the program's own name cannot be handed to a program.
    if (a[1] < 2) return fail(10, a[1]), false;
    e->numargs = a[1];
    e->nextopt = a[2];

    in_.next();
    std::string piece;
    if ((got = in_.piece(piece)) < 2) return fail(10, got), false;
    if (!(e->path = Dup(piece.data(), piece.size()))) return fail(kNoMemory, 0), false;
    int total = static_cast<int>(piece.size()) + 1;
    e->args = static_cast<char**>(std::calloc(static_cast<size_t>(e->numargs), sizeof(char*)));
    if (!e->args) return fail(kNoMemory, 0), false;
    for (int j = 0; j < e->numargs - 1; ++j) {
      if ((got = in_.piece(piece)) < 2) return fail(10, got), false;
      if (!(e->args[j] = Dup(piece.data(), piece.size()))) return fail(kNoMemory, 0), false;
      total += static_cast<int>(piece.size()) + 1;
      if (total >= kArgTotalLimit) return fail(14, 0), false;
    }
    // A sub-menu entry names the data file after the launcher's own name.
    if (IsSubMenuEntry(e->args[0]) && e->numargs < 3) return fail(10, e->numargs), false;
    return true;
  }

  void fail(int16_t code, int value) {
    mf_.read_error = code;
    mf_.value = value;
    mf_.line = in_.number();
    std::strcpy(mf_.text, in_.text());
  }

  LineReader& in_;
  MenuFile& mf_;
};

void FreeOption(optdata* e) {
  if (!e) return;
  std::free(e->path);
  if (e->args) {
    for (int j = 0; j < e->numargs; ++j) std::free(e->args[j]);
    std::free(e->args);
  }
  std::free(e);
}

}  // namespace

bool IsSubMenuEntry(const char* arg0) {
  static const char kSelf[] = "KXPICK";
  if (!arg0 || std::strlen(arg0) != sizeof kSelf - 1) return false;
  for (size_t i = 0; kSelf[i]; ++i)
    if (std::toupper(static_cast<unsigned char>(arg0[i])) != kSelf[i]) return false;
  return true;
}

void ReadMenuFile(const char* datname, MenuFile& mf) {
  mf = MenuFile();
  FILE* f = plat::dos_fopen(datname, "rb");
  if (!f) {
    mf.read_error = kNotFound;
    return;
  }
  mf.menu = static_cast<pxmenu*>(std::calloc(1, sizeof(pxmenu)));
  if (!mf.menu) {
    mf.read_error = kNoMemory;
  } else {
    LineReader in(f);
    Reader(in, mf).run();
  }
  std::fclose(f);
}

// A row of the report from column 5, cut at the frame's right edge: a long menu
// line or file name would run over the frame into the next row.
void ReportRow(int16_t row, const char* text) {
  constexpr int16_t kColumn = 5, kInside = 79 - kColumn;
  SHOWSTRI(0, row, kColumn, 0x17, text, kInside);
}

void ShowReadError(const char* datname, const MenuFile& mf) {
  W_CLEAR(0, 0, 0, 24, 79, 0x17);
  SHOWBOX(0, 0, 0, 10, 79, 0x17, 2, 2);
  char buf[400];
  std::snprintf(buf, sizeof buf, "Error reading menu data from %s.", datname);
  ReportRow(2, buf);
  buf[0] = '\0';
  for (const ErrorText& e : kErrorTexts) {
    if (e.code != mf.read_error) continue;
    switch (e.shows) {
      case Shows::Value: std::snprintf(buf, sizeof buf, e.format, mf.value, mf.line); break;
      case Shows::LineOnly: std::snprintf(buf, sizeof buf, e.format, mf.line); break;
      case Shows::Path: std::snprintf(buf, sizeof buf, e.format, datname); break;
      case Shows::Plain: std::snprintf(buf, sizeof buf, "%s", e.format); break;
    }
  }
  ReportRow(4, buf);
  if (mf.read_error != kNotFound) ReportRow(6, mf.text);
  if (level > 1) STRK_ANY(0, 9, 5, 0x1F);
  CUR_SET(0, 15, 0);
}

void ReleaseMenuFile(MenuFile& mf) {
  if (pxmenu* pm = mf.menu) {
    std::free(pm->title);
    for (char* m : pm->msgs) std::free(m);
    for (char* o : pm->opts)
      if (o != EscText && o != RetText) std::free(o);
    std::free(pm);
    mf.menu = nullptr;
  }
  for (optdata*& e : mf.argdata) {
    FreeOption(e);
    e = nullptr;
  }
}
