// SORTHITS with its work files held in memory for the length of one search: the block
// merge, run merge and joins give the bytes the file-based routines give, entry for entry
// and tie for tie, and the files are written once when the search ends. Lists already in
// record order, the usual case since the build keeps a term's postings in record order,
// pass through as whole chunks instead of entry by entry.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "platform/video.h"
#include "search/sorthits.h"

namespace sorthits {
namespace {

using Bytes = std::vector<unsigned char>;

// One work file as the search leaves it: its bytes, or absent.
struct HeldWork {
  std::string name;
  bool known = false;     // read from the disk or made during this search
  bool present = false;
  bool changed = false;   // to be written (or removed) at the end
  bool ordered = false;   // the whole file in VjdOffset order
  bool runs_ordered = false;   // each stretch of 24000 entries that the run merge reads as one run
  Bytes bytes;
};

bool Held = false;
int64_t HoldLimit = 8000000;   // postings of one query held in memory; more go through the disk
// The files and buffers keep their memory from one search to the next, up to a size,
// so that a search does not spend its time on fresh pages.
constexpr size_t kKeptBytes = 32u << 20;
std::deque<HeldWork> Files;   // a deque: a file's place stays put while others are added
Bytes Scratch;                 // one group of the run merge
Bytes Spare;                   // the next join's output
std::vector<uint32_t> RunMax;  // highest VjdOffset of each run of the work file

void Trim(Bytes& b) {
  b.clear();
  if (b.capacity() > kKeptBytes) Bytes().swap(b);
}

bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && b[i] == '\0';
}

// The held form of a work file; the first use reads it from the disk.
HeldWork& Work(const char* name, bool load = true) {
  HeldWork* found = nullptr;
  for (HeldWork& w : Files)
    if (SameName(w.name, name)) found = &w;
  if (found == nullptr) {
    Files.push_back(HeldWork{name, false, false, false, false, false, {}});
    found = &Files.back();
  }
  HeldWork& w = *found;
  if (w.known) return w;
  w.known = true;
  w.present = w.changed = w.ordered = w.runs_ordered = false;
  w.bytes.clear();
  if (!load) return w;
  if (FILE* f = plat::dos_fopen(name, "rb")) {
    w.present = true;
    const int64_t size = plat::file_size(f);
    w.bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
    w.bytes.resize(w.bytes.empty() ? 0 : std::fread(w.bytes.data(), 1, w.bytes.size(), f));
    std::fclose(f);
  }
  return w;
}

void SetFile(HeldWork& w, bool present) {
  w.present = present;
  w.changed = true;
  if (!present) w.bytes.clear();
}

size_t Entries(const Bytes& b) { return b.size() / kEntry; }

// A list of entries; `n` counts them.
struct Span {
  const unsigned char* p = nullptr;
  size_t n = 0;
  uint32_t Off(size_t i) const { return HitOffset(p + kEntry * i); }
};

// The entries of an end-marked list up to its marker; `ordered` tells whether they are
// in VjdOffset order.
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
// the entry-by-entry routines walk it.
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

// Three-way merge by VjdOffset with ties to the lower-numbered span, as the routines'
// entry-by-entry merge picks its lowest current entry. The winner goes on taking entries
// while each stays below the other spans' current ones (or equal, where it wins the tie),
// so every stretch it wins is copied in one piece.
template <class Sink>
void MergeRanked(const Span (&s)[3], bool ordered, Sink&& sink) {
  size_t at[3] = {0, 0, 0};
  for (;;) {
    int w = -1;
    uint32_t low = 0;
    for (int k = 0; k < 3; ++k)
      if (at[k] < s[k].n && (w < 0 || s[k].Off(at[k]) < low)) {
        w = k;
        low = s[k].Off(at[k]);
      }
    if (w < 0) return;
    uint64_t limit = UINT64_MAX;   // the winner takes entries below this offset
    for (int k = 0; k < 3; ++k)
      if (k != w && at[k] < s[k].n) limit = std::min<uint64_t>(limit, s[k].Off(at[k]) + (k < w ? 0u : 1u));
    const size_t end = Skip(s[w], at[w], limit, ordered);
    sink(s[w].p + kEntry * at[w], end - at[w]);
    at[w] = end;
  }
}

void Append(Bytes& out, const unsigned char* p, size_t n) {
  out.insert(out.end(), p, p + kEntry * n);
}

uint32_t MaxOffset(const Span& s) {
  uint32_t m = 0;
  for (size_t i = 0; i < s.n; ++i) m = std::max(m, s.Off(i));
  return m;
}

// One pass of the run merge over units of `runs` runs, three units at a time. The
// streams of a group win ties in the order second unit, first unit, third unit; a group
// whose units already follow each other in that order stays where it is. A unit's
// highest offset is that of its runs, whatever the passes before did with them.
void MergePass(Bytes& file, size_t runs, bool ordered) {
  const size_t n = Entries(file), unit = runs * static_cast<size_t>(kRunEntries);
  const auto unit_max = [runs](size_t first_run) {
    uint32_t m = 0;
    for (size_t r = first_run; r < first_run + runs && r < RunMax.size(); ++r) m = std::max(m, RunMax[r]);
    return m;
  };
  for (size_t g = 0, first_run = 0; g < n; g += 3 * unit, first_run += 3 * runs) {
    plat::video_keep_current();   // the screen stays current during a long pass
    Span run[3];
    for (int k = 0; k < 3; ++k) {
      const size_t from = std::min(n, g + unit * static_cast<size_t>(k));
      run[k] = Span{file.data() + kEntry * from, std::min(n, from + unit) - from};
    }
    if (run[1].n == 0) continue;
    const uint32_t max0 = unit_max(first_run), max1 = unit_max(first_run + runs);
    const bool in_order = max0 < run[1].Off(0) && (run[2].n == 0 || (max0 <= run[2].Off(0) && max1 <= run[2].Off(0)));
    if (in_order) continue;
    Scratch.clear();
    const Span ranked[3] = {run[1], run[0], run[2]};
    MergeRanked(ranked, ordered, [](const unsigned char* p, size_t k) { Append(Scratch, p, k); });
    std::memcpy(file.data() + kEntry * g, Scratch.data(), Scratch.size());
  }
}

// Writes a changed work file in one piece, over the old one without truncating it first.
void WriteOut(const HeldWork& w) {
  if (!w.present) {
    plat::dos_remove(w.name);
    return;
  }
  FILE* f = plat::dos_fopen(w.name, "r+b");
  if (f == nullptr) f = plat::dos_fopen(w.name, "w+b");
  if (f == nullptr) return;
  if (!w.bytes.empty()) std::fwrite(w.bytes.data(), 1, w.bytes.size(), f);
  std::fflush(f);
  if (plat::file_size(f) != static_cast<int64_t>(w.bytes.size())) plat::truncate_file(f, static_cast<int64_t>(w.bytes.size()));
  std::fclose(f);
}

}  // namespace

bool HoldWorkFiles(int64_t entries) {
  for (HeldWork& w : Files) w.known = false;
  Held = entries <= HoldLimit;
  return Held;
}

void WriteWorkFiles() {
  for (HeldWork& w : Files) {
    if (Held && w.known && w.changed) WriteOut(w);
    w.known = false;
    Trim(w.bytes);
  }
  Trim(Scratch);
  Trim(Spare);
  Held = false;
}

bool Holding() { return Held; }

void SetHoldLimit(int64_t entries) { HoldLimit = entries; }

std::vector<unsigned char>* HeldFile(const char* name) {
  HeldWork& w = Work(name);
  if (!w.present) return nullptr;
  w.changed = true;
  return &w.bytes;
}

FILE* OpenWorkFile(const char* name) {
  if (Held) {
    HeldWork& w = Work(name);
    if (w.changed) WriteOut(w);
    w.changed = false;
  }
  return plat::dos_fopen(name, "rb");
}

void RemoveWorkFile(const char* name) {
  if (Held) {
    SetFile(Work(name, false), false);
  } else {
    plat::dos_remove(name);
  }
}

void HeldMakeTemp(const char* name) {
  HeldWork& w = Work(name, false);
  w.bytes.clear();
  SetFile(w, true);
  w.ordered = w.runs_ordered = true;
}

void HeldMergeBuffers(const char* name, const unsigned char* first, const unsigned char* second,
                      const unsigned char* third) {
  HeldWork& w = Work(name);
  if (!w.present) return;   // the file routines write to no file then
  bool ordered = true;
  const Span ranked[3] = {Marked(third, ordered), Marked(first, ordered), Marked(second, ordered)};
  const size_t old = Entries(w.bytes);
  MergeRanked(ranked, ordered, [&w](const unsigned char* p, size_t k) { Append(w.bytes, p, k); });
  // Ordered lists merge into an ordered run; whether the file stays in order, and each
  // run merge's stretch of it, depends on where the run begins.
  const bool follows = old == 0 || Entries(w.bytes) == old ||
                       HitOffset(w.bytes.data() + kEntry * old) >= HitOffset(w.bytes.data() + kEntry * (old - 1));
  w.ordered = w.ordered && ordered && follows;
  w.runs_ordered = w.runs_ordered && ordered && (follows || old % kRunEntries == 0);
}

int32_t HeldMergeFiles(const char* name, const char* pass_file) {
  HeldWork& w = Work(name);
  const int64_t blocks = (static_cast<int64_t>(w.bytes.size()) + kBlockBytes - 1) / kBlockBytes;
  const int64_t runs = (blocks + kRunBlocks - 1) / kRunBlocks;
  RunMax.clear();
  const size_t n = Entries(w.bytes);
  for (size_t at = 0; at < n; at += kRunEntries) {
    const Span run{w.bytes.data() + kEntry * at, std::min<size_t>(kRunEntries, n - at)};
    RunMax.push_back(w.runs_ordered ? run.Off(run.n - 1) : MaxOffset(run));
  }
  int passes = 0;
  for (int64_t part = kRunBlocks;; part *= 3) {
    MergePass(w.bytes, static_cast<size_t>(part / kRunBlocks), w.runs_ordered);
    ++passes;
    if (part >= runs) break;
  }
  // Ordered runs merge into an ordered file. The work file exists afterwards in any case
  // (the last pass wrote it, or the pass file became it); an odd number of passes ends
  // with the pass file renamed, an even number leaves it behind, empty.
  w.ordered = w.runs_ordered;
  SetFile(w, true);
  HeldWork& pass = Work(pass_file, false);
  pass.bytes.clear();
  SetFile(pass, passes % 2 == 0);
  return static_cast<int32_t>(Entries(w.bytes));
}

int32_t HeldJoin(JoinKind kind, const char* in1_name, const char* in2_name, const char* out_name,
                 const char* result_name, int distance) {
  const HeldWork& w1 = Work(in1_name);
  const HeldWork& w2 = Work(in2_name);
  const Bytes& b1 = w1.bytes;
  const Bytes& b2 = w2.bytes;
  const Span a{b1.data(), Entries(b1)}, b{b2.data(), Entries(b2)};
  Bytes out = std::move(Spare);
  out.resize(kind == JoinKind::kOr ? b1.size() + b2.size() : b1.size());
  unsigned char* to = out.data();
  size_t i = 0, j = 0;
  const auto take = [&to](const Span& s, size_t k) {
    std::memcpy(to, s.p + kEntry * k, kEntry);
    to += kEntry;
  };
  const bool o1 = w1.ordered, o2 = w2.ordered;
  const auto copy = [&to](const Span& s, size_t from, size_t end) {
    std::memcpy(to, s.p + kEntry * from, kEntry * (end - from));
    to += kEntry * (end - from);
  };
  switch (kind) {
    case JoinKind::kAnd:
      while (i < a.n && j < b.n) {
        const uint32_t x = a.Off(i), y = b.Off(j);
        if (x < y) {
          i = Skip(a, i, y, o1);
        } else if (x == y) {
          take(a, i++);
        } else {
          j = Skip(b, j, x, o2);
        }
      }
      break;
    case JoinKind::kOr:
      while (i < a.n || j < b.n) {
        const uint64_t x = i < a.n ? a.Off(i) : UINT64_MAX, y = j < b.n ? b.Off(j) : UINT64_MAX;
        if (x < y) {
          const size_t e = Skip(a, i, y, o1);
          copy(a, i, e);
          i = e;
        } else if (x > y) {
          const size_t e = Skip(b, j, x, o2);
          copy(b, j, e);
          j = e;
        } else {
          take(b, j++);
          ++i;
        }
      }
      break;
    case JoinKind::kNot:
      while (i < a.n) {
        const uint64_t x = a.Off(i), y = j < b.n ? b.Off(j) : UINT64_MAX;
        if (x < y) {
          const size_t e = Skip(a, i, y, o1);
          copy(a, i, e);
          i = e;
        } else if (x == y) {
          ++i;
        } else {
          j = Skip(b, j, x, o2);
        }
      }
      break;
    case JoinKind::kAdj:
      while (i < a.n && j < b.n) {
        const uint32_t x = a.Off(i), y = b.Off(j);
        if (x != y) {
          (x < y ? i : j)++;
          continue;
        }
        const int d = static_cast<int16_t>(static_cast<uint16_t>(HitWord(a.p + kEntry * i) - HitWord(b.p + kEntry * j)));
        if ((d < 0 ? -d : d) < distance) {
          take(a, i++);
        } else if (d > 0) {
          ++j;
        } else {
          ++i;
        }
      }
      break;
  }
  out.resize(static_cast<size_t>(to - out.data()));
  const int32_t written = static_cast<int32_t>(Entries(out));
  HeldWork& made = Work(out_name, false);
  Spare = std::move(made.bytes);
  made.bytes = std::move(out);
  SetFile(made, true);
  // Every join but the union keeps input 1's order; the union needs both in order.
  made.ordered = made.runs_ordered = o1 && (kind != JoinKind::kOr || o2);
  HeldReplace(out_name, result_name);
  return written;
}

void HeldReplace(const char* from, const char* to) {
  HeldWork& src = Work(from);
  HeldWork& dst = Work(to, false);
  if (&src == &dst) return;
  dst.bytes.swap(src.bytes);
  SetFile(dst, src.present);
  dst.ordered = src.ordered;
  dst.runs_ordered = src.runs_ordered;
  SetFile(src, false);
}

}  // namespace sorthits
