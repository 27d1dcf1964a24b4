// The run merge: SORTED.TXT (sorted runs of 4500 term records) becomes MERGED.TXT,
// all records in one key order. One source built twice: VJFUSEC (character order,
// deletes SORTED.TXT after its first pass) and VJFUSEN (numeric order).
//
// The old merge took three runs at a time, pass after pass, between MERGED.TXT and
// the pass file xxxxx0.vjd. This one merges up to kMaxStreams runs at once through
// a loser tree, so one pass serves up to 18 million records; the records and their
// order are the same (equal keys keep their run order), and the pass file is left
// as the three-way passes left it: empty when their count was odd, gone when even.
// A large group is merged by several workers at once, each taking one range of
// keys from every run and writing it where that range belongs in the output.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "build/common/keys.h"
#include "build/common/pipefile.h"
#include "build/common/terms.h"
#include "platform/dosfs.h"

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
// The tests build a variant with a small fan-in and small buffers, so that the
// passes between the two pass files and the stream refills are exercised by small files.
#ifndef VJFUSE_MAX_STREAMS
#define VJFUSE_MAX_STREAMS 4096
#endif
#ifndef VJFUSE_BUFFER_RECORDS
#define VJFUSE_BUFFER_RECORDS 409600
#endif
constexpr int kMaxStreams = VJFUSE_MAX_STREAMS;              // runs merged at once
constexpr int64_t kBufferRecords = VJFUSE_BUFFER_RECORDS;    // all stream buffers (16 MB), shared by the workers
constexpr int64_t kMinStreamRecords = 16;   // smallest read of one stream
constexpr size_t kFlushRecords = 1500;      // output buffer of 60000 bytes
constexpr int64_t kRecordsPerWorker = 8192; // a group smaller than two of these is merged on one thread
constexpr int64_t R = kit::kTermRecSize;

const char* const kSortedName = "sorted.txt";
const char* const kMergedName = "merged.txt";
const char* const kPassName = "xxxxx0.vjd";

// One run being read: `left` records of it are still in the file from `offset`.
struct Stream {
  int64_t offset = 0;
  int64_t left = 0;
  unsigned char* buf = nullptr;
  int64_t cap = 0;   // buffer size in records
  int64_t pos = 0;
  int64_t len = 0;
  bool done() const { return pos == len && left == 0; }
  const unsigned char* head() const { return buf + pos * R; }
  kit::SortKey key;  // of the head record; greater than every key once done
};

// A stretch of records of one run: `count` records from `offset`.
struct Span {
  int64_t offset = 0;
  int64_t count = 0;
};

// Where the workers of one group note the first fault; the main thread reports it.
struct Faults {
  std::atomic<int> fault{-1};
  void Note(kit::PipeFault f) {
    int none = -1;
    fault.compare_exchange_strong(none, static_cast<int>(f));
  }
  bool Any() const { return fault.load() >= 0; }
};

// The key of the record at `index` of a run that starts at `offset`.
bool KeyAt(FILE* in, int64_t offset, int64_t index, kit::SortKey& key) {
  unsigned char rec[R];
  if (plat::read_at(in, rec, R, offset + index * R) != R) return false;
  key = kit::MakeSortKey(kOrder, rec + kit::kWrdDataSize);
  return true;
}

// The number of records of the span whose keys are below `key`: a binary search
// by single records, the last stretch of up to kScanRecords read at once.
bool LowerBound(FILE* in, const Span& span, const kit::SortKey& key, int64_t& result) {
  constexpr int64_t kScanRecords = 64;
  int64_t lo = 0, hi = span.count;   // the bound lies in [lo, hi]
  while (hi - lo > kScanRecords) {
    const int64_t mid = lo + (hi - lo) / 2;
    kit::SortKey k;
    if (!KeyAt(in, span.offset, mid, k)) return false;
    if (k < key) lo = mid + 1; else hi = mid;
  }
  unsigned char recs[kScanRecords * R];
  const int64_t n = hi - lo;
  if (plat::read_at(in, recs, static_cast<size_t>(n * R), span.offset + lo * R) != n * R)
    return false;
  int64_t i = 0;
  while (i < n && kit::MakeSortKey(kOrder, recs + i * R + kit::kWrdDataSize) < key) ++i;
  result = lo + i;
  return true;
}

// One worker's merge: its span of every run of a group, through a loser tree,
// written from `out_at` on. Equal keys leave in run order, so a worker's output
// is exactly the stretch of the whole merge that holds its keys.
class Merger {
 public:
  Merger(FILE* in, FILE* out, Faults& faults) : in_(in), out_(out), faults_(faults),
      flush_(kFlushRecords * R) {}

  void Merge(const std::vector<Span>& spans, int64_t buffer_records, int64_t out_at) {
    const int k = static_cast<int>(spans.size());
    int64_t total = 0;
    for (const Span& sp : spans) total += sp.count;
    if (total == 0) return;
    out_at_ = out_at;
    const int64_t each = std::max(kMinStreamRecords, buffer_records / k);
    buffers_.resize(static_cast<size_t>(k * each * R));
    streams_.assign(static_cast<size_t>(k), Stream());
    for (int s = 0; s < k; ++s) {
      Stream& st = streams_[static_cast<size_t>(s)];
      st.offset = spans[static_cast<size_t>(s)].offset;
      st.left = spans[static_cast<size_t>(s)].count;
      st.buf = buffers_.data() + s * each * R;
      st.cap = std::min(each, std::max<int64_t>(st.left, 1));
      NewHead(st);
    }
    // Loser tree: tree_[0] is the winner, tree_[1..k-1] the losers, each with
    // its head's key at hand; the start nodes (stream -1, key 0) come before
    // every real head, and the first adjustments push them out.
    k_ = k;
    tree_.assign(static_cast<size_t>(k), Node{kit::SortKey{{0, 0, 0, 0}}, -1});
    for (int s = k - 1; s >= 0; --s) Adjust(s);
    for (int64_t i = 0; i < total && !faults_.Any(); ++i) {
      const int w = tree_[0].s;
      Stream& st = streams_[static_cast<size_t>(w)];
      Emit(st.head());
      ++st.pos;
      const kit::SortKey taken = st.key;
      NewHead(st);
      // A next record of the same key still comes first: every other head is
      // above that key or equal to it in a later run.
      if (!st.done() && st.key == taken) continue;
      Adjust(w);
    }
    Flush();
  }

 private:
  struct Node {
    kit::SortKey key;   // of the stream's head
    int s;
  };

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

  void NewHead(Stream& st) {
    if (st.pos == st.len) Refill(st);
    // A finished stream sorts last: its first word is above every class byte of a key.
    st.key = st.done() ? kit::SortKey{{~uint64_t{0}, 0, 0, 0}}
                       : kit::MakeSortKey(kOrder, st.head() + kit::kWrdDataSize);
  }

  void Refill(Stream& st) {
    st.pos = st.len = 0;
    if (st.left == 0) return;
    const int64_t n = std::min(st.left, st.cap);
    if (plat::read_at(in_, st.buf, static_cast<size_t>(n * R), st.offset) != n * R) {
      faults_.Note(kit::PipeFault::Read);   // the file shrank under us
      st.left = 0;
      return;
    }
    st.offset += n * R;
    st.left -= n;
    st.len = n;
  }

  void Emit(const unsigned char* rec) {
    std::memcpy(&flush_[fill_ * R], rec, R);
    if (++fill_ == kFlushRecords) Flush();
  }

  void Flush() {
    const size_t bytes = fill_ * R;
    if (bytes > 0 && !plat::write_at(out_, flush_.data(), bytes, out_at_))
      faults_.Note(kit::PipeFault::Write);
    out_at_ += static_cast<int64_t>(bytes);
    fill_ = 0;
  }

  FILE* in_;
  FILE* out_;
  Faults& faults_;
  int64_t out_at_ = 0;
  std::vector<unsigned char> flush_;
  size_t fill_ = 0;
  std::vector<unsigned char> buffers_;
  std::vector<Stream> streams_;
  std::vector<Node> tree_;
  int k_ = 0;
};

// One pass: groups of up to kMaxStreams consecutive runs of run_len records (the
// last run may be shorter) each merged into one run of the output, at its place.
// A large group is cut by key into ranges, one per worker: the keys that split
// it are quantiles of keys sampled from its runs, and each worker finds where
// its range begins in every run, so that it knows where its output goes.
void Pass(FILE* in, const std::string& in_name, FILE* out, const std::string& out_name,
          int64_t total, int64_t run_len) {
  for (int64_t start = 0; start < total; start += run_len * kMaxStreams) {
    const int64_t group = std::min(total - start, run_len * kMaxStreams);
    const int k = static_cast<int>((group + run_len - 1) / run_len);
    std::vector<Span> runs(static_cast<size_t>(k));
    for (int s = 0; s < k; ++s) {
      const int64_t first = start + s * run_len;
      runs[static_cast<size_t>(s)] = {first * R, std::min(run_len, start + group - first)};
    }
    Faults faults;
    const int parts = kit::WorkerCount(group / kRecordsPerWorker);
    // bounds[p][s]: the records of run s below worker p's range.
    std::vector<std::vector<int64_t>> bounds(static_cast<size_t>(parts) + 1,
                                             std::vector<int64_t>(static_cast<size_t>(k), 0));
    for (int s = 0; s < k; ++s) bounds[static_cast<size_t>(parts)][static_cast<size_t>(s)] =
        runs[static_cast<size_t>(s)].count;
    if (parts > 1) {
      // The runs hold alike spread keys, so the samples of each run are taken at
      // places shifted by a phase of their own: fixed places would give keys
      // bunched about a few quantiles of every run.
      const int64_t per_run = std::max(2, std::min(64, 512 / k));
      std::vector<kit::SortKey> samples;
      for (int s = 0; s < k && !faults.Any(); ++s) {
        const Span& run = runs[static_cast<size_t>(s)];
        const int64_t phase = (static_cast<uint32_t>(s) * 2654435761u) >> 22;   // 0 to 1023
        for (int64_t j = 0; j < per_run; ++j) {
          kit::SortKey key;
          if (!KeyAt(in, run.offset, run.count * (j * 1024 + phase) / (per_run * 1024), key))
            faults.Note(kit::PipeFault::Read);
          samples.push_back(key);
        }
      }
      if (faults.Any()) kit::PipeFail(kProgram, kit::PipeFault::Read, in_name);
      std::sort(samples.begin(), samples.end());
      kit::RunWorkers(parts - 1, [&](int p) {
        const kit::SortKey& split = samples[samples.size() * static_cast<size_t>(p + 1) /
                                            static_cast<size_t>(parts)];
        std::vector<int64_t>& b = bounds[static_cast<size_t>(p) + 1];
        for (int s = 0; s < k && !faults.Any(); ++s)
          if (!LowerBound(in, runs[static_cast<size_t>(s)], split, b[static_cast<size_t>(s)]))
            faults.Note(kit::PipeFault::Read);
      });
      if (faults.Any()) kit::PipeFail(kProgram, kit::PipeFault::Read, in_name);
    }
    kit::RunWorkers(parts, [&](int p) {
      std::vector<Span> spans(static_cast<size_t>(k));
      int64_t out_at = start * R;
      for (int s = 0; s < k; ++s) {
        const int64_t from = bounds[static_cast<size_t>(p)][static_cast<size_t>(s)];
        const int64_t to = bounds[static_cast<size_t>(p) + 1][static_cast<size_t>(s)];
        spans[static_cast<size_t>(s)] = {runs[static_cast<size_t>(s)].offset + from * R, to - from};
        out_at += from * R;
      }
      Merger(in, out, faults).Merge(spans, kBufferRecords / parts, out_at);
    });
    if (faults.fault.load() == static_cast<int>(kit::PipeFault::Read))
      kit::PipeFail(kProgram, kit::PipeFault::Read, in_name);
    if (faults.Any()) kit::PipeFail(kProgram, kit::PipeFault::Write, out_name);
  }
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

}  // namespace

int main() {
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

  // Pass 1 reads SORTED.TXT into MERGED.TXT; further passes alternate between
  // MERGED.TXT and the pass file until one run remains.
  const char* in_name = kSortedName;
  FILE* in = sorted;
  const char* out_name = kMergedName;
  int64_t run_len = kSortedRun;
  for (bool first = true;; first = false) {
    FILE* out = OpenOut(out_name);
    Pass(in, in_name, out, out_name, total, run_len);
    std::fclose(in);
    kit::CloseChecked(kProgram, out, out_name);
    if (first && kDeletesSorted) Remove(kSortedName);
    run_len *= kMaxStreams;
    if (run_len >= total) break;
    in_name = out_name;
    in = OpenIn(in_name);
    out_name = out_name == kMergedName ? kPassName : kMergedName;
  }
  if (out_name == kPassName) {
    Remove(kMergedName);
    if (!plat::dos_rename(kPassName, kMergedName))
      kit::PipeFail(kProgram, kit::PipeFault::Rename, kPassName);
  }
  if (three_way_passes % 2 == 1) {
    kit::CloseChecked(kProgram, OpenOut(kPassName), kPassName);
  } else if (plat::file_exists(kPassName)) {
    Remove(kPassName);
  }
  return 0;
}
