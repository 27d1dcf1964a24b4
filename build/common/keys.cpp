// Key comparison for the sort, merge and counting programs. The numeric order
// exists for the numeric keys of the term extractor: a sign byte ("-" or blank)
// then the digits right-aligned, so a plain byte order ranks positive numbers
// and the reversed order ranks negative ones.
#include "build/common/keys.h"

#include <cstring>

namespace kit {

int CompareCharKeys(const unsigned char* a, const unsigned char* b) {
  const int c = std::memcmp(a, b, kTermLen);
  return (c > 0) - (c < 0);
}

// The old comparison reversed the byte order whenever either key began with "-".
// For keys of the extractor (first byte "-" or blank) that is the same as ranking
// every negative key first and reversing among them; stated this way it stays a
// consistent order also for keys of other first bytes, which the reversal alone
// would rank in a circle.
int CompareNumericKeys(const unsigned char* a, const unsigned char* b) {
  const bool neg_a = a[0] == '-';
  const bool neg_b = b[0] == '-';
  if (neg_a && neg_b) return -CompareCharKeys(a, b);
  if (neg_a) return -1;
  if (neg_b) return 1;
  return CompareCharKeys(a, b);
}

int CompareKeys(KeyOrder order, const unsigned char* a, const unsigned char* b) {
  return order == KeyOrder::Numeric ? CompareNumericKeys(a, b) : CompareCharKeys(a, b);
}

namespace {
uint64_t Big64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}
}  // namespace

// The 31 bytes (class, key bytes 0 to 29) as one big-endian number in four words.
SortKey MakeSortKey(KeyOrder order, const unsigned char* key) {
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

}  // namespace kit
