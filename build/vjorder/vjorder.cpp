// The term sort: XTRACTED.TXT becomes SORTED.TXT, the same term records as sorted
// runs of 4500 (the last run may be shorter). One source built twice:
// VJORDERC sorts by the character order, VJORDERN by the numeric order.
//
// Each run holds exactly the records of its 4500-record stretch of the input, as
// the old three-chunk sort and merge made it; one sort of the stretch gives the
// same run (records of equal keys keep their extract order, which the old sort
// left free) without the hand quicksort's quadratic time on sorted input. The
// sort is a radix sort on the key bytes (build/common/keysort.h), as it must
// handle many equal words.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "build/common/keys.h"
#include "build/common/keysort.h"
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

// One worker's memory: a block of output, a run read in, the sort's tables.
constexpr int64_t kRunBytes = static_cast<int64_t>(kRunRecords) * kit::kTermRecSize;
constexpr int64_t kWorkerMemory = (kBatchRuns + 1) * kRunBytes + 64 * static_cast<int64_t>(kRunRecords);
constexpr int64_t kMainMemory = 8 << 20;

int Order() {
  FILE* in = plat::dos_fopen(kInName, "rb");
  if (!in) kit::PipeFail(kProgram, kit::PipeFault::OpenInput, kInName);
  // Mapped when the mapping leaves room for a worker, else read. A file
  // shortened or failing under the view reads as zero bytes and is reported
  // once the runs are out.
  plat::FileView view;
  if (!view.open(in, kWorkerMemory + kMainMemory)) kit::PipeFail(kProgram, kit::PipeFault::Read, kInName);
  FILE* out = plat::dos_fopen(kOutName, "wb");
  if (!out) kit::PipeFail(kProgram, kit::PipeFault::OpenOutput, kOutName);

  // Every run is its own stretch of the input and of the output. The workers
  // sort the runs of one batch after another, reading the extract through the
  // view, and one writer puts out the finished batches in order. A last
  // stretch that ends inside a record was cut short: the runs before it are
  // written, then the read fault is shown.
  const int64_t size = view.size();
  const int64_t tail = size % kRunBytes;
  const bool cut = tail % kit::kTermRecSize != 0;
  const int64_t runs = size / kRunBytes + (tail > 0 && !cut ? 1 : 0);
  const int64_t sorted_bytes = std::min(size, runs * kRunBytes);
  const bool mapped = view.data() != nullptr;
  const int64_t batches = (runs + kBatchRuns - 1) / kBatchRuns;
  const int workers = kit::ThreadsForMemory(kit::WorkerCount(std::min(size / kBytesPerWorker, kMaxSortWorkers)),
                                            kWorkerMemory, kMainMemory);
  kit::BlockWriter writer(out, static_cast<size_t>(kBatchRuns * kRunBytes), workers + 1, true,
                          workers > 1);
  std::atomic<int64_t> next{0};
  kit::RunWorkers(
      workers,
      [&](int) {
        kit::KeySorter<kOrder> sorter;
        std::vector<unsigned char> inbuff(mapped ? 0 : static_cast<size_t>(kRunBytes));
        for (;;) {
          kit::BlockWriter::Block* b = writer.Take();   // before the batch: see BlockWriter
          if (!b) return;
          const int64_t batch = next++;
          if (batch >= batches) {
            writer.Give(b);
            return;
          }
          b->offset = batch * kBatchRuns * kRunBytes;
          const int64_t end = std::min(sorted_bytes, b->offset + kBatchRuns * kRunBytes);
          for (int64_t at = b->offset; at < end; at += kRunBytes) {
            const size_t bytes = static_cast<size_t>(std::min(kRunBytes, end - at));
            const unsigned char* src = mapped ? view.data() + at : inbuff.data();
            if (!mapped) view.copy(at, bytes, inbuff.data());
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
      },
      [&writer] { writer.Abandon(); });
  const bool written = writer.Finish();
  if (view.damaged() || cut) kit::PipeFail(kProgram, kit::PipeFault::Read, kInName);
  if (!written) kit::PipeFail(kProgram, kit::PipeFault::Write, kOutName);
  std::fclose(in);
  kit::CloseChecked(kProgram, out, kOutName);
  return 0;
}

}  // namespace

int main() { return kit::PipeMain(kProgram, Order); }
