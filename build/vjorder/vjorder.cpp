// The term sort: XTRACTED.TXT becomes SORTED.TXT, the same term records as sorted
// runs of 4500 (the last run may be shorter). One source built twice:
// VJORDERC sorts by the character order, VJORDERN by the numeric order.
//
// Each run holds exactly the records of its 4500-record stretch of the input, as
// the old three-chunk sort and merge made it; one sort of the stretch gives the
// same run (records of equal keys keep their extract order, which the old sort
// left free) without the hand quicksort's quadratic time on sorted input.
#include <algorithm>
#include <cstdint>
#include <cstring>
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
  // The sort moves small items: the key's first word and the record's place;
  // the whole key is looked at only when the first words are equal.
  struct Item {
    uint64_t first;
    uint32_t at;   // the record's place in the stretch: equal keys keep their order
  };
  std::vector<Item> items(kRunRecords);
  std::vector<kit::SortKey> keys(kRunRecords);
  for (;;) {
    const size_t n = kit::ReadTermRecords(kProgram, in, inbuff.data(), kRunRecords, kInName);
    if (n == 0) break;
    for (size_t i = 0; i < n; ++i) {
      keys[i] = kit::MakeSortKey(kOrder, &inbuff[i * kit::kTermRecSize + kit::kWrdDataSize]);
      items[i] = {keys[i].w[0], static_cast<uint32_t>(i)};
    }
    const kit::SortKey* k = keys.data();
    std::sort(items.begin(), items.begin() + static_cast<long>(n), [k](const Item& a, const Item& b) {
      if (a.first != b.first) return a.first < b.first;
      if (k[a.at] < k[b.at]) return true;
      if (k[b.at] < k[a.at]) return false;
      return a.at < b.at;
    });
    for (size_t i = 0; i < n; ++i)
      std::memcpy(&flushbuff[i * kit::kTermRecSize], &inbuff[items[i].at * kit::kTermRecSize],
                  kit::kTermRecSize);
    kit::WriteChecked(kProgram, out, flushbuff.data(), n * kit::kTermRecSize, kOutName);
    if (n < kRunRecords) break;
  }
  std::fclose(in);
  kit::CloseChecked(kProgram, out, kOutName);
  return 0;
}
