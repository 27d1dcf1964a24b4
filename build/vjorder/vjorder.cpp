// The term sort: XTRACTED.TXT becomes SORTED.TXT, the same term records as sorted
// runs of 4500 (the last run may be shorter). One source built twice:
// VJORDERC sorts by the character order, VJORDERN by the numeric order.
//
// Each run holds exactly the records of its 4500-record stretch of the input, as
// the old three-chunk sort and merge made it; a stable sort of the stretch gives
// the same run (records of equal keys keep their extract order, which the old
// sort left free) without the hand quicksort's quadratic time on sorted input.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "build/common/keys.h"
#include "build/common/pipefile.h"
#include "build/common/terms.h"
#include "platform/dosfs.h"

#if VJORDER_NUMERIC
static constexpr kit::KeyOrder kOrder = kit::KeyOrder::Numeric;
static constexpr const char* kProgram = "VJORDERN";
#else
static constexpr kit::KeyOrder kOrder = kit::KeyOrder::Character;
static constexpr const char* kProgram = "VJORDERC";
#endif

static constexpr size_t kRunRecords = 4500;  // three chunks of 60000 bytes
static const char* const kInName = "xtracted.txt";
static const char* const kOutName = "sorted.txt";

int main() {
  FILE* in = plat::dos_fopen(kInName, "rb");
  if (!in) kit::PipeFail(kProgram, kit::PipeFault::OpenInput, kInName);
  FILE* out = plat::dos_fopen(kOutName, "wb");
  if (!out) kit::PipeFail(kProgram, kit::PipeFault::OpenOutput, kOutName);

  std::vector<unsigned char> inbuff(kRunRecords * kit::kTermRecSize);
  std::vector<unsigned char> flushbuff(kRunRecords * kit::kTermRecSize);
  std::vector<uint16_t> order(kRunRecords);
  for (;;) {
    const size_t n = kit::ReadTermRecords(kProgram, in, inbuff.data(), kRunRecords, kInName);
    if (n == 0) break;
    std::iota(order.begin(), order.begin() + static_cast<long>(n), uint16_t{0});
    const unsigned char* base = inbuff.data();
    std::stable_sort(order.begin(), order.begin() + static_cast<long>(n),
                     [base](uint16_t a, uint16_t b) {
                       return kit::CompareTermRecords(kOrder, base + a * kit::kTermRecSize,
                                                      base + b * kit::kTermRecSize) < 0;
                     });
    for (size_t i = 0; i < n; ++i)
      std::memcpy(&flushbuff[i * kit::kTermRecSize], base + order[i] * kit::kTermRecSize,
                  kit::kTermRecSize);
    kit::WriteChecked(kProgram, out, flushbuff.data(), n * kit::kTermRecSize, kOutName);
    if (n < kRunRecords) break;
  }
  std::fclose(in);
  kit::CloseChecked(kProgram, out, kOutName);
  return 0;
}
