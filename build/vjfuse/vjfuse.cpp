// The run merge: SORTED.TXT (sorted runs of 4500 term records) becomes MERGED.TXT,
// all records in one key order. One source built twice: VJFUSEC (character order,
// deletes SORTED.TXT after its first pass) and VJFUSEN (numeric order).
//
// The old merge took three runs at a time, pass after pass, between MERGED.TXT and
// the pass file xxxxx0.vjd. This one merges all runs in one pass through a loser
// tree, reading SORTED.TXT through a read-only view (mapped, or read where
// memory is short); the records and their order are the same (equal keys keep
// their run order), and the pass file is left as the three-way passes left it:
// empty when their count was odd, gone when even.
// A large file is merged by several workers at once, each taking one range of
// keys from every run, where it finds the range's bounds itself (a table of
// every range's bounds grew with the square of the file); one writer puts
// their output at its places.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "build/common/keys.h"
#include "build/common/keysort.h"
#include "build/common/pipefile.h"
#include "build/common/terms.h"
#include "platform/dosfs.h"
#include "platform/filemap.h"

#if VJFUSE_NUMERIC
static constexpr kit::KeyOrder kOrder = kit::KeyOrder::Numeric;
static constexpr const char* kProgram = "VJFUSEN";
static constexpr bool kDeletesSorted = false;
#else
static constexpr kit::KeyOrder kOrder = kit::KeyOrder::Character;
static constexpr const char* kProgram = "VJFUSEC";
static constexpr bool kDeletesSorted = true;
#endif

namespace {

constexpr int64_t kSortedRun = 4500;        // records per run of SORTED.TXT
// The tests build a variant with small blocks and small shares, so that the
// block hand-over and the ranges of several workers are exercised by small files.
#ifndef VJFUSE_BLOCK_RECORDS
#define VJFUSE_BLOCK_RECORDS 16384
#endif
#ifndef VJFUSE_RECORDS_PER_WORKER
#define VJFUSE_RECORDS_PER_WORKER 409600
#endif
constexpr int64_t kBlockRecords = VJFUSE_BLOCK_RECORDS;          // one write: 655360 bytes
constexpr int64_t kRecordsPerWorker = VJFUSE_RECORDS_PER_WORKER;  // 16 MB: fewer records are not worth a thread more
constexpr int kRangesPerWorker = 4;          // ranges of keys taken by the workers in turn
#ifndef VJFUSE_FAN_IN
#define VJFUSE_FAN_IN 64
#endif
constexpr int kFanIn = VJFUSE_FAN_IN;        // more runs are gathered and sorted
// A gathered range is sorted mostly within the processor's caches: 2 x 2.6 MB of records.
constexpr int64_t kMaxRangeRecords = 1 << 16;
constexpr int64_t R = kit::kTermRecSize;
#ifndef VJFUSE_STREAM_RECORDS
#define VJFUSE_STREAM_RECORDS 32
#endif
constexpr int64_t kStreamRecords = VJFUSE_STREAM_RECORDS;   // one stream's buffer

const char* const kSortedName = "sorted.txt";
const char* const kMergedName = "merged.txt";
const char* const kPassName = "xxxxx0.vjd";

inline kit::SortKey KeyOf(const unsigned char* rec) {
  return kit::MakeSortKey(kOrder, rec + kit::kWrdDataSize);
}

// The key of the record at byte `at` of SORTED.TXT.
inline kit::SortKey KeyAt(const plat::FileView& in, int64_t at) {
  if (in.data()) return KeyOf(in.data() + at);
  unsigned char rec[R];
  in.copy(at, R, rec);
  return KeyOf(rec);
}

// A stretch of one run of the file, bytes [from, end), read through a small
// buffer of its own: the heads of all streams then lie in a few pages side by
// side, where the mapping would spread them over a page each.
struct Stream {
  int64_t from = 0;
  int64_t end = 0;
  unsigned char* buf = nullptr;
  const unsigned char* at = nullptr;      // the head, in buf
  const unsigned char* at_end = nullptr;
  kit::SortKey key;   // greater than every key once done
  bool done() const { return at == at_end && from == end; }
};

// Where one worker's range of keys begins in a run: the records of keys below
// the range's first key, and in the runs before the one that key was sampled
// from also those of that key itself, since equal keys leave in run order.
struct Split {
  kit::SortKey key;
  int run;
};
bool operator<(const Split& a, const Split& b) {
  return a.key < b.key || (a.key == b.key && a.run < b.run);
}

// The first record of a run (at byte `run`) not below the split, at or after
// `lo` (a bound of a split before): a gallop from there, then a binary search.
int64_t Bound(const plat::FileView& in, int64_t run, int64_t count, const Split& split, int s, int64_t lo) {
  auto below = [&](int64_t i) {
    const kit::SortKey k = KeyAt(in, run + i * R);
    return k < split.key || (s < split.run && k == split.key);
  };
  int64_t hi = lo;
  for (int64_t step = 1; hi < count && below(hi); step *= 2) {
    lo = hi + 1;
    hi = lo + step;
  }
  hi = std::min(hi, count);
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (below(mid)) lo = mid + 1; else hi = mid;
  }
  return lo;
}

// A stretch of records of the file: bytes [from, end).
struct Span {
  int64_t from;
  int64_t end;
};

// One worker's merge of one range of keys: its stretch of every run, written
// from `out_at` on. Equal keys leave in run order, so the output is exactly the
// stretch of the whole merge that holds the range's keys. Many runs are
// gathered and sorted instead: a tree over thousands of runs would miss the
// processor's caches at every level.
class Merger {
 public:
  Merger(kit::BlockWriter& writer, const plat::FileView& in) : writer_(writer), in_(in) {}

  bool Merge(const std::vector<Span>& spans, int64_t out_at) {
    const int k = static_cast<int>(spans.size());
    int64_t total = 0;
    for (const Span& sp : spans) total += (sp.end - sp.from) / R;
    if (total == 0) return true;
    out_at_ = out_at;
    block_ = writer_.Take();
    if (!block_) return false;
    auto emit = [this](const unsigned char* rec) {
      std::memcpy(block_->data + block_->size, rec, R);
      block_->size += R;
      if (block_->size == writer_.block_bytes()) Flush(true);
      return block_ != nullptr;
    };
    if (k <= kFanIn) {
      Tree(spans, emit);
    } else {
      // Many runs: the range's stretches side by side in run order, sorted
      // stably by key, are the merge's output (equal keys in run order), for
      // far fewer comparisons than a tree over thousands of runs.
      if (work_records_ < total) {   // not zero-filled: written before it is read
        work_records_ = total + total / 4;
        work_.reset(new unsigned char[static_cast<size_t>(2 * work_records_ * R)]);
      }
      unsigned char* const gathered = work_.get();
      unsigned char* to = gathered;
      for (const Span& sp : spans) {
        in_.copy(sp.from, static_cast<size_t>(sp.end - sp.from), to);
        to += sp.end - sp.from;
      }
      unsigned char* const sorted = gathered + work_records_ * R;
      sorter_.Sort(gathered, static_cast<size_t>(total), sorted);
      for (int64_t at = 0, bytes = total * R; at < bytes && block_;) {
        const int64_t n = std::min<int64_t>(bytes - at, static_cast<int64_t>(writer_.block_bytes() - block_->size));
        std::memcpy(block_->data + block_->size, sorted + at, static_cast<size_t>(n));
        block_->size += static_cast<size_t>(n);
        at += n;
        if (block_->size == writer_.block_bytes()) Flush(true);
      }
    }
    if (!block_) return false;   // a write failed
    Flush(false);
    return true;
  }

 private:
  struct Node {
    kit::SortKey key;   // of the stream's head
    int s;
  };

  // The spans merged through a loser tree, each record handed to `sink`, which
  // returns false to stop.
  template <typename Sink>
  void Tree(const std::vector<Span>& spans, Sink sink) {
    const int k = static_cast<int>(spans.size());
    if (buffer_streams_ < k) {   // not zero-filled: each buffer is filled before it is read
      buffers_.reset(new unsigned char[static_cast<size_t>(k * kStreamRecords * R)]);
      buffer_streams_ = k;
    }
    streams_.assign(static_cast<size_t>(k), Stream());
    int64_t total = 0;
    for (int s = 0; s < k; ++s) {
      Stream& st = streams_[static_cast<size_t>(s)];
      st.from = spans[static_cast<size_t>(s)].from;
      st.end = spans[static_cast<size_t>(s)].end;
      total += (st.end - st.from) / R;
      st.buf = buffers_.get() + s * kStreamRecords * R;
      st.at = st.at_end = st.buf;
      Head(st);
    }
    // Loser tree: tree_[0] is the winner, tree_[1..k-1] the losers, each with
    // its head's key at hand; the start nodes (stream -1, key 0) come before
    // every real head, and the first adjustments push them out.
    k_ = k;
    tree_.assign(static_cast<size_t>(k), Node{kit::SortKey{{0, 0, 0, 0}}, -1});
    for (int s = k - 1; s >= 0; --s) Adjust(s);
    for (int64_t i = 0; i < total; ++i) {
      const int w = tree_[0].s;
      Stream& st = streams_[static_cast<size_t>(w)];
      if (!sink(st.at)) return;
      st.at += R;
      const kit::SortKey taken = st.key;
      Head(st);
      // A next record of the same key still comes first: every other head is
      // above that key or equal to it in a later run.
      if (!st.done() && st.key == taken) continue;
      Adjust(w);
    }
  }

  // Whether x's head comes before y's: by key, then by stream (earlier runs
  // first); the start nodes (stream -1, key 0) before all.
  static bool Before(const Node& x, const Node& y) {
    if (x.key.w[0] != y.key.w[0]) return x.key.w[0] < y.key.w[0];
    if (x.key.w[1] != y.key.w[1]) return x.key.w[1] < y.key.w[1];
    if (x.key.w[2] != y.key.w[2]) return x.key.w[2] < y.key.w[2];
    if (x.key.w[3] != y.key.w[3]) return x.key.w[3] < y.key.w[3];
    return x.s < y.s;
  }

  void Adjust(int s) {
    Node cur{streams_[static_cast<size_t>(s)].key, s};
    for (int t = (s + k_) >> 1; t > 0; t >>= 1)
      if (Before(tree_[static_cast<size_t>(t)], cur)) std::swap(cur, tree_[static_cast<size_t>(t)]);
    tree_[0] = cur;
  }

  // A finished stream sorts last: its first word is above every class byte of a key.
  void Head(Stream& st) const {
    if (st.at == st.at_end && st.from < st.end) {
      const int64_t bytes = std::min<int64_t>(kStreamRecords * R, st.end - st.from);
      in_.copy(st.from, static_cast<size_t>(bytes), st.buf);
      st.from += bytes;
      st.at = st.buf;
      st.at_end = st.buf + bytes;
    }
    st.key = st.at < st.at_end ? KeyOf(st.at) : kit::SortKey{{~uint64_t{0}, 0, 0, 0}};
  }

  void Flush(bool more) {
    block_->offset = out_at_;
    out_at_ += static_cast<int64_t>(block_->size);
    writer_.Put(block_);
    block_ = more ? writer_.Take() : nullptr;
  }

  kit::BlockWriter& writer_;
  const plat::FileView& in_;
  kit::BlockWriter::Block* block_ = nullptr;
  int64_t out_at_ = 0;
  std::vector<Stream> streams_;
  std::unique_ptr<unsigned char[]> buffers_;
  int buffer_streams_ = 0;
  std::unique_ptr<unsigned char[]> work_;
  int64_t work_records_ = 0;
  std::vector<Node> tree_;
  int k_ = 0;
  kit::KeySorter<kOrder> sorter_;
};

// The memory one worker holds: a block of output, a stream buffer and a bound
// for every run, and the work buffers and sort tables of a gathered range.
int64_t WorkerMemory(int64_t total, int k) {
  const int64_t range = std::min(total, kMaxRangeRecords) + 1;
  return kBlockRecords * R + int64_t{k} * (kStreamRecords * R + 32) + range * (2 * R * 5 / 4 + 64);
}
constexpr int64_t kMainMemory = 16 << 20;   // the samples and splits, the program itself

// The one pass: all runs of SORTED.TXT merged into `out`; false when a write
// failed. A large file is cut by key into ranges, a few for each worker, which
// the workers take one after another, so that a worker the machine holds back
// leaves its share to the others: the keys that split the file are quantiles
// of keys sampled from its runs, and each range begins in every run where a
// search finds it, so that its output's place is known. Out of memory, it
// throws std::bad_alloc.
bool MergeAll(const plat::FileView& in, int64_t total, FILE* out) {
  const int k = static_cast<int>((total + kSortedRun - 1) / kSortedRun);
  auto run_at = [](int s) { return static_cast<int64_t>(s) * kSortedRun * R; };
  auto run_count = [total](int s) { return std::min(kSortedRun, total - static_cast<int64_t>(s) * kSortedRun); };
  const int wanted = kit::WorkerCount(total / kRecordsPerWorker);
  const int workers = kit::ThreadsForMemory(wanted, WorkerMemory(total, k), kMainMemory);
  // Ranges enough for the workers to take in turn, and small enough for the work
  // buffers of a gathered range; as many when memory holds the workers back,
  // so that their ranges stay as small.
  const int parts = static_cast<int>(std::max<int64_t>(wanted > 1 ? kRangesPerWorker * wanted : 1,
                                                       (total + kMaxRangeRecords - 1) / kMaxRangeRecords));
  std::vector<Split> splits;
  if (parts > 1) {
    // The runs hold alike spread keys, so the samples of each run are taken at
    // places shifted by a phase of their own: fixed places would give keys
    // bunched about a few quantiles of every run.
    const int64_t per_run = std::max<int64_t>(2, std::min<int64_t>(64, std::max(16384, 32 * parts) / k));
    std::vector<Split> samples;
    samples.reserve(static_cast<size_t>(per_run * k));
    for (int s = 0; s < k; ++s) {
      const int64_t phase = (static_cast<uint32_t>(s) * 2654435761u) >> 22;   // 0 to 1023
      for (int64_t j = 0; j < per_run; ++j)
        samples.push_back({KeyAt(in, run_at(s) + run_count(s) * (j * 1024 + phase) / (per_run * 1024) * R), s});
    }
    std::sort(samples.begin(), samples.end());
    for (int p = 1; p < parts; ++p)
      splits.push_back(samples[samples.size() * static_cast<size_t>(p) / static_cast<size_t>(parts)]);
  }
  kit::BlockWriter writer(out, static_cast<size_t>(kBlockRecords * R), workers + 1, false, workers > 1);
  std::atomic<bool> ok{true};
  std::atomic<int> next{0};
  kit::RunWorkers(
      workers,
      [&](int) {
        Merger merger(writer, in);
        // A worker takes its ranges in rising order, so each range's bounds lie
        // at or after the ends of the worker's range before.
        std::vector<int64_t> ends(static_cast<size_t>(k), 0);
        std::vector<Span> spans(static_cast<size_t>(k));
        for (int p = next++; p < parts && ok.load(); p = next++) {
          int64_t out_at = 0;
          for (int s = 0; s < k; ++s) {
            int64_t& end = ends[static_cast<size_t>(s)];
            const int64_t from = p == 0 ? 0 : Bound(in, run_at(s), run_count(s), splits[static_cast<size_t>(p) - 1], s, end);
            end = p + 1 == parts ? run_count(s) : Bound(in, run_at(s), run_count(s), splits[static_cast<size_t>(p)], s, from);
            spans[static_cast<size_t>(s)] = {run_at(s) + from * R, run_at(s) + end * R};
            out_at += from * R;
          }
          if (!merger.Merge(spans, out_at)) ok = false;
        }
      },
      [&writer] { writer.Abandon(); });
  return writer.Finish() && ok.load();
}

FILE* OpenIn(const char* name) {
  FILE* f = plat::dos_fopen(name, "rb");
  if (!f) kit::PipeFail(kProgram, kit::PipeFault::OpenInput, name);
  return f;
}

FILE* OpenOut(const char* name) {
  FILE* f = plat::dos_fopen(name, "wb");
  if (!f) kit::PipeFail(kProgram, kit::PipeFault::OpenOutput, name);
  return f;
}

void Remove(const char* name) {
  if (!plat::dos_remove(name)) kit::PipeFail(kProgram, kit::PipeFault::Delete, name);
}

int Fuse() {
  FILE* sorted = OpenIn(kSortedName);
  const int64_t size = plat::file_size(sorted);
  if (size < 0 || size % R != 0) kit::PipeFail(kProgram, kit::PipeFault::Read, kSortedName);
  if (size == 0) {
    std::fclose(sorted);
    kit::CloseChecked(kProgram, OpenOut(kMergedName), kMergedName);
    return 0;
  }
  const int64_t total = size / R;
  const int64_t runs = (total + kSortedRun - 1) / kSortedRun;  // file_sectors
  int three_way_passes = 1;
  for (int64_t reach = 3; reach < runs; reach *= 3) ++three_way_passes;

  // Mapped when the mapping leaves room for one worker, else read.
  plat::FileView view;
  const int k = static_cast<int>(runs);
  if (!view.open(sorted, WorkerMemory(total, k) + kMainMemory) || view.size() != size)
    kit::PipeFail(kProgram, kit::PipeFault::Read, kSortedName);
  std::fclose(sorted);
  FILE* out = OpenOut(kMergedName);
  const bool written = MergeAll(view, total, out);
  // A file shortened or failing under the merge reads as zero bytes: the
  // merge is no merge of it.
  if (view.damaged()) kit::PipeFail(kProgram, kit::PipeFault::Read, kSortedName);
  if (!written) kit::PipeFail(kProgram, kit::PipeFault::Write, kMergedName);
  kit::CloseChecked(kProgram, out, kMergedName);
  if (kDeletesSorted) Remove(kSortedName);
  // The three-way passes ended in MERGED.TXT when their count was odd, having
  // just created the empty pass file for the next; when even, in the pass file,
  // which was then renamed to MERGED.TXT.
  if (three_way_passes % 2 == 1) {
    kit::CloseChecked(kProgram, OpenOut(kPassName), kPassName);
  } else if (plat::file_exists(kPassName)) {
    Remove(kPassName);
  }
  return 0;
}
}  // namespace

int main() { return kit::PipeMain(kProgram, Fuse); }
