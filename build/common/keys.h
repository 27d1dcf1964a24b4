// The key orders of the index pipeline: the character order (bytes as unsigned
// values) and the numeric order (keys that begin with "-" first, reversed), used
// alike by the sort, the merge and the counting programs.
#pragma once
#include <cstdint>
#include <cstring>

#include "build/common/terms.h"

namespace kit {

enum class KeyOrder { Character, Numeric };

// Each compares two 30-byte keys; result below, equal to or above 0. Keys may hold
// 00h bytes, so they are compared by length, never as strings.
int CompareCharKeys(const unsigned char* a, const unsigned char* b);
int CompareNumericKeys(const unsigned char* a, const unsigned char* b);
int CompareKeys(KeyOrder order, const unsigned char* a, const unsigned char* b);
// Inline: the counting programs ask it once for every record.
inline bool KeysEqual(const unsigned char* a, const unsigned char* b) {
  return std::memcmp(a, b, kTermLen) == 0;
}

// A key as four numbers whose plain order is the key order: a class byte (the
// numeric order's negative keys first) and the 30 key bytes, complemented for
// the negative keys, big-endian. The sort and the merge compare these.
struct SortKey {
  uint64_t w[4];
};
SortKey MakeSortKey(KeyOrder order, const unsigned char* key);
inline bool operator<(const SortKey& a, const SortKey& b) {
  if (a.w[0] != b.w[0]) return a.w[0] < b.w[0];
  if (a.w[1] != b.w[1]) return a.w[1] < b.w[1];
  if (a.w[2] != b.w[2]) return a.w[2] < b.w[2];
  return a.w[3] < b.w[3];
}
inline bool operator==(const SortKey& a, const SortKey& b) {
  return a.w[0] == b.w[0] && a.w[1] == b.w[1] && a.w[2] == b.w[2] && a.w[3] == b.w[3];
}

// The order of two whole 40-byte term records: by their keys only.
inline int CompareTermRecords(KeyOrder order, const unsigned char* a, const unsigned char* b) {
  return CompareKeys(order, a + kWrdDataSize, b + kWrdDataSize);
}

}  // namespace kit
