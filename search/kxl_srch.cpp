// KXL_SRCH: the search engine. Runs the query's sets one after the other into the
// work files leftside.vjd and riteside.vjd, joins them, keeps one entry per record;
// also the adjacency-pair and year-table lists that do not come from one posting range.
#include "search/kxl_srch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "build/common/le.h"
#include "build/common/vjd.h"
#include "platform/dosfs.h"
#include "platform/video.h"
#include "search/kxlocate.h"
#include "search/sorthits.h"

using sorthits::HitOffset;
using sorthits::SortKey;
using sorthits::HitWord;
using sorthits::kBlockBytes;
using sorthits::kBlockEntries;
using sorthits::kBufferMarkBytes;
using sorthits::kEntry;

namespace {

using sorthits::kLeftFile;
using sorthits::kRightFile;

// 10 zero bytes and 20 of 0xFF: Fake + 10 is an empty list in place of a missing buffer.
unsigned char Fake[32];

const char kSearching[] = " ** SEARCHING ** ";
const char kSorting[] = " *** SORTING *** ";
const char kMerging[] = " *** MERGING *** ";

void Status(const char* text) { SHOWSTR(0, 20, 32, static_cast<int16_t>(Color8 + 128), text); }

using JoinFn = int32_t (*)(unsigned char*, unsigned char*, unsigned char*, unsigned char*);

// How a later set joins the result so far, by its SearchType; other codes join nothing.
struct JoinCode {
  int16_t code;
  JoinFn join;
};
const JoinCode kJoins[] = {
    {1, MERGE_AND}, {11, MERGE_AND}, {21, MERGE_AND}, {31, MERGE_AND},
    {2, MERGE_OR},  {12, MERGE_OR},  {22, MERGE_OR},  {32, MERGE_OR},
    {3, MERGE_NOT}, {13, MERGE_NOT}, {23, MERGE_NOT}, {33, MERGE_NOT},
};

JoinFn JoinOf(int16_t search_type) {
  for (const JoinCode& j : kJoins)
    if (j.code == search_type) return j.join;
  return nullptr;
}

bool IsYearTableSet(const SearchSetData& s) {
  static const char kName[] = "year_table";
  for (int i = 0; i < 10; ++i)
    if (std::tolower(static_cast<unsigned char>(s.IndexName[i])) != kName[i]) return false;
  return s.SearchType >= 10;
}

// 16 bytes of disk per posting of the whole query. The sum is kept from wrapping
// past 32 bits, so that a huge query cannot pass the check with a negative need.
int32_t DiskNeed() {
  int64_t need = 0;
  for (int i = 0; i < NumSets; ++i) need += 16 * static_cast<int64_t>(SearchSet[i].Count);
  return need > INT32_MAX ? INT32_MAX : static_cast<int32_t>(need);
}

bool DiskCheck() { return DISKFREE(-1, 0, DiskNeed()) != 0; }

size_t ReadLV1(unsigned char* to, size_t bytes) {
  return DBFile[1] == nullptr ? 0 : std::fread(to, 1, bytes, DBFile[1]);
}

// The work file of the set being gathered; a long adjacency pair that sorts its terms
// through work files of their own creates it anew afterwards.
const char* GatherFile = kLeftFile;
// Set when a file read during the search proves damaged; the search then stops.
bool Damaged = false;
constexpr long kYearsDamaged = -2;   // SearchYearTable: the year table is damaged

// ---- Damage checks -----------------------------------------------------------------
// A posting count or address of a set comes from db_name.LV2 or a search-set file. A
// damaged one (0x7FFFFFFF) used to send the search reading, sorting and merging far
// past the end of db_name.LV1 for minutes; anything that does not lie within the file,
// on a whole posting, is damage and the search reads nothing.
bool RangeFits(int32_t addr, int32_t count, int64_t lv1_size) {
  if (count == 0) return true;
  if (count < 0 || addr < 0 || addr % kEntry != 0) return false;
  return static_cast<int64_t>(addr) + static_cast<int64_t>(kEntry) * count <= lv1_size;
}

// The year table's header against its size: numrecs records of 8 + numyears bytes
// after the 6-byte header, exactly as the year-table maker writes them.
struct YearHead {
  int16_t numrecs = 0, numyears = 0, startyear = 0;
};
bool ReadYearHead(FILE* f, YearHead& h) {
  unsigned char head[6];
  if (std::fread(head, 1, sizeof head, f) != sizeof head) return false;
  h.numrecs = static_cast<int16_t>(head[0] | head[1] << 8);
  h.numyears = static_cast<int16_t>(head[2] | head[3] << 8);
  h.startyear = static_cast<int16_t>(head[4] | head[5] << 8);
  const int64_t size = plat::file_size(f);
  return h.numrecs >= 0 && h.numyears >= 1 &&
         size == 6 + static_cast<int64_t>(h.numrecs) * (kEntry + h.numyears);
}

// A year table that does not open is no damage: the set says so itself and stays empty.
bool YearTableFits() {
  FILE* f = plat::dos_fopen(YearFile, "rb");
  if (f == nullptr) return true;
  YearHead h;
  const bool fits = ReadYearHead(f, h);
  std::fclose(f);
  return fits;
}

// db_name.LV1 and the data file as the search (or set) being built found them, one
// look at each: what the checks below have learnt of them holds while these stay.
plat::FileIdentity Lv1Seen, VjdSeen;
void LookAtDatabase() {
  Lv1Seen = plat::file_identity(DBFile[1]);
  VjdSeen = plat::file_identity(DBFile[4]);
}

// Where the records of the open data file begin, one bit for each byte of the file:
// walked once through the records' headers (a 16-bit entry count, 4 bytes a field
// entry, then the fields' data) and kept while the same data file stays open, so that
// the test of a posting is one look-up. A header that cannot be a record ends the walk:
// no record is known to begin behind it.
class RecordStarts {
 public:
  // Walks the data file again when it is another one, or changed.
  void Follow(FILE* data, int64_t size) {
    if (VjdSeen == id_ && size == size_) return;
    id_ = VjdSeen;
    Walk(data, size);
  }
  bool At(uint32_t off) const { return off < size_ && (bits_[off >> 6] >> (off & 63) & 1) != 0; }

 private:
  void Walk(FILE* data, int64_t size) {
    size_ = size;
    bits_.assign(static_cast<size_t>((size + 63) / 64), 0);
    std::vector<unsigned char> buf(1 << 20);
    int64_t buf_at = 0, buf_len = 0;
    // Bytes [at, at + n) in the buffer, read anew when they are not all there.
    const auto have = [&](int64_t at, int64_t n) -> const unsigned char* {
      if (at + n > size) return nullptr;
      if (at < buf_at || at + n > buf_at + buf_len) {
        if (static_cast<size_t>(n) > buf.size()) buf.resize(static_cast<size_t>(n));
        buf_at = at;
        buf_len = plat::read_at(data, buf.data(), buf.size(), at);
        if (buf_len < n) return nullptr;
      }
      return buf.data() + (at - buf_at);
    };
    for (int64_t at = 0; at < size && at <= static_cast<int64_t>(UINT32_MAX);) {
      const unsigned char* head = have(at, 2);
      if (head == nullptr) return;
      const int16_t fields = kit::get16(head);
      if (fields < 0 || fields > kit::kMaxRecEntries) return;
      const unsigned char* entries = have(at + 2, 4 * static_cast<int64_t>(fields));
      if (entries == nullptr && fields > 0) return;
      int64_t len = 2 + 4 * static_cast<int64_t>(fields);
      for (int16_t f = 0; f < fields; ++f) {
        const int16_t field_len = kit::get16(entries + 4 * f + 2);
        if (field_len < 1) return;
        len += field_len;
      }
      if (at + len > size) return;
      bits_[static_cast<size_t>(at >> 6)] |= uint64_t{1} << (at & 63);
      at += len;
    }
  }
  plat::FileIdentity id_;
  int64_t size_ = -1;
  std::vector<uint64_t> bits_;
};
RecordStarts Starts;

// The record a posting or year-table entry names must begin where a record of the
// data file begins: an entry of zeros (RecLen 0), of 0xFF bytes (an end marker in the
// sort) or one byte into a record is damage that would otherwise pass as a record and
// change the count of hits.
int64_t DataFileSize() { return DBFile[4] == nullptr ? -1 : VjdSeen.size; }
// One entry, with the record starts of the data file followed already.
bool EntrySound(const unsigned char* e, int64_t vjd_size) {
  const uint16_t rec_len = static_cast<uint16_t>(e[6] | e[7] << 8);
  const uint32_t off = HitOffset(e);
  return rec_len >= 2 && static_cast<int64_t>(off) + rec_len <= vjd_size && Starts.At(off);
}
bool EntriesSound(const unsigned char* p, size_t entries, int64_t vjd_size) {
  if (vjd_size < 0) return true;   // no data file open: nothing to measure against
  Starts.Follow(DBFile[4], vjd_size);
  for (size_t i = 0; i < entries; ++i, p += kEntry)
    if (!EntrySound(p, vjd_size)) return false;
  return true;
}

// Postings of db_name.LV1 from byte `at`: the database files stay open and unchanged
// for the whole run, so a stretch of postings found sound is not tested again.
class SoundPostings {
 public:
  bool Test(int64_t at, const unsigned char* p, size_t entries, int64_t vjd_size) {
    if (Lv1Seen != lv1_ || VjdSeen != vjd_ || vjd_size_ != vjd_size) {
      lv1_ = Lv1Seen;
      vjd_ = VjdSeen;
      vjd_size_ = vjd_size;
      sound_.clear();
    }
    const int64_t end = at + kEntry * static_cast<int64_t>(entries);
    auto next = sound_.upper_bound(at);
    if (next != sound_.begin() && std::prev(next)->second >= end) return true;
    if (!EntriesSound(p, entries, vjd_size)) return false;
    // Kept as stretches that neither touch nor overlap.
    int64_t from = at, to = end;
    auto it = next;
    if (it != sound_.begin() && std::prev(it)->second >= from) --it;
    while (it != sound_.end() && it->first <= to) {
      from = std::min(from, it->first);
      to = std::max(to, it->second);
      it = sound_.erase(it);
    }
    sound_[from] = to;
    return true;
  }

 private:
  plat::FileIdentity lv1_, vjd_;
  int64_t vjd_size_ = -1;
  std::map<int64_t, int64_t> sound_;   // first byte -> byte after the last
};
SoundPostings Sound;

bool QueryFitsTheFiles() {
  const int64_t lv1_size = DBFile[1] == nullptr ? 0 : Lv1Seen.size;
  for (int i = 0; i < NumSets; ++i) {
    const SearchSetData& s = SearchSet[i];
    if (IsYearTableSet(s)) {
      if (!YearTableFits()) return false;
      continue;
    }
    if (!RangeFits(s.MainAddr, s.Count, lv1_size)) return false;
    if (s.AdjDist != 0 && !RangeFits(s.Address2, s.Count2, lv1_size)) return false;
  }
  return true;
}

// The `count` postings from `addr` into WB[0..] as sorted blocks, every three merged
// into a run of the current work file. Returns the buffers still filled (bufnum) for
// the last BufMerge.
int GatherRange(int32_t addr, int32_t count) {
  if (count < 0) count = 0;
  const int32_t segments = count / kBlockEntries;
  const int32_t remainder = count - kBlockEntries * segments;
  int bufnum = 0;
  const int64_t vjd_size = DataFileSize();
  if (DBFile[1] != nullptr) std::fseek(DBFile[1], addr, SEEK_SET);
  int64_t at = addr;
  for (int32_t seg = 0; seg < segments && !Damaged; ++seg) {
    const size_t got = ReadLV1(WB[bufnum], kBlockBytes);
    if (got < static_cast<size_t>(kBlockBytes)) std::memset(WB[bufnum] + got, 0xFF, kBlockBytes - got);
    if (!Sound.Test(at, WB[bufnum], got / kEntry, vjd_size)) Damaged = true;
    at += static_cast<int64_t>(got);
    Status(kSorting);
    QWIKSORT(WB[bufnum], kBlockEntries);
    if (bufnum == 2) {
      BufMerge(3);
      bufnum = 0;
    } else {
      ++bufnum;
    }
  }
  if (remainder != 0) {
    const size_t want = static_cast<size_t>(kEntry) * static_cast<size_t>(remainder);
    const size_t got = ReadLV1(WB[bufnum], want);
    if (got < want) std::memset(WB[bufnum] + got, 0xFF, want - got);
    if (!Sound.Test(at, WB[bufnum], got / kEntry, vjd_size)) Damaged = true;
    Status(kSorting);
    QWIKSORT(WB[bufnum], static_cast<uint16_t>(remainder));
    ++bufnum;
  }
  return bufnum;
}

// The set's list into WB[0..]; returns the buffers still filled for the last BufMerge.
int BuildSetList(int setnum) {
  const SearchSetData& s = SearchSet[setnum];
  if (IsYearTableSet(s)) {
    const long got = SearchYearTable(setnum);
    if (got == kYearsDamaged) Damaged = true;
    return got < 0 ? 0 : 1;
  }
  if (s.AdjDist != 0) {
    AdjacencySearch(setnum);
    return 1;
  }
  return GatherRange(s.MainAddr, s.Count);
}

// Gathers one set into the work file `name` and sorts it; returns the entry count.
int32_t GatherSet(int setnum, const char* name) {
  GatherFile = name;
  MAKE_TEMP(name);
  BufMerge(BuildSetList(setnum));
  return MERGE_FILES(WB[0], WB[1], WB[2], WB[3]);
}

// Decimal value of a term as atoi reads it: white space, a sign, then digits.
long TermValue(const char* text) { return std::strtol(text, nullptr, 10); }

}  // namespace

void BufMerge(int type) {
  unsigned char* empty = Fake + 10;
  if (type < 1 || type > 3) return;
  Status(kMerging);
  MERGE_BUFFERS(WB[0], type >= 2 ? WB[1] : empty, type == 3 ? WB[2] : empty, WB[3]);
}

// Keeps the first entry of each record at the front, rewriting the file in place from
// its first repeated record on; the entries behind them stay as they were.
long RemoveDups() {
  sorthits::WorkFile* hit_file = sorthits::OpenWorkFile(kLeftFile);
  if (hit_file == nullptr) return 0;
  int32_t old_rec = -1;
  long real_hits = 0;
  int64_t read_pos = 0, write_pos = 0;
  for (bool last = false; !last;) {
    plat::video_keep_current();   // the screen stays current during a long list
    const unsigned char* p = nullptr;
    const size_t got = hit_file->Read(read_pos, kBlockBytes, WB[0], p);
    read_pos += static_cast<int64_t>(got);
    last = got < static_cast<size_t>(kBlockBytes);
    size_t kept = 0;
    for (size_t at = 0; at + kEntry <= got; at += kEntry) {
      const int32_t rec = static_cast<int32_t>(HitOffset(p + at));
      if (rec == old_rec) continue;
      // Up to the first repeated record every entry already stands in its place.
      if (kept == 0 && write_pos == read_pos - static_cast<int64_t>(got - at)) {
        write_pos += kEntry;
        old_rec = rec;
        ++real_hits;
        continue;
      }
      std::memcpy(WB[1] + kept, p + at, kEntry);
      kept += kEntry;
      old_rec = rec;
      ++real_hits;
    }
    hit_file->Write(write_pos, WB[1], kept);
    write_pos += static_cast<int64_t>(kept);
  }
  sorthits::CloseWorkFile(hit_file);
  return real_hits;
}

// Postings of the whole query: the work files stay in memory up to a limit.
int64_t QueryPostings() {
  int64_t n = 0;
  for (int i = 0; i < NumSets; ++i)
    n += std::max<int64_t>(SearchSet[i].Count, 0) + std::max<int64_t>(SearchSet[i].Count2, 0);
  return n;
}

long ExecuteSearch() {
  LookAtDatabase();
  sorthits::HoldWorkFiles(QueryPostings());
  for (int i = 0; i < Buffers && i < 4; ++i) std::memset(WB[i] + kBlockBytes, 0xFF, kBufferMarkBytes);
  std::memset(Fake, 0, 10);
  std::memset(Fake + 10, 0xFF, 20);
  Status(kSearching);
  Damaged = false;

  if (NumSets <= 0) {
    Hits = 0;
  } else if (!QueryFitsTheFiles()) {
    Hits = kSearchDamaged;
  } else {
    ShowSearchSet(0, 0, Color8 + 128);
    bool room = DiskCheck();
    if (!room) {
      Hits = -1;
    } else {
      Hits = GatherSet(0, kLeftFile);
      ShowSearchSet(0, 0, Color7);
      const auto stopped = [] { return Damaged || sorthits::Fault() != sorthits::WorkFault::kNone; };
      if (stopped()) room = false;
      if (NumSets > 1) Status(kSearching);
      for (int setnum = 1; setnum < NumSets && room; ++setnum) {
        if (!(room = DiskCheck())) break;
        ShowSearchSet(0, setnum, Color8 + 128);
        GatherSet(setnum, kRightFile);
        if (stopped()) break;
        Status(kMerging);
        if (JoinFn join = JoinOf(SearchSet[setnum].SearchType)) Hits = join(WB[0], WB[1], WB[2], WB[3]);
        ShowSearchSet(0, setnum, Color7);
        if (stopped()) break;
      }
      Hits = Damaged ? kSearchDamaged : room ? RemoveDups() : -1;
    }
  }
  sorthits::WriteWorkFiles();
  // A work file that could not be written ends the search without a count: a write that
  // failed for room as too little disk space, a folder that takes no file as such. It
  // also comes before damage, which a short work file may only seem to be.
  if (sorthits::Fault() == sorthits::WorkFault::kNoRoom) Hits = -1;
  if (sorthits::Fault() == sorthits::WorkFault::kNotWritable) Hits = kSearchNotWritable;
  W_CLEAR(0, 20, 32, 20, 51, static_cast<int16_t>(Color9));
  return Hits;
}

// ---- Adjacency pairs and year spans ---------------------------------------------------
namespace {

const char* const kTermFile[2] = {"adjterm1.vjd", "adjterm2.vjd"};

// Adds one entry to the set's list in WB[0]; a full buffer is first merged into the
// set's work file as a gathered block, so that a list of any length is kept whole.
void AddToList(long& off0, const unsigned char* entry) {
  if (off0 == kBlockBytes) {
    std::memset(WB[0] + kBlockBytes, 0xFF, kBufferMarkBytes);
    BufMerge(1);
    off0 = 0;
  }
  std::memcpy(WB[0] + off0, entry, kEntry);
  off0 += kEntry;
}

// One term's postings in (VjdOffset, WordNum) order, read forward only: a list of at
// most 8000 lies whole in its buffer; a longer one is read one buffer at a time from
// db_name.LV1 when it is stored in order there, else from the work file it was sorted
// into.
class PostingList {
 public:
  PostingList(unsigned char* buf, long entries) : buf_(buf), data_(buf), end_(kEntry * entries) {}
  PostingList(unsigned char* buf, FILE* file, int64_t pos, int64_t entries)
      : buf_(buf), data_(buf), file_(file), pos_(pos), left_(entries) {
    Refill();
  }
  PostingList(unsigned char* buf, sorthits::WorkFile* work, int64_t entries)
      : buf_(buf), data_(buf), work_(work), left_(entries) {
    Refill();
  }
  bool More() const { return at_ < end_; }
  const unsigned char* Cur() const { return data_ + at_; }
  uint32_t Rec() const { return HitOffset(Cur()); }
  unsigned Word() const { return HitWord(Cur()); }
  bool InRecord(uint32_t rec) const { return More() && Rec() == rec; }
  void Next() {
    at_ += kEntry;
    if (at_ == end_ && left_ > 0) Refill();
  }

 private:
  // A damaged window ends the list.
  void Refill() {
    at_ = end_ = 0;
    if ((file_ == nullptr && work_ == nullptr) || left_ <= 0) return;
    const int64_t want = left_ < kBlockEntries ? left_ : kBlockEntries;
    size_t got = 0;
    if (work_ != nullptr) {
      got = work_->Read(pos_, static_cast<size_t>(kEntry * want), buf_, data_) / kEntry;
    } else {
      std::fseek(file_, static_cast<long>(pos_), SEEK_SET);
      got = std::fread(buf_, kEntry, static_cast<size_t>(want), file_);
      data_ = buf_;
    }
    const bool sound = work_ != nullptr ? EntriesSound(data_, got, DataFileSize())
                                        : Sound.Test(pos_, data_, got, DataFileSize());
    pos_ += kEntry * static_cast<int64_t>(got);
    left_ = got < static_cast<size_t>(want) ? 0 : left_ - want;
    end_ = kEntry * static_cast<long>(got);
    if (!sound) {
      Damaged = true;
      left_ = end_ = 0;
    }
  }
  unsigned char* buf_;
  const unsigned char* data_;
  FILE* file_ = nullptr;
  sorthits::WorkFile* work_ = nullptr;
  int64_t pos_ = 0, left_ = 0;
  long at_ = 0, end_ = 0;
};

// Whether the `count` postings from `addr` already stand in record order, as the kit
// stores them; `buf` is scratch for the windows.
bool StoredInOrder(unsigned char* buf, int32_t addr, int32_t count) {
  PostingList list(buf, DBFile[1], addr, count);
  for (uint32_t last = 0; list.More(); list.Next()) {
    if (list.Rec() < last) return false;
    last = list.Rec();
  }
  return true;
}

}  // namespace

long AdjacencySearch(int s_num) {
  LookAtDatabase();
  const SearchSetData& s = SearchSet[s_num];
  const int32_t count[2] = {s.Count < 0 ? 0 : s.Count, s.Count2 < 0 ? 0 : s.Count2};
  const int32_t addr[2] = {s.MainAddr, s.Address2};
  unsigned char* buf[2] = {WB[1], WB[2]};
  // A term of more than 8000 postings does not fit its buffer. Stored out of order it
  // is sorted by the engine's own sort into a work file of its own, which takes every
  // buffer, so before either list is loaded; the set's work file is then begun anew.
  bool sorted_apart[2] = {false, false};
  for (int t = 0; t < 2; ++t) {
    if (count[t] <= kBlockEntries || StoredInOrder(WB[1], addr[t], count[t])) continue;
    MAKE_TEMP(kTermFile[t]);
    BufMerge(GatherRange(addr[t], count[t]));
    MERGE_FILES(WB[0], WB[1], WB[2], WB[3]);
    sorted_apart[t] = true;
  }
  if (sorted_apart[0] || sorted_apart[1]) MAKE_TEMP(GatherFile);

  sorthits::WorkFile* term_file[2] = {nullptr, nullptr};
  Status(kSorting);
  for (int t = 0; t < 2; ++t) {
    if (count[t] > kBlockEntries) {
      if (sorted_apart[t]) term_file[t] = sorthits::OpenWorkFile(kTermFile[t]);
      continue;
    }
    std::memset(buf[t], 0xFF, kBlockBytes);
    if (DBFile[1] != nullptr) std::fseek(DBFile[1], addr[t], SEEK_SET);
    const size_t got = ReadLV1(buf[t], static_cast<size_t>(kEntry) * static_cast<size_t>(count[t]));
    if (!Sound.Test(addr[t], buf[t], got / kEntry, DataFileSize())) Damaged = true;
    if (count[t] > 0) QWIKSORT(buf[t], static_cast<uint16_t>(count[t]));
  }
  auto make_list = [&](int t) {
    if (count[t] <= kBlockEntries) return PostingList(buf[t], count[t]);
    if (sorted_apart[t]) return PostingList(buf[t], term_file[t], count[t]);
    return PostingList(buf[t], DBFile[1], addr[t], count[t]);
  };
  PostingList list1 = make_list(0), list2 = make_list(1);

  // Within a record the lowest entry of list 1 that has an entry of list 2 at most
  // AdjDist words away is kept: the first match of a pairwise walk (each entry of
  // list 1 against each of list 2 in turn) when both lists are in (VjdOffset, WordNum)
  // order. A list sorted apart is in record order only (the run merge compares
  // offsets), so the record's words of list 2 are taken whole and sorted.
  const uint64_t dist = static_cast<unsigned>(s.AdjDist);
  static std::vector<uint16_t> words2;
  long off0 = 0;
  long real_hits = 0;
  while (list1.More() && list2.More()) {
    const uint32_t rec = list1.Rec();
    if (rec < list2.Rec()) {
      list1.Next();
      continue;
    }
    if (rec > list2.Rec()) {
      list2.Next();
      continue;
    }
    words2.clear();
    for (; list2.InRecord(rec); list2.Next()) words2.push_back(static_cast<uint16_t>(list2.Word()));
    std::sort(words2.begin(), words2.end());
    bool kept = false;
    uint64_t best = 0;
    unsigned char entry[kEntry];
    for (; list1.InRecord(rec); list1.Next()) {
      const uint64_t word1 = list1.Word();
      const uint64_t lowest = word1 > dist ? word1 - dist : 0;
      const auto near = std::lower_bound(words2.begin(), words2.end(), lowest);
      if (near == words2.end() || *near > word1 + dist) continue;
      const uint64_t key = SortKey(list1.Cur());
      if (kept && key >= best) continue;
      std::memcpy(entry, list1.Cur(), kEntry);
      best = key;
      kept = true;
    }
    if (kept) {
      AddToList(off0, entry);
      ++real_hits;
    }
  }
  std::memset(WB[0] + off0, 0xFF, kBufferMarkBytes);
  for (int t = 0; t < 2; ++t) {
    if (!sorted_apart[t]) continue;
    sorthits::CloseWorkFile(term_file[t]);
    sorthits::RemoveWorkFile(kTermFile[t]);
  }
  return real_hits;
}

long SearchYearTable(int s_num) {
  LookAtDatabase();
  const SearchSetData& s = SearchSet[s_num];
  FILE* fp_years = plat::dos_fopen(YearFile, "rb");
  if (fp_years == nullptr) {
    BEEP();
    SHOWSTR(0, 21, 20, static_cast<int16_t>(Color11), "PROBLEM OPENING YEARTABLE FILE ");
    return -1;
  }
  YearHead h;
  if (!ReadYearHead(fp_years, h)) {
    std::fclose(fp_years);
    return kYearsDamaged;
  }
  const long first = TermValue(s.Term1), last = TermValue(s.Term2);
  const int16_t span = static_cast<int16_t>(last - first + 1);
  const long flag0 = first - h.startyear;

  // Record by record, as many blocks of 8000 as the span selects. The table holds one
  // record of the data file after the other, each flag a '*' or a '.'; anything else
  // is damage.
  std::vector<unsigned char> year_buffer(static_cast<size_t>(kEntry + h.numyears));
  const int64_t vjd_size = DataFileSize();
  long year_hits = 0, off0 = 0;
  // Each entry names a record of the data file, after the entry before: a table made
  // from a field that the last records lack, or before records were appended, covers
  // fewer records than the data file holds and is sound all the same.
  int64_t next_record = 0;
  bool sound = true;
  if (vjd_size >= 0) Starts.Follow(DBFile[4], vjd_size);
  for (int16_t r = 0; r < h.numrecs && sound; ++r) {
    if (std::fread(year_buffer.data(), 1, year_buffer.size(), fp_years) != year_buffer.size()) break;
    const unsigned char* e = year_buffer.data();
    sound = std::all_of(year_buffer.begin() + kEntry, year_buffer.end(),
                        [](unsigned char c) { return c == '*' || c == '.'; }) &&
            (vjd_size < 0 || EntrySound(e, vjd_size)) && HitOffset(e) >= next_record;
    next_record = HitOffset(e) + static_cast<int64_t>(e[6] | e[7] << 8);
    if (!sound) break;
    bool all = true;
    // Years outside the table count as years without data.
    for (long j = 0; j < span && all; ++j) {
      const long flag = flag0 + j;
      all = flag >= 0 && flag < h.numyears && year_buffer[kEntry + static_cast<size_t>(flag)] == '*';
    }
    if (!all) continue;
    AddToList(off0, year_buffer.data());
    ++year_hits;
  }
  std::memset(WB[0] + off0, 0xFF, kBufferMarkBytes);
  std::fclose(fp_years);
  if (!sound) return kYearsDamaged;
  return year_hits;
}
