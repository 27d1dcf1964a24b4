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
#include "search/sorthits.h"

namespace sorthits {
namespace {

using Bytes = std::vector<unsigned char>;

// One work file as the search leaves it: its bytes, or absent.
struct HeldWork {
  std::string name;
  bool present = false;
  bool changed = false;   // to be written (or removed) at the end
  Bytes bytes;
};

bool Held = false;
int64_t HoldLimit = 8000000;   // postings of one query held in memory; more go through the disk
std::deque<HeldWork> Files;   // a deque: a file's place stays put while others are added
Bytes Scratch;                 // one group of the run merge

bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && b[i] == '\0';
}

// The held form of a work file; the first use reads it from the disk.
HeldWork& Work(const char* name, bool load = true) {
  for (HeldWork& w : Files)
    if (SameName(w.name, name)) return w;
  Files.push_back(HeldWork{name, false, false, {}});
  HeldWork& w = Files.back();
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

// The entries of an end-marked list up to its marker.
Span Marked(const unsigned char* list) {
  Span s{list, 0};
  while (!IsEndMarker(list + kEntry * s.n)) ++s.n;
  return s;
}

// Three-way merge by VjdOffset with ties to the lower-numbered span, as the routines'
// entry-by-entry merge picks its lowest current entry. The winner goes on taking entries
// while each stays below the other spans' current ones (or equal, where it wins the tie),
// so every stretch it wins is copied in one piece; no span needs to be sorted for this.
template <class Sink>
void MergeRanked(const Span (&s)[3], Sink&& sink) {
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
    size_t end = at[w] + 1;
    while (end < s[w].n && s[w].Off(end) < limit) ++end;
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

// One pass of the run merge over runs of `unit` entries, three at a time. The streams of
// a group win ties in the order second run, first run, third run; a group whose runs
// already follow each other in that order stays where it is.
void MergePass(Bytes& file, size_t unit) {
  const size_t n = Entries(file);
  for (size_t g = 0; g < n; g += 3 * unit) {
    Span run[3];
    for (int k = 0; k < 3; ++k) {
      const size_t from = std::min(n, g + unit * static_cast<size_t>(k));
      run[k] = Span{file.data() + kEntry * from, std::min(n, from + unit) - from};
    }
    if (run[1].n == 0) continue;
    const uint32_t max0 = MaxOffset(run[0]), max1 = MaxOffset(run[1]);
    const bool in_order = max0 < run[1].Off(0) && (run[2].n == 0 || (max0 <= run[2].Off(0) && max1 <= run[2].Off(0)));
    if (in_order) continue;
    Scratch.clear();
    const Span ranked[3] = {run[1], run[0], run[2]};
    MergeRanked(ranked, [](const unsigned char* p, size_t k) { Append(Scratch, p, k); });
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
  Files.clear();
  Held = entries <= HoldLimit;
  return Held;
}

void WriteWorkFiles() {
  if (Held)
    for (const HeldWork& w : Files)
      if (w.changed) WriteOut(w);
  Files.clear();
  Scratch = Bytes();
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

void HeldRemove(const char* name) { SetFile(Work(name, false), false); }

void HeldMakeTemp(const char* name) {
  HeldWork& w = Work(name, false);
  w.bytes.clear();
  SetFile(w, true);
}

void HeldMergeBuffers(const char* name, const unsigned char* first, const unsigned char* second,
                      const unsigned char* third) {
  HeldWork& w = Work(name);
  if (!w.present) return;   // the file routines write to no file then
  const Span ranked[3] = {Marked(third), Marked(first), Marked(second)};
  MergeRanked(ranked, [&w](const unsigned char* p, size_t k) { Append(w.bytes, p, k); });
}

int32_t HeldMergeFiles(const char* name, const char* pass_file) {
  HeldWork& w = Work(name);
  const int64_t blocks = (static_cast<int64_t>(w.bytes.size()) + kBlockBytes - 1) / kBlockBytes;
  const int64_t runs = (blocks + kRunBlocks - 1) / kRunBlocks;
  int passes = 0;
  for (int64_t part = kRunBlocks;; part *= 3) {
    MergePass(w.bytes, static_cast<size_t>(part / kRunBlocks) * kRunEntries);
    ++passes;
    if (part >= runs) break;
  }
  // An odd number of passes ends with the pass file renamed to the work file; an even
  // number leaves the pass file behind, empty.
  HeldWork& pass = Work(pass_file, false);
  pass.bytes.clear();
  SetFile(pass, passes % 2 == 0);
  if (w.present) w.changed = true;
  return static_cast<int32_t>(Entries(w.bytes));
}

int32_t HeldJoin(JoinKind kind, const char* in1_name, const char* in2_name, const char* out_name,
                 const char* result_name, int distance) {
  const Bytes& b1 = Work(in1_name).bytes;
  const Bytes& b2 = Work(in2_name).bytes;
  const Span a{b1.data(), Entries(b1)}, b{b2.data(), Entries(b2)};
  Bytes out;
  out.reserve(kind == JoinKind::kOr ? b1.size() + b2.size() : kind == JoinKind::kNot ? b1.size() : std::min(b1.size(), b2.size()));
  size_t i = 0, j = 0;
  const auto take = [&out](const Span& s, size_t k) { Append(out, s.p + kEntry * k, 1); };
  switch (kind) {
    case JoinKind::kAnd:
      while (i < a.n && j < b.n) {
        const uint32_t x = a.Off(i), y = b.Off(j);
        if (x < y) {
          ++i;
        } else if (x == y) {
          take(a, i++);
        } else {
          ++j;
        }
      }
      break;
    case JoinKind::kOr:
      while (i < a.n || j < b.n) {
        const uint64_t x = i < a.n ? a.Off(i) : UINT64_MAX, y = j < b.n ? b.Off(j) : UINT64_MAX;
        if (x < y) {
          take(a, i++);
        } else if (x > y) {
          take(b, j++);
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
          take(a, i++);
        } else if (x == y) {
          ++i;
        } else {
          ++j;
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
  const int32_t written = static_cast<int32_t>(Entries(out));
  HeldWork& made = Work(out_name, false);
  made.bytes = std::move(out);
  SetFile(made, true);
  HeldReplace(out_name, result_name);
  return written;
}

void HeldReplace(const char* from, const char* to) {
  HeldWork& src = Work(from);
  HeldWork& dst = Work(to, false);
  if (&src == &dst) return;
  dst.bytes = std::move(src.bytes);
  SetFile(dst, src.present);
  SetFile(src, false);
}

}  // namespace sorthits
