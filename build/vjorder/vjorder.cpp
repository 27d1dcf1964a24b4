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
#include "platform/filemap.h"

#if VJORDER_NUMERIC
static constexpr kit::KeyOrder kOrder = kit::KeyOrder::Numeric;
static constexpr const char* kProgram = "VJORDERN";
#else
static constexpr kit::KeyOrder kOrder = kit::KeyOrder::Character;
static constexpr const char* kProgram = "VJORDERC";
#endif

static constexpr size_t kRunRecords = 4500;  // three chunks of 60000 bytes
static constexpr int64_t kBatchRuns = 4;     // runs sorted and written at once: 720000 bytes
// The tests build a variant with a small share per worker, so that small files
// are sorted by several workers at once.
#ifndef VJORDER_BYTES_PER_WORKER
#define VJORDER_BYTES_PER_WORKER (16 << 20)
#endif
static constexpr int64_t kBytesPerWorker = VJORDER_BYTES_PER_WORKER;   // less is not worth a thread more
#ifndef VJORDER_MAX_WORKERS
#define VJORDER_MAX_WORKERS 3
#endif
// Three sorting threads keep the one writer busy; more only crowd the memory.
static constexpr int64_t kMaxSortWorkers = VJORDER_MAX_WORKERS;
static constexpr int64_t kReleaseBatches = 48;   // the extract's pages are let go 34 MB at a time
static const char* const kInName = "xtracted.txt";
static const char* const kOutName = "sorted.txt";

namespace {

// A record's place in its stretch and the first 8 bytes of its sort key (the
// class byte and key bytes 0 to 6), which decide the order of most words.
struct Item {
  uint64_t head;
  uint32_t at;
};

// Sorts a stretch by key, equal keys in their order of input. A stable radix
// sort over the 8 bytes of the items' key heads, lowest byte first, skips every
// byte that all keys share; then each group of equal heads whose keys differ
// further is put in order by the rest of the key, stably. Keys of many equal
// words cost no comparisons, and short words none at all.
struct RunSorter {
  std::vector<kit::SortKey> keys = std::vector<kit::SortKey>(kRunRecords);
  std::vector<Item> items = std::vector<Item>(kRunRecords);
  std::vector<Item> spare = std::vector<Item>(kRunRecords);

  void Sort(const unsigned char* in, size_t n, unsigned char* out) {
    if (n == 0) return;
    static thread_local size_t count[8][256];
    std::memset(count, 0, sizeof count);
    for (size_t i = 0; i < n; ++i) {
      keys[i] = kit::MakeSortKey(kOrder, &in[i * kit::kTermRecSize + kit::kWrdDataSize]);
      const uint64_t h = keys[i].w[0];
      items[i] = {h, static_cast<uint32_t>(i)};
      for (int b = 0; b < 8; ++b) ++count[b][(h >> (8 * b)) & 0xFF];
    }
    Item* from = items.data();
    Item* to = spare.data();
    for (int b = 0; b < 8; ++b) {
      size_t* c = count[b];
      if (c[(from[0].head >> (8 * b)) & 0xFF] == n) continue;   // one digit for all
      size_t sum = 0;
      for (int d = 0; d < 256; ++d) {
        const size_t k = c[d];
        c[d] = sum;
        sum += k;
      }
      for (size_t i = 0; i < n; ++i) to[c[(from[i].head >> (8 * b)) & 0xFF]++] = from[i];
      std::swap(from, to);
    }
    for (size_t i = 0; i < n;) {
      size_t j = i + 1;
      while (j < n && from[j].head == from[i].head) ++j;
      if (j - i > 1) SortTails(from + i, from + j);
      i = j;
    }
    for (size_t i = 0; i < n; ++i)
      std::memcpy(&out[i * kit::kTermRecSize], &in[from[i].at * kit::kTermRecSize], kit::kTermRecSize);
  }

 private:
  // A group of equal heads, in input order: by the rest of the key, stably.
  void SortTails(Item* first, Item* last) {
    const kit::SortKey& k0 = keys[first->at];
    bool same = true;
    for (Item* p = first + 1; p < last && same; ++p) same = keys[p->at] == k0;
    if (same) return;
    std::stable_sort(first, last, [this](const Item& x, const Item& y) { return keys[x.at] < keys[y.at]; });
  }
};

}  // namespace

int main() {
  FILE* in = plat::dos_fopen(kInName, "rb");
  if (!in) kit::PipeFail(kProgram, kit::PipeFault::OpenInput, kInName);
  FILE* out = plat::dos_fopen(kOutName, "wb");
  if (!out) kit::PipeFail(kProgram, kit::PipeFault::OpenOutput, kOutName);

  // Every run is its own stretch of the input and of the output. The workers
  // sort the runs of one batch after another, reading the extract through a
  // read-only mapping (or, where it cannot be mapped, with reads of their own),
  // and one writer puts out the finished batches in order. A last stretch that
  // ends inside a record was cut short: the runs before it are written, then
  // the read fault is shown.
  const int64_t size = plat::file_size(in);
  if (size < 0) kit::PipeFail(kProgram, kit::PipeFault::Read, kInName);
  constexpr int64_t kRunBytes = static_cast<int64_t>(kRunRecords) * kit::kTermRecSize;
  const int64_t tail = size % kRunBytes;
  const bool cut = tail % kit::kTermRecSize != 0;
  const int64_t runs = size / kRunBytes + (tail > 0 && !cut ? 1 : 0);
  const int64_t sorted_bytes = std::min(size, runs * kRunBytes);
  plat::FileView view;
  const bool mapped = view.open(in) && view.size() >= sorted_bytes;
  const int64_t batches = (runs + kBatchRuns - 1) / kBatchRuns;
  const int workers = kit::WorkerCount(std::min(size / kBytesPerWorker, kMaxSortWorkers));
  kit::BlockWriter writer(out, static_cast<size_t>(kBatchRuns * kRunBytes), workers + 1, true,
                          workers > 1);
  std::atomic<int64_t> next{0};
  std::atomic<bool> read_fault{false};
  kit::RunWorkers(workers, [&](int) {
    RunSorter sorter;
    std::vector<unsigned char> inbuff(mapped ? 0 : static_cast<size_t>(kRunBytes));
    for (;;) {
      kit::BlockWriter::Block* b = writer.Take();   // before the batch: see BlockWriter
      if (!b) return;
      const int64_t batch = next++;
      if (batch >= batches || read_fault.load()) {
        writer.Give(b);
        return;
      }
      b->offset = batch * kBatchRuns * kRunBytes;
      const int64_t end = std::min(sorted_bytes, b->offset + kBatchRuns * kRunBytes);
      for (int64_t at = b->offset; at < end; at += kRunBytes) {
        const size_t bytes = static_cast<size_t>(std::min(kRunBytes, end - at));
        const unsigned char* src = mapped ? view.data() + at : inbuff.data();
        if (!mapped && plat::read_at(in, inbuff.data(), bytes, at) != static_cast<int64_t>(bytes)) {
          read_fault = true;   // the file shrank under us
          writer.Give(b);
          writer.Abandon();    // the batches after it wait for it in vain
          return;
        }
        sorter.Sort(src, bytes / kit::kTermRecSize, b->data + (at - b->offset));
      }
      // What the workers have read leaves the process's memory now and then,
      // a few batches behind the one just sorted (others may still read there):
      // each release costs every thread's processor a flush of its mappings.
      if (mapped && batch % kReleaseBatches == kReleaseBatches - 1 && batch >= kReleaseBatches + workers)
        view.release((batch - kReleaseBatches - workers) * kBatchRuns * kRunBytes,
                     (batch - workers) * kBatchRuns * kRunBytes);
      b->size = static_cast<size_t>(end - b->offset);
      writer.Put(b);
    }
  });
  const bool written = writer.Finish();
  if (read_fault.load() || cut) kit::PipeFail(kProgram, kit::PipeFault::Read, kInName);
  if (!written) kit::PipeFail(kProgram, kit::PipeFault::Write, kOutName);
  std::fclose(in);
  kit::CloseChecked(kProgram, out, kOutName);
  return 0;
}
