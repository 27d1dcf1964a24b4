// KXL_SRCH: the search engine. Runs the query's sets one after the other into the
// work files leftside.vjd and riteside.vjd, joins them, keeps one entry per record;
// also the adjacency-pair and year-table lists that do not come from one posting range.
#include "search/kxl_srch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dosfs.h"
#include "search/kxlocate.h"
#include "search/sorthits.h"

using sorthits::HitOffset;
using sorthits::HitWord;
using sorthits::kBlockBytes;
using sorthits::kBlockEntries;
using sorthits::kBufferMarkBytes;
using sorthits::kEntry;

namespace {

const char Lfile[] = "leftside.vjd";
const char Rfile[] = "riteside.vjd";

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

// The set's list into WB[0..] as sorted blocks, every three merged into a run of the
// current work file. Returns the buffers still filled (bufnum) for the last BufMerge.
int BuildSetList(int setnum) {
  const SearchSetData& s = SearchSet[setnum];
  if (IsYearTableSet(s)) return SearchYearTable(setnum) == -1 ? 0 : 1;
  if (s.AdjDist != 0) {
    AdjacencySearch(setnum);
    return 1;
  }
  const int32_t count = s.Count < 0 ? 0 : s.Count;
  const int32_t segments = count / kBlockEntries;
  const int32_t remainder = count - kBlockEntries * segments;
  int bufnum = 0;
  if (DBFile[1] != nullptr) std::fseek(DBFile[1], s.MainAddr, SEEK_SET);
  for (int32_t seg = 0; seg < segments; ++seg) {
    const size_t got = ReadLV1(WB[bufnum], kBlockBytes);
    if (got < static_cast<size_t>(kBlockBytes)) std::memset(WB[bufnum] + got, 0xFF, kBlockBytes - got);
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
    Status(kSorting);
    QWIKSORT(WB[bufnum], static_cast<uint16_t>(remainder));
    ++bufnum;
  }
  return bufnum;
}

// Gathers one set into the work file `name` and sorts it; returns the entry count.
int32_t GatherSet(int setnum, const char* name) {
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

namespace {

// Keeps the first entry of each record at the front; the entries behind them stay as
// they were, as the file's in-place rewrite leaves them.
long RemoveDupsHeld(std::vector<unsigned char>& list) {
  int32_t old_rec = -1;
  long real_hits = 0;
  for (size_t at = 0; at + kEntry <= list.size(); at += kEntry) {
    const int32_t rec = static_cast<int32_t>(HitOffset(list.data() + at));
    if (rec == old_rec) continue;
    if (at != kEntry * static_cast<size_t>(real_hits)) std::memcpy(list.data() + kEntry * real_hits, list.data() + at, kEntry);
    old_rec = rec;
    ++real_hits;
  }
  return real_hits;
}

}  // namespace

long RemoveDups() {
  if (sorthits::Holding()) {
    std::vector<unsigned char>* list = sorthits::HeldFile(Lfile);
    return list == nullptr ? 0 : RemoveDupsHeld(*list);
  }
  FILE* hit_file = plat::dos_fopen(Lfile, "r+b");
  if (hit_file == nullptr) return 0;
  int32_t old_rec = -1;
  long real_hits = 0;
  long read_pos = 0, write_pos = 0;
  for (bool last = false; !last;) {
    std::fseek(hit_file, read_pos, SEEK_SET);
    const size_t got = std::fread(WB[0], 1, kBlockBytes, hit_file);
    read_pos = std::ftell(hit_file);
    last = got < static_cast<size_t>(kBlockBytes);
    size_t kept = 0;
    for (size_t at = 0; at + kEntry <= got; at += kEntry) {
      const int32_t rec = static_cast<int32_t>(HitOffset(WB[0] + at));
      if (rec == old_rec) continue;
      std::memcpy(WB[1] + kept, WB[0] + at, kEntry);
      kept += kEntry;
      old_rec = rec;
      ++real_hits;
    }
    std::fseek(hit_file, write_pos, SEEK_SET);
    if (kept > 0) std::fwrite(WB[1], 1, kept, hit_file);
    write_pos = std::ftell(hit_file);
  }
  std::fclose(hit_file);
  return real_hits;
}

// Postings of the whole query: the work files stay in memory up to a limit.
int64_t QueryPostings() {
  int64_t n = 0;
  for (int i = 0; i < NumSets; ++i) n += std::max<int32_t>(SearchSet[i].Count, 0) + std::max<int32_t>(SearchSet[i].Count2, 0);
  return n;
}

long ExecuteSearch() {
  sorthits::HoldWorkFiles(QueryPostings());
  for (int i = 0; i < Buffers && i < 4; ++i) std::memset(WB[i] + kBlockBytes, 0xFF, kBufferMarkBytes);
  std::memset(Fake, 0, 10);
  std::memset(Fake + 10, 0xFF, 20);
  Status(kSearching);

  if (NumSets <= 0) {
    Hits = 0;
  } else {
    ShowSearchSet(0, 0, Color8 + 128);
    bool room = DiskCheck();
    if (!room) {
      Hits = -1;
    } else {
      Hits = GatherSet(0, Lfile);
      ShowSearchSet(0, 0, Color7);
      if (NumSets > 1) Status(kSearching);
      for (int setnum = 1; setnum < NumSets && room; ++setnum) {
        if (!(room = DiskCheck())) break;
        ShowSearchSet(0, setnum, Color8 + 128);
        GatherSet(setnum, Rfile);
        Status(kMerging);
        if (JoinFn join = JoinOf(SearchSet[setnum].SearchType)) Hits = join(WB[0], WB[1], WB[2], WB[3]);
        ShowSearchSet(0, setnum, Color7);
      }
      Hits = room ? RemoveDups() : -1;
    }
  }
  sorthits::WriteWorkFiles();
  W_CLEAR(0, 20, 32, 20, 51, static_cast<int16_t>(Color9));
  return Hits;
}

long AdjacencySearch(int s_num) {
  const SearchSetData& s = SearchSet[s_num];
  // Each term's postings must fit one work buffer; more than 8000 are cut to 8000.
  const int32_t count1 = s.Count < 0 ? 0 : (s.Count > kBlockEntries ? kBlockEntries : s.Count);
  const int32_t count2 = s.Count2 < 0 ? 0 : (s.Count2 > kBlockEntries ? kBlockEntries : s.Count2);
  const long maxoff1 = kEntry * count1, maxoff2 = kEntry * count2;
  unsigned char* list1 = WB[1];
  unsigned char* list2 = WB[2];
  std::memset(list1, 0xFF, kBlockBytes);
  std::memset(list2, 0xFF, kBlockBytes);
  if (DBFile[1] != nullptr) std::fseek(DBFile[1], s.MainAddr, SEEK_SET);
  ReadLV1(list1, static_cast<size_t>(maxoff1));
  Status(kSorting);
  if (count1 > 0) QWIKSORT(list1, static_cast<uint16_t>(count1));
  if (DBFile[1] != nullptr) std::fseek(DBFile[1], s.Address2, SEEK_SET);
  ReadLV1(list2, static_cast<size_t>(maxoff2));
  if (count2 > 0) QWIKSORT(list2, static_cast<uint16_t>(count2));

  const unsigned dist = static_cast<unsigned>(s.AdjDist);
  long off1 = 0, off2 = 0, off0 = 0;
  long real_hits = 0;
  // Moves a list past every entry of record `rec`.
  auto skip_record = [](const unsigned char* list, long& off, long maxoff, uint32_t rec) {
    while (off < maxoff && HitOffset(list + off) == rec) off += kEntry;
  };
  while (off1 < maxoff1 && off2 < maxoff2) {
    const uint32_t rec1 = HitOffset(list1 + off1), rec2 = HitOffset(list2 + off2);
    if (rec1 < rec2) {
      off1 += kEntry;
      continue;
    }
    if (rec1 > rec2) {
      off2 += kEntry;
      continue;
    }
    const long off2save = off2;
    for (;;) {
      const unsigned word1 = HitWord(list1 + off1), word2 = HitWord(list2 + off2);
      const unsigned min = word1 < word2 ? word1 : word2, max = word1 < word2 ? word2 : word1;
      if (max - min <= dist) {
        std::memcpy(WB[0] + off0, list1 + off1, kEntry);
        off0 += kEntry;
        ++real_hits;
        break;
      }
      if (off2 + kEntry < maxoff2 && HitOffset(list2 + off2 + kEntry) == rec1) {
        off2 += kEntry;
      } else if (off1 + kEntry < maxoff1 && HitOffset(list1 + off1 + kEntry) == rec1) {
        off1 += kEntry;
        off2 = off2save;
      } else {
        break;
      }
    }
    skip_record(list1, off1, maxoff1, rec1);
    skip_record(list2, off2, maxoff2, rec1);
  }
  std::memset(WB[0] + off0, 0xFF, kBufferMarkBytes);
  return real_hits;
}

long SearchYearTable(int s_num) {
  const SearchSetData& s = SearchSet[s_num];
  FILE* fp_years = plat::dos_fopen(YearFile, "rb");
  if (fp_years == nullptr) {
    BEEP();
    SHOWSTR(0, 21, 20, static_cast<int16_t>(Color11), "PROBLEM OPENING YEARTABLE FILE ");
    return -1;
  }
  unsigned char head[6] = {};
  const size_t got_head = std::fread(head, 1, sizeof head, fp_years);
  const int16_t numrecs = got_head == sizeof head ? static_cast<int16_t>(head[0] | head[1] << 8) : 0;
  const int16_t numyears = static_cast<int16_t>(head[2] | head[3] << 8);
  const int16_t startyear = static_cast<int16_t>(head[4] | head[5] << 8);
  const long first = TermValue(s.Term1), last = TermValue(s.Term2);
  const int16_t span = static_cast<int16_t>(last - first + 1);
  const long flag0 = first - startyear;

  std::vector<unsigned char> year_buffer(kEntry + (numyears > 0 ? numyears : 0));
  long year_hits = 0;
  for (int16_t r = 0; r < numrecs; ++r) {
    if (std::fread(year_buffer.data(), 1, year_buffer.size(), fp_years) != year_buffer.size()) break;
    bool all = true;
    // Years outside the table count as years without data.
    for (long j = 0; j < span && all; ++j) {
      const long flag = flag0 + j;
      all = flag >= 0 && flag < numyears && year_buffer[kEntry + static_cast<size_t>(flag)] == '*';
    }
    if (!all) continue;
    // One work buffer holds 8000 entries; records beyond that are not taken.
    if (year_hits == kBlockEntries) break;
    std::memcpy(WB[0] + kEntry * year_hits, year_buffer.data(), kEntry);
    ++year_hits;
  }
  std::memset(WB[0] + kEntry * year_hits, 0xFF, kBufferMarkBytes);
  std::fclose(fp_years);
  return year_hits;
}
