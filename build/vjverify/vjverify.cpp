// The tagged-text checker: the input and report names (command line, or the file
// selector and the save-name prompt), the scan of the input in 16384-byte loads,
// the tag table and the report with its occurrence table.
#include "build/vjverify/vjverify.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KX_TOOLS/kx_tools.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/process.h"

namespace {

constexpr int16_t kAttr = 0x17;
constexpr size_t kBufSize = 16384;
constexpr size_t kLookAhead = 100;   // bytes kept past the scan position while the file lasts
constexpr size_t kNameMax = 79;      // the tag name buffer, less its terminator
constexpr size_t kTagLen = 12;
constexpr int kTableSize = 512;      // every name of a full script and EOR
constexpr int32_t kRecordMax = 32768;

const struct {
  int16_t row;
  const char* text;
} kUsage[] = {
    {1, "VJVERIFY ver. 2.3 -- Find all data field names in a TAGGED.TXT file. "},
    {2, "   Test for errors:  Look for unmatched brackets, control characters,"},
    {3, "                     and for field names that are too long."},
    {5, "VJVERIFY command line format:"},
    {7, "   VJVERIFY in_filename.ext out_filename.ext <ENTER>"},
};

// The kinds of report line, in the order the summary lists them.
enum Kind { kFirstTag, kTagTooLong, kRecordTooLong, kExtraBracket, kUnmatched, kCtrlChar, kTooManyTags,
            kLfEnds, kKinds };
const char* const kKindText[kKinds] = {
    "first occurrence of a tag", "TAG TOO LONG",      "RECORD TOO LONG", "EXTRA { BRACKET",
    "UNMATCHED } FOUND",           "CTRL CHAR FOUND",   "TOO MANY TAGS",   "LINES END IN LF ALONE",
};

// The conversion that the README gives for tagged text copied with LF line ends.
const char kConvert[] = "sed -i 's/$/\\r/' ";

struct TagEntry {
  std::string name;   // as first written, at most 12 characters
  uint32_t count = 0;
};

// Names compared as unsigned bytes over at most 12 characters; a shorter name
// sorts before a longer one that begins with it.
int Compare(const TagEntry& a, const TagEntry& b) {
  const size_t n = std::min({a.name.size(), b.name.size(), kTagLen});
  for (size_t i = 0; i < n; ++i) {
    const int d = static_cast<unsigned char>(a.name[i]) - static_cast<unsigned char>(b.name[i]);
    if (d != 0) return d;
  }
  return static_cast<int>(std::min(a.name.size(), kTagLen)) - static_cast<int>(std::min(b.name.size(), kTagLen));
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string Num7(long v) {
  char b[32];
  std::snprintf(b, sizeof b, "%7ld", v);
  return b;
}
std::string Hex9(long v) {
  char b[32];
  std::snprintf(b, sizeof b, "%9lX", v);
  return b;
}

void ShowAt(int row, int col, const std::string& text) {
  plat::con_goto(row, col);
  plat::con_write(text);
  plat::con_flush();
}

// A host path as one word of a shell line.
std::string ShellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class Checker {
 public:
  Checker(FILE* in, FILE* out) : in_(in), out_(out), buf_(kBufSize) {}
  bool error() const { return error_; }

  void Run() {
    file_len_ = plat::file_size(in_);
    ShowAt(1, 0, "Record: ");
    ShowAt(1, 30, "Bytes: ");
    Write("  LINE   TAG          FILE OFFSET           ERROR\r\n");
    Load();
    while (pos_ < len_) {
      if (pos_ + kLookAhead > kBufSize && !at_end_) Load();
      Step();
    }
    ShowAt(1, 8, Num7(records_));
    std::sort(tags_.begin(), tags_.end(),
              [](const TagEntry& a, const TagEntry& b) { return Compare(a, b) < 0; });
    Write("\r\nOCCURENCES     TAG\r\n");
    for (const TagEntry& t : tags_) Write(Num7(static_cast<long>(t.count)) + "       " + t.name + " \r\n");
    plat::con_write("\nData field tags:  " + std::to_string(tags_.size()) + "  \n\n");
    if (error_) {
      BEEP();
      plat::con_write("ERROR FOUND.\n");
    }
    plat::con_flush();
  }

  // What the report holds, kind by kind, and where it is: the screen alone said
  // ERROR FOUND. and left the user to guess which report, and what it found.
  void Summary(const std::string& in_name, const std::string& out_name) {
    std::string text = "Report " + plat::full_path(out_name) + ", lines of each kind:\n";
    for (int k = 0; k < kKinds; ++k) {
      if (k != kFirstTag && lines_[k] == 0) continue;
      text += Num7(lines_[k]) + "  " + kKindText[k] + "\n";
    }
    if (lf_ends_ > 0) {
      std::string host;
      if (!plat::resolve(in_name, host)) host = in_name;
      text += std::to_string(lf_ends_) + (lf_ends_ == 1 ? " line of the file ends" : " lines of the file end") +
              " in LF alone, not CR LF; convert it with\n  " + kConvert + ShellQuoted(host) + "\n";
    }
    plat::con_write(text);
    plat::con_flush();
  }

 private:
  // Moves the bytes not yet scanned to the start of the buffer and fills it up.
  void Load() {
    const size_t keep = len_ - pos_;
    std::memmove(buf_.data(), buf_.data() + pos_, keep);
    base_ += static_cast<long>(pos_);
    pos_ = 0;
    const size_t got = std::fread(buf_.data() + keep, 1, kBufSize - keep, in_);
    len_ = keep + got;
    if (got < kBufSize - keep) at_end_ = true;
    ShowAt(1, 37, Num7(base_ + static_cast<long>(len_)));
  }

  long Offset(size_t at) const { return base_ + static_cast<long>(at); }

  void Step() {
    const unsigned char c = buf_[pos_];
    if (long_tag_) {
      LongTagByte(c);
    } else if (c == '{') {
      Tag();
    } else if (c == '}') {
      Fault(kUnmatched, Num7(line_) + "              " + Hex9(Offset(pos_)) + "             UNMATCHED } FOUND \r\n");
      Take(1);
    } else if (c < 0x20) {
      if (c == '\r' && pos_ + 1 < len_ && buf_[pos_ + 1] == '\n') {
        Take(2);
        ++line_;
        return;
      }
      if (c == '\n') {
        LfEnd();
        return;
      }
      Fault(kCtrlChar, Num7(line_) + "              " + Hex9(Offset(pos_)) + "           CTRL CHAR " + std::to_string(c) +
            " FOUND \r\n");
      Take(1);
    } else {
      Take(1);
    }
  }

  void Tag() {
    size_t end = pos_ + 1;
    while (end < len_ && buf_[end] != '}' && buf_[end] != '{' && end - pos_ - 1 < kNameMax) ++end;
    if (end < len_ && buf_[end] == '{') {
      // The broken tag is dropped; the second bracket opens a tag of its own.
      ExtraBracket(Offset(pos_ + 1));
      Take(end - pos_);
      return;
    }
    const std::string name(reinterpret_cast<const char*>(buf_.data()) + pos_ + 1, end - pos_ - 1);
    if (end >= len_ || buf_[end] != '}') {
      // No "}" within the name buffer or before the end of the file: the tag cannot
      // be read whole and is too long in any case. The rest of its name is passed
      // over up to the "}" that closes it, which is no unmatched one.
      Fault(kTagTooLong, Num7(line_) + "   " + name + "   TAG TOO LONG\r\n");
      long_tag_ = end < len_;
      long_tag_open_ = Offset(pos_ + 1);
      Take(end - pos_);
      return;
    }
    Take(end + 1 - pos_);
    if (name.size() > kTagLen) {
      Fault(kTagTooLong, Num7(line_) + "   " + name + "   TAG TOO LONG\r\n");
      return;
    }
    if (SameName(name, "EOR")) {
      ++records_;
      if (records_ % 10 == 0) ShowAt(1, 8, Num7(records_));
      const bool too_long = record_len_ > kRecordMax;
      record_len_ = 0;
      if (too_long) {
        Fault(kRecordTooLong, Num7(line_) + "   " + name + "                      RECORD TOO LONG\r\n");
        return;
      }
    }
    for (TagEntry& t : tags_) {
      if (SameName(t.name, name)) {
        ++t.count;
        return;
      }
    }
    // A full table takes no further names: each of their tags is a fault of its
    // own, so that none goes unreported or uncounted without a word.
    if (tags_.size() == static_cast<size_t>(kTableSize)) {
      Fault(kTooManyTags, Num7(line_) + "   " + name + "   TOO MANY TAGS\r\n");
      return;
    }
    Write(Num7(line_) + "   " + name + "   \r\n");
    ++lines_[kFirstTag];
    tags_.push_back({name, 1});
  }

  // A byte of a too-long tag's name: line ends belong to the name, "}" closes the
  // tag, and a "{" before it is the extra bracket of any other tag.
  void LongTagByte(unsigned char c) {
    if (c == '{') {
      long_tag_ = false;
      ExtraBracket(long_tag_open_);
      return;
    }
    if (c == '}') long_tag_ = false;
    Take(1);
  }

  void ExtraBracket(long offset) {
    Fault(kExtraBracket, Num7(line_) + "              " + Hex9(offset) + "         EXTRA { BRACKET \r\n");
  }

  // An LF without its CR ends a line as well: a file copied as host text has one at
  // every line, and a report of each as a control character, all on line 1, hid
  // what was wrong. The first is reported, the rest counted for the summary.
  void LfEnd() {
    if (lf_ends_++ == 0)
      Fault(kLfEnds, Num7(line_) + "              " + Hex9(Offset(pos_)) + "           LINES END IN LF ALONE \r\n");
    Take(1);
    ++line_;
  }

  void Take(size_t n) {
    pos_ += n;
    record_len_ += static_cast<int32_t>(n);
  }
  void Fault(Kind kind, const std::string& line) {
    error_ = true;
    ++lines_[kind];
    Write(line);
  }
  void Write(const std::string& s) { std::fwrite(s.data(), 1, s.size(), out_); }

  FILE* in_;
  FILE* out_;
  std::vector<unsigned char> buf_;
  size_t pos_ = 0, len_ = 0;
  long base_ = 0;            // file offset of buf_[0]
  bool at_end_ = false;
  int64_t file_len_ = 0;
  long line_ = 1;
  long records_ = 0;
  int32_t record_len_ = 0;
  bool error_ = false;
  long lines_[kKinds] = {};  // report lines of each kind
  long lf_ends_ = 0;         // lines that end in LF alone
  bool long_tag_ = false;    // inside the name of a tag past the name buffer
  long long_tag_open_ = 0;   // offset of the byte after its "{"
  std::vector<TagEntry> tags_;
};

void UsageScreen() {
  BEEP();
  W_CLEAR(0, 0, 0, 24, 79, kAttr);
  SHOWBOX(0, 0, 0, 22, 79, kAttr, 1, 1);
  for (const auto& u : kUsage) SHOWSTR(0, u.row, 5, kAttr, u.text);
  CUR_SET(0, 23, 0);
  CUR_TYPE(0, 2);
}

// The checker's lines go through its screen (platform/console.h), so the screen
// is taken first and cleared the one way.
void ClearScreen() {
  W_CLEAR(0, 0, 0, 24, 79, 0x07);
  plat::con_clear();
}

}  // namespace

int VjVerify(int argc, char** argv) {
  const int nargs = argc - 1;
  if (nargs != 0 && nargs != 2) {
    UsageScreen();
    return 0;
  }
  const bool interactive = nargs == 0;
  // The prompts edit names in buffers of 80; names from the command line are taken whole.
  char in_buf[80] = "ABCD.EFG";
  char out_buf[80] = "TAGS.LST";
  std::string in_name, out_name;
  if (interactive) {
    char mask[13] = "*.TAG";
    if (F_SELECT(0, in_buf, mask, "VJVERIFY File Load", 1, 1) == 0) plat::exit_process(0);
    if (F_TSTNAM(0, 0, kAttr, out_buf, "tags list", static_cast<int16_t>(std::strlen(out_buf)), 0, 79) == 0)
      plat::exit_process(0);
    in_name = in_buf;
    out_name = out_buf;
  } else {
    in_name = argv[1];
    out_name = argv[2];
  }

  ClearScreen();
  FILE* in = plat::dos_fopen(in_name, "rb");
  if (!in) {
    if (!interactive) plat::con_write("\nInput file not found. \n");
    plat::con_flush();
    plat::exit_process(0);
  }
  FILE* out = plat::dos_fopen(out_name, "wb");
  while (!out) {
    if (!interactive) {
      plat::con_write("\nCould not open " + out_name + ". \n");
      plat::con_flush();
      std::fclose(in);
      plat::exit_process(0);
    }
    SHOWSTR(0, 21, 1, kAttr, " COULD NOT OPEN ");
    SHOWSTRI(0, 21, 17, kAttr, out_buf, 16);
    STRK_ANY(0, 22, 4, kAttr);
    if (F_TSTNAM(0, 0, kAttr, out_buf, "tags list", static_cast<int16_t>(std::strlen(out_buf)), 0, 79) == 0) {
      std::fclose(in);
      plat::exit_process(0);
    }
    out_name = out_buf;
    ClearScreen();
    out = plat::dos_fopen(out_name, "wb");
  }

  Checker checker(in, out);
  checker.Run();
  std::fclose(in);
  const bool written = std::fclose(out) == 0;
  if (written) checker.Summary(in_name, out_name);
  else plat::con_write("\nCould not write " + out_name + ". \n");
  plat::con_flush();
  CUR_TYPE(0, 2);
  return checker.error() || !written ? 1 : 0;
}
