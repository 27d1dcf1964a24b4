// Reading the TMP and SIZE.TXT item by item, and laying out the lines of the
// configuration file.
#include "build/vjsetup/cfgtext.h"

#include <algorithm>

#include "platform/dosfs.h"

namespace cfgtext {
namespace {

bool IsWhite(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string PadRight(const std::string& s, size_t width) {
  return s.size() < width ? s + std::string(width - s.size(), ' ') : s;
}

std::string PadLeft(const std::string& s, size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

}  // namespace

int TextIn::Get() {
  // -2 marks the empty slot because EOF is itself a possible result of a read. There is one slot,
  // so a second Unget before the next Get would overwrite the first.
  if (back_ != -2) {
    const int c = back_;
    back_ = -2;
    return c;
  }
  return plat::text_getc(f_);
}

void TextIn::SkipWhite() {
  int c;
  while ((c = Get()) != EOF && IsWhite(c)) {}
  if (c != EOF) Unget(c);
}

void TextIn::SkipLine() {
  int c;
  while ((c = Get()) != EOF && c != '\n') {}
}

bool TextIn::Token(std::string& out, size_t max, bool& cut) {
  out.clear();
  cut = false;
  SkipWhite();
  int c;
  while ((c = Get()) != EOF && !IsWhite(c)) {
    // Characters past max + 256 are dropped but still read, so the stream ends up behind the whole
    // token. With max 4, the fifth character sets cut.
    if (out.size() < max + 256) out += static_cast<char>(c);  // enough to name it in a message
    if (out.size() > max) cut = true;
  }
  if (c != EOF) Unget(c);
  return !out.empty() || cut;
}

bool TextIn::Int(long long& v) {
  constexpr long long kCap = 1000000000000LL;
  SkipWhite();
  int c = Get();
  bool neg = false;
  if (c == '+' || c == '-') {
    neg = c == '-';
    c = Get();
  }
  if (c == EOF || c < '0' || c > '9') {
    // Only the offending character goes back; a sign read before it stays consumed.
    if (c != EOF) Unget(c);
    return false;
  }
  long long x = 0;
  // Capping at each step keeps x * 10 + 9 far inside 64 bits, however many digits follow.
  for (; c != EOF && c >= '0' && c <= '9'; c = Get()) x = std::min(kCap, x * 10 + (c - '0'));
  // The character after the number must go back: if it is the line end, a SkipLine that follows
  // would otherwise swallow the next line too.
  if (c != EOF) Unget(c);
  v = neg ? -x : x;
  return true;
}

bool TextIn::Name(std::string& out, size_t max) {
  out.clear();
  int c;
  while ((c = Get()) != EOF && c != '~') {
    // Tested before appending, so exactly max characters followed by "~" pass; one more fails and
    // is already consumed.
    if (out.size() == max) return false;
    out += static_cast<char>(c);
  }
  return c == '~' && !out.empty();
}

bool TextIn::UpToTilde(std::string& out, int max) {
  out.clear();
  int c;
  while ((c = Get()) != EOF && c != '~') {
    if (static_cast<int>(out.size()) == max) return false;
    out += static_cast<char>(c);
  }
  // Unlike Name, an empty item is accepted; the end of the file before "~" is a failure.
  return c == '~';
}

bool ReadSizeRecord(TextIn& in, IndexLine& ix) {
  long long v[6];
  for (long long& x : v)
    if (!in.Int(x)) return false;
  for (int i = 0; i < 3; ++i)
    if (v[i] < -32768 || v[i] > 32767) return false;
  // Negative values pass as the signed form of a 32-bit address: -1 is stored as 4294967295.
  // Nothing in ix changes until all six values have passed.
  for (int i = 3; i < 6; ++i)
    if (v[i] < -2147483648LL || v[i] > 4294967295LL) return false;
  ix.TopLvlNodeNum = static_cast<int16_t>(v[0]);
  ix.TopLvlNodeSize = static_cast<int16_t>(v[1]);
  ix.LowLvlNodeNum = static_cast<int16_t>(v[2]);
  ix.TopLvlOffset = static_cast<uint32_t>(v[3]);
  ix.LowLvlOffset = static_cast<uint32_t>(v[4]);
  ix.MainOffset = static_cast<uint32_t>(v[5]);
  return true;
}

bool IsFieldType(char c) {
  static constexpr char kTypes[] = {'C', 'c', 'D', 'L', 'M', 'N', 'n'};
  // Case matters: "c" and "n" are types of their own, while "d", "l" and "m" are refused.
  return std::find(std::begin(kTypes), std::end(kTypes), c) != std::end(kTypes);
}

std::string IndexLineText(const IndexLine& ix) {
  char nums[96];
  std::snprintf(nums, sizeof nums, " %4d %5d %5d %8lu %10lu %10lu %3d\n", ix.TopLvlNodeNum,
                ix.TopLvlNodeSize, ix.LowLvlNodeNum, static_cast<unsigned long>(ix.TopLvlOffset),
                static_cast<unsigned long>(ix.LowLvlOffset),
                static_cast<unsigned long>(ix.MainOffset), ix.DataFieldNum);
  // Padding never cuts, so a name longer than 12 characters shifts the later columns to the right.
  return PadRight(ix.Name, 12) + "~  " + ix.Type + nums;
}

std::string FieldLineText(const FieldLine& fl) {
  return PadRight(fl.Name, 10) + "~  " + PadLeft(fl.Len, 5) + "  " + fl.Type + "\n";
}

std::string FormatValuesText(const int* v) {
  std::string out;
  for (int t = 0; t < 10; ++t) {
    char triple[48];
    // v must hold 30 values; the last triple is v[27] to v[29]. Three ints of 11 characters and
    // four blanks still fit in triple.
    std::snprintf(triple, sizeof triple, "%2d %2d %2d  ", v[3 * t], v[3 * t + 1], v[3 * t + 2]);
    out += triple;
  }
  return out + "\n";
}

}  // namespace cfgtext
