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
// Inline: the sort and the merge ask it once or more for every record.
inline uint64_t Big64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}
// The 31 bytes (class, key bytes 0 to 29) as one big-endian number in four words.
inline SortKey MakeSortKey(KeyOrder order, const unsigned char* key) {
  const bool neg = order == KeyOrder::Numeric && key[0] == '-';
  const uint64_t flip = neg ? ~uint64_t{0} : 0;
  const uint64_t cls = neg ? 0 : 1;
  SortKey k;
  k.w[0] = (cls << 56) | ((Big64(key) ^ flip) >> 8);
  k.w[1] = Big64(key + 7) ^ flip;
  k.w[2] = Big64(key + 15) ^ flip;
  k.w[3] = (Big64(key + 22) ^ flip) << 8;
  return k;
}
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
