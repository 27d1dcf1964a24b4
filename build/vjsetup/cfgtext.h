// The configuration maker's reading of its text files (tokens, numbers and
// "~"-ended items as the formatted input of the old program took them, but with
// every item bounded) and the line layouts of the configuration file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace cfgtext {

// A text-mode stream (CR LF or LF, Ctrl-Z ends it) read one character at a time.
class TextIn {
 public:
  explicit TextIn(FILE* f) : f_(f) {}
  int Get();
  void Unget(int c) { back_ = c; }
  void SkipWhite();
  void SkipLine();                      // up to and including the line end, or to the end
  // White space skipped, then characters up to the next white space; false when
  // there is none. `cut` is set when the token is longer than max; it is read
  // whole and kept in part, as far as a message naming it needs.
  bool Token(std::string& out, size_t max, bool& cut);
  // A decimal integer with optional sign, white space before it skipped; the
  // value is held to about 10^12 so that an overlong number stays out of range.
  bool Int(long long& v);
  // Every character up to "~" (consumed), at least one and at most max.
  bool Name(std::string& out, size_t max);
  // Every character up to "~" (consumed), at most max: the title and the headers.
  bool UpToTilde(std::string& out, int max);

 private:
  FILE* f_;
  int back_ = -2;                       // -2: nothing put back
};

struct IndexLine {
  std::string Name;
  char Type = 0;
  int16_t TopLvlNodeNum = 0;    // LV2NumBlks
  int16_t TopLvlNodeSize = 0;   // LV2TopBlkSize
  int16_t LowLvlNodeNum = 0;    // LV2EndBlkSize
  uint32_t TopLvlOffset = 0;    // LV3Addr
  uint32_t LowLvlOffset = 0;    // LV2Addr
  uint32_t MainOffset = 0;
  int DataFieldNum = 0;
};

struct FieldLine {
  std::string Name;
  std::string Len;
  char Type = 0;
};

// The six numbers of one SIZE.TXT record; false when one is missing or does not
// fit its field (16-bit counts, 32-bit addresses).
bool ReadSizeRecord(TextIn& in, IndexLine& ix);
bool IsFieldType(char c);      // C c D L M N n

// "%-12s%c  %c %4d %5d %5d %8lu %10lu %10lu %3d\n"
std::string IndexLineText(const IndexLine& ix);
// "%-10s%c  %5s  %c\n"
std::string FieldLineText(const FieldLine& fl);
// Ten triples "%2d %2d %2d  ", then the line end.
std::string FormatValuesText(const int* values30);

}  // namespace cfgtext
