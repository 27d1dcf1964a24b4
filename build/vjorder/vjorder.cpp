// The term sort: XTRACTED.TXT becomes SORTED.TXT, the same term records as sorted
// runs of 4500 (the last run may be shorter). One source built twice:
// VJORDERC sorts by the character order, VJORDERN by the numeric order.
//
// Each run holds exactly the records of its 4500-record stretch of the input, as
// the old three-chunk sort and merge made it; one sort of the stretch gives the
// same run (records of equal keys keep their extract order, which the old sort
// left free) without the hand quicksort's quadratic time on sorted input. The
// sort is a radix sort on the key bytes, as it must handle many equal words.
#include <algorithm>
#include <atomic>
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

namespace {

struct Item {
  kit::SortKey key;
  uint32_t at;   // the record's place in the stretch
};

inline unsigned Digit(const Item& it, int byte) {
  return static_cast<unsigned>(it.key.w[byte >> 3] >> (56 - 8 * (byte & 7))) & 0xFF;
}

inline bool Before(const Item& a, const Item& b) {
  return a.key < b.key || (a.key == b.key && a.at < b.at);
}

// Sorts by key, equal keys in their order of input: a most-significant-digit
// radix sort over the 31 bytes of the sort key (stable distribution), with
// insertion sort for small groups. Keys of many equal words cost no comparisons.
void RadixSort(Item* a, Item* spare, size_t n, int byte) {
  constexpr size_t kSmall = 24;
  if (n <= kSmall) {
    for (size_t i = 1; i < n; ++i) {
      const Item x = a[i];
      size_t j = i;
      for (; j > 0 && Before(x, a[j - 1]); --j) a[j] = a[j - 1];
      a[j] = x;
    }
    return;
  }
  for (; byte < 31; ++byte) {
    size_t count[256] = {};
    for (size_t i = 0; i < n; ++i) ++count[Digit(a[i], byte)];
    if (count[Digit(a[0], byte)] == n) continue;  // one digit for all: the next byte decides
    size_t start[256];
    size_t sum = 0;
    for (int d = 0; d < 256; ++d) {
      start[d] = sum;
      sum += count[d];
    }
    for (size_t i = 0; i < n; ++i) spare[start[Digit(a[i], byte)]++] = a[i];
    std::copy(spare, spare + n, a);
    for (size_t from = 0, d = 0; d < 256; from += count[d], ++d)
      if (count[d] > 1) RadixSort(a + from, spare + from, count[d], byte + 1);
    return;
  }
  // All 31 bytes equal: the group stays in its order of input.
}

// One worker's buffers: the stretch as read, its sort items and the sorted run.
struct RunSorter {
  std::vector<unsigned char> inbuff = std::vector<unsigned char>(kRunRecords * kit::kTermRecSize);
  std::vector<unsigned char> flushbuff = std::vector<unsigned char>(kRunRecords * kit::kTermRecSize);
  std::vector<Item> items = std::vector<Item>(kRunRecords);
  std::vector<Item> spare = std::vector<Item>(kRunRecords);

  void Sort(size_t n) {
    for (size_t i = 0; i < n; ++i)
      items[i] = {kit::MakeSortKey(kOrder, &inbuff[i * kit::kTermRecSize + kit::kWrdDataSize]),
                  static_cast<uint32_t>(i)};
    RadixSort(items.data(), spare.data(), n, 0);
    for (size_t i = 0; i < n; ++i)
      std::memcpy(&flushbuff[i * kit::kTermRecSize], &inbuff[items[i].at * kit::kTermRecSize],
                  kit::kTermRecSize);
  }
};

}  // namespace

int main() {
  FILE* in = plat::dos_fopen(kInName, "rb");
  if (!in) kit::PipeFail(kProgram, kit::PipeFault::OpenInput, kInName);
  FILE* out = plat::dos_fopen(kOutName, "wb");
  if (!out) kit::PipeFail(kProgram, kit::PipeFault::OpenOutput, kOutName);

  // Every run is its own stretch of the input and its own stretch of the output,
  // so the runs are sorted on several threads at once, each reading and writing
  // its stretches at their places. A last stretch that ends inside a record was
  // cut short: the runs before it are written, then the read fault is shown.
  const int64_t size = plat::file_size(in);
  if (size < 0) kit::PipeFail(kProgram, kit::PipeFault::Read, kInName);
  constexpr int64_t kRunBytes = static_cast<int64_t>(kRunRecords) * kit::kTermRecSize;
  const int64_t tail = size % kRunBytes;
  const bool cut = tail % kit::kTermRecSize != 0;
  const int64_t runs = size / kRunBytes + (tail > 0 && !cut ? 1 : 0);
  std::atomic<int64_t> next{0};
  std::atomic<int> fault{-1};
  kit::RunWorkers(kit::WorkerCount(runs), [&](int) {
    RunSorter sorter;
    for (int64_t r = next++; r < runs && fault.load() < 0; r = next++) {
      const int64_t at = r * kRunBytes;
      const size_t n = static_cast<size_t>(std::min(kRunBytes, size - at) / kit::kTermRecSize);
      const size_t bytes = n * kit::kTermRecSize;
      if (plat::read_at(in, sorter.inbuff.data(), bytes, at) != static_cast<int64_t>(bytes)) {
        fault = static_cast<int>(kit::PipeFault::Read);   // the file shrank under us
        return;
      }
      sorter.Sort(n);
      if (!plat::write_at(out, sorter.flushbuff.data(), bytes, at)) {
        fault = static_cast<int>(kit::PipeFault::Write);
        return;
      }
    }
  });
  if (fault.load() == static_cast<int>(kit::PipeFault::Read) || cut)
    kit::PipeFail(kProgram, kit::PipeFault::Read, kInName);
  if (fault.load() >= 0) kit::PipeFail(kProgram, kit::PipeFault::Write, kOutName);
  std::fclose(in);
  kit::CloseChecked(kProgram, out, kOutName);
  return 0;
}
