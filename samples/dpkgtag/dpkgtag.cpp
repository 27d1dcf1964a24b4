// DPKGTAG turns a Debian package status file (the machine's own package list) into
// tagged text for the demo database: one record per installed package, its text in
// code page 437, with the tags of PKGS.SCR. The long description is given as the
// package wrote it: each paragraph one entry of the wrapped field DETAILS (the
// full-record view wraps it to its panel), each run of verbatim lines (those the
// status file indents by two blanks) one entry of the formatted field VERBATIM,
// line by line, in the order of the description.
//
//   DPKGTAG status_file tag_file     (DOS paths; exit code 1 when nothing was made)
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/dosfs.h"

namespace {

// Control fields of the status file and the tags that carry them. The description
// is split: its first line is SUMMARY, the lines after it DETAILS and VERBATIM.
struct TagMap {
  const char* field;
  const char* tag;
};
const TagMap kTags[] = {{"Package", "PACKAGE"}, {"Section", "SECTION"}, {"Maintainer", "MAINTAINER"},
                        {"Version", "VERSION"}, {"Installed-Size", "SIZE"}};

// A record must stay well inside the packer's 24576-byte limit: the description
// keeps its first 40 lines, at most 4000 bytes of text.
constexpr size_t kMaxDetails = 4000;
constexpr size_t kMaxDetailLines = 40;

// One line of the long description as the status file gives it.
enum class LineKind { kText, kVerbatim, kBreak };
struct DescLine {
  LineKind kind;
  std::string text;
};

struct Package {
  std::string value[sizeof kTags / sizeof kTags[0]];
  std::string status, summary;
  std::vector<DescLine> details;
};

// UTF-8 to code page 437. A character the code page lacks becomes '?'; control
// characters become blanks; '{' would open a tag in tagged text, so it becomes '(',
// and '}' becomes ')' so that the tag checker finds no unmatched bracket.
std::string ToCp437(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = c;
    size_t len = 1;
    if (c >= 0xF0) { cp = c & 0x07; len = 4; }
    else if (c >= 0xE0) { cp = c & 0x0F; len = 3; }
    else if (c >= 0xC0) { cp = c & 0x1F; len = 2; }
    else if (c >= 0x80) { cp = 0xFFFD; }
    for (size_t k = 1; k < len; ++k) {
      unsigned char n = i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
      if ((n & 0xC0) != 0x80) { cp = 0xFFFD; len = k; break; }
      cp = (cp << 6) | (n & 0x3F);
    }
    i += len;
    uint8_t b = 0;
    if (cp == '{') out += '(';
    else if (cp == '}') out += ')';
    else if (cp < 0x20 || cp == 0x7F || cp == 0xA0) out += ' ';
    else if (plat::unicode_to_cp437(cp, b) && b != 0xFF) out += static_cast<char>(b);
    else out += '?';
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// A continuation line of the description, the blank that marks it already taken
// off: "." is a paragraph break, a further leading blank makes the line verbatim
// (kept with its indent), any other line is text of the current paragraph.
DescLine ClassifyLine(const std::string& rest) {
  const std::string t = Trim(rest);
  if (t.empty() || (t == "." && rest[0] == '.')) return {LineKind::kBreak, ""};
  if (rest[0] == ' ' || rest[0] == '\t') return {LineKind::kVerbatim, rest};
  return {LineKind::kText, t};
}

bool Installed(const Package& p) {
  const std::string& s = p.status;
  return s.size() >= 10 && s.compare(s.size() - 10, 10, " installed") == 0;
}

bool WriteRecord(FILE* out, const Package& p) {
  if (p.value[0].empty() || !Installed(p)) return true;
  std::string rec;
  for (size_t i = 0; i < sizeof kTags / sizeof kTags[0]; ++i)
    if (!p.value[i].empty()) rec += std::string("{") + kTags[i].tag + "}" + ToCp437(p.value[i]) + "\n";
  if (!p.summary.empty()) rec += "{SUMMARY}" + ToCp437(p.summary) + "\n";
  // A new entry starts after each paragraph break and wherever text and verbatim
  // lines meet; within a paragraph the packer joins the lines with one blank.
  LineKind open = LineKind::kBreak;
  size_t bytes = 0, lines = 0;
  for (const DescLine& l : p.details) {
    if (lines == kMaxDetailLines) break;
    ++lines;
    if (l.kind == LineKind::kBreak) {
      open = LineKind::kBreak;
      continue;
    }
    std::string line = ToCp437(l.text);
    if (l.kind == LineKind::kVerbatim)
      while (!line.empty() && line.back() == ' ') line.pop_back();
    if (bytes + line.size() > kMaxDetails) break;
    bytes += line.size();
    if (open != l.kind) rec += l.kind == LineKind::kText ? "{DETAILS}" : "{VERBATIM}";
    open = l.kind;
    rec += line + "\n";
  }
  rec += "{EOR}\n";
  return plat::text_puts(out, rec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("DPKGTAG status_file tag_file\n", stderr);
    return 1;
  }
  FILE* in = plat::dos_fopen(argv[1], "rb");
  if (!in) {
    std::fprintf(stderr, "DPKGTAG: cannot read %s\n", argv[1]);
    return 1;
  }
  FILE* out = plat::dos_fopen(argv[2], "wb");
  if (!out) {
    std::fclose(in);
    std::fprintf(stderr, "DPKGTAG: cannot write %s\n", argv[2]);
    return 1;
  }
  Package p;
  bool in_description = false;
  long records = 0;
  bool ok = true;
  std::string line;
  bool more = true;
  while (more) {
    more = plat::text_getline(in, line);
    if (!more || Trim(line).empty()) {  // a blank line ends a paragraph
      if (!p.value[0].empty() && Installed(p)) ++records;
      ok = WriteRecord(out, p) && ok;
      p = Package();
      in_description = false;
      continue;
    }
    if (line[0] == ' ' || line[0] == '\t') {  // a continuation line
      if (!in_description) continue;
      p.details.push_back(ClassifyLine(line.substr(1)));
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon), value = Trim(line.substr(colon + 1));
    in_description = name == "Description";
    if (in_description) p.summary = value;
    if (name == "Status") p.status = value;
    for (size_t i = 0; i < sizeof kTags / sizeof kTags[0]; ++i)
      if (name == kTags[i].field) p.value[i] = value;
  }
  std::fclose(in);
  if (std::fclose(out) != 0) ok = false;
  if (!ok || records == 0) {
    std::fprintf(stderr, "DPKGTAG: no package records made from %s\n", argv[1]);
    return 1;
  }
  std::printf("%ld package records\n", records);
  return 0;
}
