// Word keys, numeric keys and the stop-word list of the term extractor.
#include "build/vjpluck/pluck_keys.h"

#include <algorithm>
#include <cstring>

#include "platform/dosfs.h"

namespace pluck {

// Builds fixed-width term keys and decides which words are stop words. Both key makers first fill
// the caller's kTermLen bytes with blanks and add no NUL; MakeWordKey cuts a longer word.
// MakeNumericKey does not check which characters it copies, a test that InNumericSet offers.
// StopWordList::Load builds the sorted list and the first-byte index that Contains depends on, so
// it has to run first.
void MakeWordKey(const unsigned char* word, size_t len, unsigned char* key) {
  const size_t n = std::min(len, static_cast<size_t>(kit::kTermLen));
  std::memset(key, ' ', kit::kTermLen);
  std::memcpy(key, word, n);
}

bool MakeNumericKey(const unsigned char* word, size_t len, int d, unsigned char* key) {
  std::memset(key, ' ', kit::kTermLen);
  size_t dot = len;  // the last "."
  bool minus = false;
  for (size_t i = 0; i < len; ++i) {
    if (word[i] == '.') dot = i;
    if (word[i] == '-') minus = true;
  }
  size_t digits = 0;
  for (size_t i = 0; i < dot; ++i)
    if (word[i] != ',') ++digits;
  // The last integer digit goes to column 23 - d, so the points line up for one d, which must lie
  // in 0 to 23. With d = 2, "-1,234.5" puts 1234 in columns 18 to 21, "." in 22 and 5 in 23; the
  // "-" goes to column 17 and again to column 0.
  const int last = 23 - d;
  if (digits > static_cast<size_t>(last)) return false;
  if (minus) key[0] = '-';
  int pos = last;
  for (size_t i = dot; i-- > 0;)
    if (word[i] != ',') key[pos--] = word[i];
  if (dot < len && d > 0) {
    key[24 - d] = '.';
    // Further decimals are cut, not rounded.
    const size_t frac = std::min(len - dot - 1, static_cast<size_t>(d));
    std::memcpy(key + 25 - d, word + dot + 1, frac);
  }
  return true;
}

bool InNumericSet(const unsigned char* word, size_t len) {
  for (size_t i = 0; i < len; ++i) {
    const unsigned char c = word[i];
    // Leaves + , - . / the digits, < and >. An empty word passes.
    if (c < 0x2B || c > 0x3E || c == ':' || c == ';' || c == '=') return false;
  }
  return true;
}

namespace {

bool IsWhite(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// stricmp of an entry (NUL-terminated, at most 9 bytes) with a word of len bytes.
int CompareNoCase(const unsigned char* entry, const unsigned char* word, size_t len) {
  for (size_t i = 0;; ++i) {
    const bool entry_end = i == StopWordList::kWordSize || entry[i] == 0;
    const bool word_end = i == len;
    if (entry_end || word_end) return word_end - entry_end;
    const int a = UpperAZ(entry[i]), b = UpperAZ(word[i]);
    if (a != b) return a - b;
  }
}

}  // namespace

void StopWordList::Load(FILE* f) {
  words_.clear();
  std::vector<unsigned char> token;
  int c = 0;
  while (size() < kMaxWords && c != EOF) {
    token.clear();
    while ((c = plat::text_getc(f)) != EOF && IsWhite(c)) {}
    while (c != EOF && !IsWhite(c)) {
      token.push_back(static_cast<unsigned char>(c));
      c = plat::text_getc(f);
    }
    // Words of kWordSize bytes or more are dropped, not shortened, so each entry keeps a closing
    // NUL.
    if (token.empty() || token.size() >= static_cast<size_t>(kWordSize)) continue;
    token.resize(kWordSize, 0);
    words_.insert(words_.end(), token.begin(), token.end());
  }
  // StrCompare: at most 10 bytes in byte order.
  std::vector<std::vector<unsigned char>> entries;
  for (int i = 0; i < size(); ++i)
    entries.emplace_back(words_.begin() + i * kWordSize, words_.begin() + (i + 1) * kWordSize);
  std::sort(entries.begin(), entries.end());
  words_.clear();
  for (const auto& e : entries) words_.insert(words_.end(), e.begin(), e.end());
  std::fill(std::begin(first_), std::end(first_), -1);
  // Going backwards leaves the lowest index for each first byte.
  for (int i = size() - 1; i >= 0; --i) first_[words_[static_cast<size_t>(i) * kWordSize]] = i;
}

bool StopWordList::Contains(const unsigned char* word, size_t len) const {
  if (len == 0) return false;
  // The entries below the word's first byte are passed over at once.
  int i = first_[word[0]];
  // The index takes the byte as it stands, so letter case counts here, unlike in CompareNoCase.
  if (i < 0) return false;
  for (const int n = size(); i < n; ++i) {
    const int c = CompareNoCase(&words_[static_cast<size_t>(i) * kWordSize], word, len);
    if (c == 0) return true;
    if (c > 0) return false;
  }
  return false;
}

}  // namespace pluck
