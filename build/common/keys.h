// The key orders of the index pipeline: the character order (bytes as unsigned
// values) and the numeric order (keys that begin with "-" first, reversed), used
// alike by the sort, the merge and the counting programs.
#pragma once
#include "build/common/terms.h"

namespace kit {

enum class KeyOrder { Character, Numeric };

// Each compares two 30-byte keys; result below, equal to or above 0. Keys may hold
// 00h bytes, so they are compared by length, never as strings.
int CompareCharKeys(const unsigned char* a, const unsigned char* b);
int CompareNumericKeys(const unsigned char* a, const unsigned char* b);
int CompareKeys(KeyOrder order, const unsigned char* a, const unsigned char* b);
bool KeysEqual(const unsigned char* a, const unsigned char* b);

// The order of two whole 40-byte term records: by their keys only.
inline int CompareTermRecords(KeyOrder order, const unsigned char* a, const unsigned char* b) {
  return CompareKeys(order, a + kWrdDataSize, b + kWrdDataSize);
}

}  // namespace kit
