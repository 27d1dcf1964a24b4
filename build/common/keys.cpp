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

}  // namespace kit
