// The run merge: SORTED.TXT (sorted runs of 4500 term records) becomes MERGED.TXT,
// all records in one key order. One source built twice: VJFUSEC (character order,
// deletes SORTED.TXT after its first pass) and VJFUSEN (numeric order).
//
// The old merge took three runs at a time, pass after pass, between MERGED.TXT and
// the pass file xxxxx0.vjd. This one merges up to kMaxStreams runs at once through
// a loser tree, so one pass serves up to 18 million records; the records and their
// order are the same (equal keys keep their run order), and the pass file is left
// as the three-way passes left it: empty when their count was odd, gone when even.
#include <algorithm>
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
constexpr int64_t kBufferRecords = VJFUSE_BUFFER_RECORDS;    // all stream buffers (16 MB)
constexpr int64_t kMinStreamRecords = 100;  // smallest read of one stream
constexpr size_t kFlushRecords = 1500;      // output buffer of 60000 bytes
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

class Merger {
 public:
  Merger(FILE* in, const std::string& in_name, FILE* out, const std::string& out_name)
      : in_(in), in_name_(in_name), out_(out), out_name_(out_name),
        flush_(kFlushRecords * R) {}

  // Merges groups of up to kMaxStreams consecutive runs of run_len records
  // (the last run may be shorter) into runs of the output.
  void Pass(int64_t total, int64_t run_len) {
    for (int64_t start = 0; start < total; start += run_len * kMaxStreams) {
      const int64_t group = std::min(total - start, run_len * kMaxStreams);
      Group(start, group, run_len);
    }
    Flush();
  }

 private:
  void Group(int64_t start, int64_t group, int64_t run_len) {
    const int k = static_cast<int>((group + run_len - 1) / run_len);
    const int64_t each = std::max(kMinStreamRecords, std::min(run_len, kBufferRecords / k));
    buffers_.resize(static_cast<size_t>(k * each * R));
    streams_.assign(static_cast<size_t>(k), Stream());
    for (int s = 0; s < k; ++s) {
      Stream& st = streams_[static_cast<size_t>(s)];
      const int64_t first = start + s * run_len;
      st.offset = first * R;
      st.left = std::min(run_len, start + group - first);
      st.buf = buffers_.data() + s * each * R;
      st.cap = each;
      NewHead(st);
    }
    // Loser tree: tree_[0] is the winner, tree_[1..k-1] the losers, each with
    // its head's key at hand; the start nodes (stream -1, key 0) come before
    // every real head, and the first adjustments push them out.
    k_ = k;
    tree_.assign(static_cast<size_t>(k), Node{kit::SortKey{{0, 0, 0, 0}}, -1});
    for (int s = k - 1; s >= 0; --s) Adjust(s);
    for (int64_t i = 0; i < group; ++i) {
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
  }

  struct Node {
    kit::SortKey key;   // of the stream's head
    int s;
  };

  // Whether x's head comes before y's: by key, then by stream (earlier runs
  // first); the stream k (the start value) before all.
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
    kit::SeekChecked(kProgram, in_, st.offset, in_name_);
    if (kit::ReadTermRecords(kProgram, in_, st.buf, static_cast<size_t>(n), in_name_) !=
        static_cast<size_t>(n))
      kit::PipeFail(kProgram, kit::PipeFault::Read, in_name_);  // the file shrank under us
    st.offset += n * R;
    st.left -= n;
    st.len = n;
  }

  void Emit(const unsigned char* rec) {
    std::memcpy(&flush_[fill_ * R], rec, R);
    if (++fill_ == kFlushRecords) Flush();
  }

  void Flush() {
    kit::WriteChecked(kProgram, out_, flush_.data(), fill_ * R, out_name_);
    fill_ = 0;
  }

  FILE* in_;
  std::string in_name_;
  FILE* out_;
  std::string out_name_;
  std::vector<unsigned char> flush_;
  size_t fill_ = 0;
  std::vector<unsigned char> buffers_;
  std::vector<Stream> streams_;
  std::vector<Node> tree_;
  int k_ = 0;
};

FILE* OpenIn(const char* name) {
  FILE* f = plat::dos_fopen(name, "rb");
  if (!f) kit::PipeFail(kProgram, kit::PipeFault::OpenInput, name);
  std::setvbuf(f, nullptr, _IONBF, 0);  // every read is a whole stream buffer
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
    Merger(in, in_name, out, out_name).Pass(total, run_len);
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
