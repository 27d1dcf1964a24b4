// SORTHITS: the external sort of posting lists (block sort, three-way run merge of
// the work file) and the AND, OR and NOT joins of two sorted hit lists, written once
// over the work-file interface (sorthits_files.cpp), whose files are held in memory
// for a search or lie on disk. Lists already in record order, the usual case since
// the build keeps a term's postings in record order, pass through as whole stretches.
#include "search/sorthits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/video.h"
#include "search/kxlocate.h"

using sorthits::HitOffset;
using sorthits::HitWord;
using sorthits::IsEndMarker;
using sorthits::kBlockBytes;
using sorthits::kEntry;
using sorthits::kRunEntries;
using sorthits::kSortMarkBytes;
using sorthits::SortKey;
using sorthits::WorkFile;

namespace {

// ---- Module variables -------------------------------------------------------------
char IFILE[20] = "";             // the current work file
WorkFile* INHANDLE = nullptr;    // open from MAKE_TEMP to the end of MERGE_FILES
int64_t RUN_ENTRIES = 0;         // entries appended to the work file since MAKE_TEMP
uint32_t LAST_OFFSET = 0;        // VjdOffset of the last of them

// The block sort orders packed keys; entries of one record with equal word numbers
// are the same 8 bytes, so any sort of these keys yields the bytes the partition
// sort of the old module gave.
uint64_t SortKeys[sorthits::kBlockEntries];
uint64_t MergeKeys[sorthits::kBlockEntries];


void PutSortKey(unsigned char* e, uint64_t k) {
  for (int b = 0; b < 4; ++b) e[b] = static_cast<unsigned char>(k >> (32 + 8 * b));
  e[4] = static_cast<unsigned char>(k >> 16);
  e[5] = static_cast<unsigned char>(k >> 24);
  e[6] = static_cast<unsigned char>(k);
  e[7] = static_cast<unsigned char>(k >> 8);
}

// Sorts SortKeys[0..n) made of ascending stretches by merging neighbouring stretches
// until one is left.
void MergeStretches(size_t n) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < n; ++i)
    if (i == 0 || SortKeys[i] < SortKeys[i - 1]) starts.push_back(i);
  uint64_t* from = SortKeys;
  uint64_t* to = MergeKeys;
  while (starts.size() > 1) {
    std::vector<size_t> next;
    for (size_t k = 0; k < starts.size(); k += 2) {
      const size_t a = starts[k], b = k + 1 < starts.size() ? starts[k + 1] : n;
      const size_t c = k + 2 < starts.size() ? starts[k + 2] : n;
      std::merge(from + a, from + b, from + b, from + c, to + a);
      next.push_back(a);
    }
    starts.swap(next);
    std::swap(from, to);
  }
  if (from != SortKeys) std::copy(from, from + n, SortKeys);
}

void FillMarker(unsigned char* at, int bytes) { std::memset(at, 0xFF, static_cast<size_t>(bytes)); }

// A list of entries; `n` counts them.
struct Span {
  const unsigned char* p = nullptr;
  size_t n = 0;
  uint32_t Off(size_t i) const { return HitOffset(p + kEntry * i); }
};

// The entries of an end-marked list up to its marker; `ordered` is cleared unless they
// are in VjdOffset order.
Span Marked(const unsigned char* list, bool& ordered) {
  Span s{list, 0};
  uint32_t last = 0;
  for (const unsigned char* e = list; !IsEndMarker(e); e += kEntry, ++s.n) {
    const uint32_t off = HitOffset(e);
    if (off < last) ordered = false;
    last = off;
  }
  return s;
}

// The first entry from `from` on whose VjdOffset is not below `limit`, the one at `from`
// being below it. An ordered span is searched in growing steps; any other is walked, as
// an entry-by-entry merge walks it.
size_t Skip(const Span& s, size_t from, uint64_t limit, bool ordered) {
  if (!ordered) {
    size_t e = from + 1;
    while (e < s.n && s.Off(e) < limit) ++e;
    return e;
  }
  size_t lo = from, step = 1;
  while (lo + step < s.n && s.Off(lo + step) < limit) {
    lo += step;
    step *= 2;
  }
  size_t hi = std::min(lo + step, s.n);
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    (s.Off(mid) < limit ? lo : hi) = mid;
  }
  return hi;
}

// Entries [from, to) of a work file (in bytes) read window by window into `buf`, or a
// list in memory.
class Stream {
 public:
  Stream() = default;
  Stream(WorkFile* f, int64_t from, int64_t to, unsigned char* buf) : f_(f), pos_(from), end_(to), buf_(buf) {}
  explicit Stream(const Span& list) : win_(list) {}
  // True while an entry is current; the next window is read when one is used up.
  bool More() {
    if (at < win_.n) return true;
    Refill();
    return at < win_.n;
  }
  uint32_t Off() const { return win_.Off(at); }
  const unsigned char* Cur() const { return win_.p + kEntry * at; }
  const Span& Window() const { return win_; }
  size_t at = 0;   // the current entry in the window

 private:
  // Every merge pass and join reads its inputs here: the screen is kept current meanwhile.
  void Refill() {
    at = 0;
    win_.n = 0;
    if (f_ == nullptr || pos_ >= end_) return;
    plat::video_keep_current();
    const size_t got = f_->Read(pos_, static_cast<size_t>(end_ - pos_), buf_, win_.p) / kEntry;
    win_.n = got;
    pos_ = got == 0 ? end_ : pos_ + kEntry * static_cast<int64_t>(got);
  }
  WorkFile* f_ = nullptr;
  int64_t pos_ = 0, end_ = 0;
  unsigned char* buf_ = nullptr;
  Span win_;
};

// Entries written to a work file, counted, straight into the room the file gives: a
// held file's own bytes, or the caller's output buffer, which goes to the disk full.
class Sink {
 public:
  Sink(WorkFile* f, unsigned char* buf) : f(f), buf_(buf) {}
  void PutOne(const unsigned char* p) {
    ++n;
    if (left_ == 0) Next();
    std::memcpy(at_, p, kEntry);
    at_ += kEntry;
    left_ -= kEntry;
  }
  void Put(const unsigned char* p, size_t k) {
    if (k == 0) return;
    n += static_cast<int64_t>(k);
    if (kEntry * k <= left_) {
      std::memcpy(at_, p, kEntry * k);
      at_ += kEntry * k;
      left_ -= kEntry * k;
      return;
    }
    for (size_t bytes = kEntry * k; bytes > 0;) {
      if (left_ == 0) Next();
      const size_t part = std::min(bytes, left_);
      std::memcpy(at_, p, part);
      at_ += part;
      left_ -= part;
      p += part;
      bytes -= part;
    }
  }
  // Before the file is closed.
  void Flush() {
    if (f != nullptr && room_ != nullptr) f->Keep(room_, static_cast<size_t>(at_ - room_));
    room_ = at_ = nullptr;
    left_ = 0;
  }
  WorkFile* f;
  int64_t n = 0;

 private:
  void Next() {
    Flush();
    room_ = at_ = f != nullptr ? f->Room(kBlockBytes, buf_) : buf_;
    left_ = kBlockBytes;
  }
  unsigned char* buf_;
  unsigned char* room_ = nullptr;
  unsigned char* at_ = nullptr;
  size_t left_ = 0;
};

// Three-way merge by VjdOffset with ties to the lower-numbered stream, as an entry-by-
// entry merge picks its lowest current entry. The winner goes on taking entries while
// each stays below the other streams' current ones (or equal, where it wins the tie),
// so every stretch it wins is written in one piece.
void MergeRanked(Stream (&s)[3], bool ordered, Sink& out) {
  for (;;) {
    int w = -1;
    uint32_t low = 0;
    for (int k = 0; k < 3; ++k)
      if (s[k].More() && (w < 0 || s[k].Off() < low)) {
        w = k;
        low = s[k].Off();
      }
    if (w < 0) return;
    uint64_t limit = UINT64_MAX;   // the winner takes entries below this offset
    for (int k = 0; k < 3; ++k)
      if (k != w && s[k].More()) limit = std::min<uint64_t>(limit, s[k].Off() + (k < w ? 0u : 1u));
    const size_t end = Skip(s[w].Window(), s[w].at, limit, ordered);
    out.Put(s[w].Cur(), end - s[w].at);
    s[w].at = end;
  }
}

// ---- Run merge -------------------------------------------------------------------
// The passes work on units of 3^p runs, three units at a time; the streams of a group
// win ties in the order second unit, first unit, third unit, as the three stream
// buffers of the merge read them. A group whose units already follow each other in
// that order comes out as it went in; so does a whole pass of such groups, which is
// then not made at all.
struct Unit {
  uint32_t first = 0, max = 0;
  bool empty = true;
};
bool InOrder(const Unit& u0, const Unit& u1, const Unit& u2) {
  if (u1.empty) return true;
  return u0.max < u1.first && (u2.empty || (u0.max <= u2.first && u1.max <= u2.first));
}
std::vector<Unit> NextUnits(const std::vector<Unit>& units) {
  std::vector<Unit> next;
  for (size_t g = 0; g < units.size(); g += 3) {
    Unit m = units[g];
    for (size_t k = g + 1; k < g + 3 && k < units.size(); ++k)
      if (!units[k].empty) {
        m.first = std::min(m.first, units[k].first);
        m.max = std::max(m.max, units[k].max);
      }
    next.push_back(m);
  }
  return next;
}

// One pass from `src` into `dst`: `unit` entries a unit; `units` describes them when the
// runs' order is known (else empty: every group is merged).
void MergePass(WorkFile* src, WorkFile* dst, int64_t unit, const std::vector<Unit>& units, bool ordered,
               unsigned char* const (&buf)[3], unsigned char* output) {
  const int64_t n = src->Size() / kEntry;
  Sink out{dst, output};
  for (int64_t g = 0, u = 0; g < n; g += 3 * unit, u += 3) {
    plat::video_keep_current();   // the screen stays current during a long pass
    int64_t from[4];
    for (int k = 0; k <= 3; ++k) from[k] = std::min(n, g + unit * k);
    const auto unit_stream = [&](int k, int b) { return Stream(src, kEntry * from[k], kEntry * from[k + 1], buf[b]); };
    const bool keep = !units.empty() && InOrder(units[static_cast<size_t>(u)],
                                               u + 1 < static_cast<int64_t>(units.size()) ? units[static_cast<size_t>(u + 1)] : Unit{},
                                               u + 2 < static_cast<int64_t>(units.size()) ? units[static_cast<size_t>(u + 2)] : Unit{});
    if (keep) {
      Stream whole(src, kEntry * from[0], kEntry * from[3], buf[0]);
      while (whole.More()) {
        out.Put(whole.Cur(), whole.Window().n);
        whole.at = whole.Window().n;
      }
      continue;
    }
    Stream ranked[3] = {unit_stream(1, 1), unit_stream(0, 0), unit_stream(2, 2)};
    MergeRanked(ranked, ordered, out);
  }
  out.Flush();
}

// ---- Joins -----------------------------------------------------------------------
enum class JoinKind { kAnd, kOr, kNot, kAdj };

// Joins input 1 with input 2 into hits.vjd, which then replaces leftside.vjd.
int32_t Join(JoinKind kind, const char* in1, const char* in2, unsigned char* first, unsigned char* second,
             unsigned char* output, int distance) {
  using namespace sorthits;
  WorkFile* f1 = OpenWorkFile(in1);
  WorkFile* f2 = OpenWorkFile(in2);
  Sink out{CreateWorkFile(kHitFile), output};
  Stream a(f1, 0, f1 == nullptr ? 0 : f1->Size(), first), b(f2, 0, f2 == nullptr ? 0 : f2->Size(), second);
  const bool o1 = f1 != nullptr && f1->ordered, o2 = f2 != nullptr && f2->ordered;
  const auto take = [&out](Stream& s, size_t k) {
    out.Put(s.Cur(), k);
    s.at += k;
  };
  const auto take_one = [&out](Stream& s) {
    out.PutOne(s.Cur());
    ++s.at;
  };
  const auto stretch = [&](Stream& s, uint64_t limit, bool ordered) {
    take(s, Skip(s.Window(), s.at, limit, ordered) - s.at);
  };
  const auto drop = [](Stream& s) { ++s.at; };
  switch (kind) {
    case JoinKind::kAnd:
      while (a.More() && b.More()) {
        const uint32_t x = a.Off(), y = b.Off();
        if (x < y) {
          a.at = Skip(a.Window(), a.at, y, o1);
        } else if (x == y) {
          take_one(a);
        } else {
          b.at = Skip(b.Window(), b.at, x, o2);
        }
      }
      break;
    case JoinKind::kOr:
      for (;;) {
        const bool m1 = a.More(), m2 = b.More();
        if (!m1 && !m2) break;
        const uint64_t x = m1 ? a.Off() : UINT64_MAX, y = m2 ? b.Off() : UINT64_MAX;
        if (x < y) {
          stretch(a, y, o1);
        } else if (x > y) {
          stretch(b, x, o2);
        } else {
          take_one(b);
          drop(a);
        }
      }
      break;
    case JoinKind::kNot:
      while (a.More()) {
        const uint64_t x = a.Off(), y = b.More() ? b.Off() : UINT64_MAX;
        if (x < y) {
          stretch(a, y, o1);
        } else if (x == y) {
          drop(a);
        } else {
          b.at = Skip(b.Window(), b.at, x, o2);
        }
      }
      break;
    case JoinKind::kAdj:
      while (a.More() && b.More()) {
        const uint32_t x = a.Off(), y = b.Off();
        if (x != y) {
          drop(x < y ? a : b);
          continue;
        }
        const int d = static_cast<int16_t>(static_cast<uint16_t>(HitWord(a.Cur()) - HitWord(b.Cur())));
        if (std::abs(d) < distance) {
          take_one(a);
        } else {
          drop(d > 0 ? b : a);
        }
      }
      break;
  }
  out.Flush();
  // Every join but the union keeps input 1's order; the union needs both in order.
  if (out.f != nullptr) out.f->ordered = out.f->runs_ordered = o1 && (kind != JoinKind::kOr || o2);
  CloseWorkFile(f1);
  CloseWorkFile(f2);
  CloseWorkFile(out.f);
  RENAME_FILE();
  return static_cast<int32_t>(out.n);
}

}  // namespace

// ---- Entry points --------------------------------------------------------------------

void MAKE_TEMP(const char* name) {
  std::strncpy(IFILE, name, sizeof IFILE - 1);
  IFILE[sizeof IFILE - 1] = '\0';
  sorthits::CloseWorkFile(INHANDLE);
  INHANDLE = sorthits::CreateWorkFile(IFILE);
  RUN_ENTRIES = 0;
}

void QWIKSORT(unsigned char* buf, uint16_t n) {
  // A term's postings come out of the index in record order: nothing to do then. A
  // range of terms is a few such stretches one after the other, merged pairwise.
  size_t breaks = 0;   // places where the block falls out of order
  uint64_t prev = n > 0 ? SortKey(buf) : 0;
  for (uint16_t i = 1; i < n; ++i) {
    const uint64_t key = SortKey(buf + kEntry * i);
    breaks += key < prev;
    prev = key;
  }
  if (breaks > 0) {
    for (uint16_t i = 0; i < n; ++i) SortKeys[i] = SortKey(buf + kEntry * i);
    if (breaks < 64) {
      MergeStretches(n);
    } else {
      std::sort(SortKeys, SortKeys + n);
    }
    for (uint16_t i = 0; i < n; ++i) PutSortKey(buf + kEntry * i, SortKeys[i]);
  }
  FillMarker(buf + kEntry * n, kSortMarkBytes);
}

void MERGE_BUFFERS(unsigned char* first, unsigned char* second, unsigned char* third, unsigned char* output) {
  if (INHANDLE == nullptr) return;   // the work file could not be made
  bool ordered = true;
  Stream ranked[3] = {Stream(Marked(third, ordered)), Stream(Marked(first, ordered)), Stream(Marked(second, ordered))};
  Sink out{INHANDLE, output};
  // Ordered lists merge into an ordered run; whether the file stays in order, and each
  // run merge's stretch of it, depends on where the run begins.
  const bool begins = RUN_ENTRIES == 0;
  const uint32_t last = LAST_OFFSET;
  bool follows = true;
  uint32_t high = 0;
  for (const Stream& s : ranked) {
    const Span& w = s.Window();
    if (w.n == 0) continue;
    if (!begins && w.Off(0) < last) follows = false;
    high = std::max(high, w.Off(w.n - 1));
  }
  MergeRanked(ranked, ordered, out);
  out.Flush();
  if (out.n == 0) return;
  INHANDLE->ordered = INHANDLE->ordered && ordered && follows;
  INHANDLE->runs_ordered = INHANDLE->runs_ordered && ordered && (follows || RUN_ENTRIES % kRunEntries == 0);
  RUN_ENTRIES += out.n;
  LAST_OFFSET = high;
}

int32_t MERGE_FILES(unsigned char* first, unsigned char* second, unsigned char* third, unsigned char* output) {
  using namespace sorthits;
  WorkFile* work = INHANDLE;
  INHANDLE = nullptr;
  if (work == nullptr) return 0;
  const int64_t n = work->Size() / kEntry;
  const int64_t blocks = (kEntry * n + kBlockBytes - 1) / kBlockBytes;
  const int64_t runs = (blocks + kRunBlocks - 1) / kRunBlocks;
  // What is known of each run: its first and (in an ordered run) its last entry.
  std::vector<Unit> units;
  const bool known = work->runs_ordered;
  unsigned char* const buf[3] = {first, second, third};
  for (int64_t r = 0; known && r < runs; ++r) {
    const int64_t from = r * kRunEntries, to = std::min(n, from + kRunEntries);
    Unit u;
    const unsigned char* p = nullptr;
    if (work->Read(kEntry * from, kEntry, first, p) == kEntry) u.first = HitOffset(p);
    if (work->Read(kEntry * (to - 1), kEntry, first, p) == kEntry) u.max = HitOffset(p);
    u.empty = false;
    units.push_back(u);
  }
  // The passes: units of 1, 3, 9, ... runs until one unit holds them all.
  WorkFile* cur = work;
  bool in_pass_file = false;
  int passes = 0;
  for (int64_t part = kRunBlocks;; part *= 3) {
    ++passes;
    bool noop = known;
    for (size_t g = 0; noop && g < units.size(); g += 3)
      noop = InOrder(units[g], g + 1 < units.size() ? units[g + 1] : Unit{}, g + 2 < units.size() ? units[g + 2] : Unit{});
    if (!noop) {
      WorkFile* dst = CreateWorkFile(in_pass_file ? IFILE : kPassFile);
      if (dst == nullptr) break;
      MergePass(cur, dst, part / kRunBlocks * kRunEntries, units, known, buf, output);
      CloseWorkFile(cur);
      cur = dst;
      in_pass_file = !in_pass_file;
    }
    if (known) units = NextUnits(units);
    if (part >= runs) break;
  }
  if (cur != nullptr) cur->ordered = cur->runs_ordered = known;
  CloseWorkFile(cur);
  // The sorted list ends in the work file. An odd number of passes leaves no pass file
  // (the last pass wrote it and it was renamed), an even number leaves it empty.
  if (in_pass_file) ReplaceWorkFile(kPassFile, IFILE);
  if (passes % 2 == 0) {
    WorkFile* pass = CreateWorkFile(kPassFile);
    CloseWorkFile(pass);
  } else {
    RemoveWorkFile(kPassFile);
  }
  return static_cast<int32_t>(n);
}

int32_t MERGE_AND(unsigned char* first, unsigned char* second, unsigned char*, unsigned char* output) {
  return Join(JoinKind::kAnd, sorthits::kRightFile, sorthits::kLeftFile, first, second, output, 0);
}

int32_t MERGE_OR(unsigned char* first, unsigned char* second, unsigned char*, unsigned char* output) {
  return Join(JoinKind::kOr, sorthits::kLeftFile, sorthits::kRightFile, first, second, output, 0);
}

int32_t MERGE_NOT(unsigned char* first, unsigned char* second, unsigned char*, unsigned char* output) {
  return Join(JoinKind::kNot, sorthits::kLeftFile, sorthits::kRightFile, first, second, output, 0);
}

int32_t MERGE_ADJ(unsigned char* first, unsigned char* second, unsigned char*, unsigned char* output, int distance) {
  return Join(JoinKind::kAdj, sorthits::kRightFile, sorthits::kLeftFile, first, second, output, distance);
}

void RENAME_FILE() { sorthits::ReplaceWorkFile(sorthits::kHitFile, sorthits::kLeftFile); }
