// The term extractor's keys and stop words: the 30-byte word key and numeric key
// of a word, the numeric character set, and the sorted list of STOPWORD.LST.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "build/common/terms.h"

namespace pluck {

constexpr int kDefaultDecPlaces = 3;
constexpr int kMaxDecPlaces = 12;

// Upper-cases a to z only (no locale): keys are bytes, not text.
inline unsigned char UpperAZ(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// The word's bytes padded with blanks to 30, cut after 30.
void MakeWordKey(const unsigned char* word, size_t len, unsigned char* key);

// Sign position, integer part right-aligned to position 23 - d, then "." and at
// most d decimals. False when the integer part holds more than 23 - d characters
// (it has no room in the key; the word then gives no term).
bool MakeNumericKey(const unsigned char* word, size_t len, int d, unsigned char* key);

// Every byte one of + , - . / 0-9 < > (2Bh to 3Eh without : ; =).
bool InNumericSet(const unsigned char* word, size_t len);

// The stop-word list: the first 200 words of STOPWORD.LST, in byte order.
class StopWordList {
 public:
  static constexpr int kMaxWords = 200;
  static constexpr int kWordSize = 10;   // sw_struct: char Wrd[10]

  // Reads white-space separated words (text mode). A word of more than 9
  // characters cannot be held and is passed over.
  void Load(FILE* f);
  // The lookup of the old extractor: entries below the word's first byte are
  // passed; from the first entry with the same first byte on, entries are
  // compared without regard to case while they compare below the word.
  bool Contains(const unsigned char* word, size_t len) const;
  int size() const { return static_cast<int>(words_.size() / kWordSize); }

 private:
  std::vector<unsigned char> words_;     // size() entries of 10 bytes, NUL padded
  int first_[256] = {};                  // first entry with that first byte, -1 for none
};

}  // namespace pluck
