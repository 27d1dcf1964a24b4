// The hit sort, run merge and joins: block order and end markers, run layout, the
// multi-pass merge at its block and run boundaries, and the three joins' record sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "hitlists.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "search/kxlocate.h"
#include "search/sorthits.h"

namespace {

using kxhits::Buffers;
using kxhits::Hit;
using kxhits::Hits;

// Runs the hit sort, the run merge and the joins on small DOS files in a temporary folder and
// compares the results with what the standard library or a written-out list gives. Hits are loaded
// into shared work buffers, sorted in blocks, merged into runs appended to the open temp file,
// then merged as a whole file. The joins start instead from leftside.vjd and riteside.vjd, written
// directly. The engine works through the DOS layer, while the checks read the same files by host
// path, so a file must be closed before it is read.
class SortHitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The map comes first, so that drive 2 (C, counting A as 0) already leads to the temporary
    // folder when bare names like leftside.vjd are resolved.
    plat::set_drive_map("C=" + dir_.path());
    plat::set_drive(2);
    plat::change_dir("C:\\");
  }
  std::string Read(const char* name) const { return kxtest::ReadFile(dir_.file(name)); }
  bool Exists(const char* name) const { return kxtest::FileExists(dir_.file(name)); }
  void Write(const char* name, const std::vector<Hit>& hits) const { kxtest::WriteFile(dir_.file(name), kxhits::Bytes(hits)); }

  // Gathers hits into `name` the way the search engine does: blocks of 8000 sorted,
  // every three merged into a run, then the whole file merged. Returns MERGE_FILES's count.
  int32_t SortIntoFile(const char* name, const std::vector<Hit>& hits) {
    // MERGE_BUFFERS takes no file name and appends to the file opened here, so this must precede
    // the first merge.
    MAKE_TEMP(name);
    int bufnum = 0;
    for (size_t at = 0; at < hits.size(); at += 8000) {
      // The last block may be short: 15991 hits give blocks of 8000 and 7991.
      const size_t n = std::min<size_t>(8000, hits.size() - at);
      b_.Load(bufnum, std::vector<Hit>(hits.begin() + static_cast<long>(at), hits.begin() + static_cast<long>(at + n)));
      QWIKSORT(b_.wb[bufnum], static_cast<uint16_t>(n));
      if (++bufnum == 3) {
        MERGE_BUFFERS(b_.wb[0], b_.wb[1], b_.wb[2], b_.wb[3]);
        bufnum = 0;
      }
    }
    // A last run of one or two blocks passes empty lists for the absent ones. With 24001 hits,
    // three full blocks form the first run and a single entry the second. When bufnum is 0, the
    // hits filled whole runs or there were none, and nothing is left to write.
    if (bufnum == 1) MERGE_BUFFERS(b_.wb[0], b_.empty(), b_.empty(), b_.wb[3]);
    if (bufnum == 2) MERGE_BUFFERS(b_.wb[0], b_.wb[1], b_.empty(), b_.wb[3]);
    return MERGE_FILES(b_.wb[0], b_.wb[1], b_.wb[2], b_.wb[3]);
  }

  kxtest::TempDir dir_;
  Buffers b_;
};

std::vector<Hit> Random(size_t n, uint32_t records, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Hit> v(n);
  for (Hit& h : v) {
    // The length depends on the offset alone, so two hits with the same record and word are
    // identical and their relative order cannot affect a comparison. records must not be 0.
    h.off = static_cast<uint32_t>(rng() % records) * 97u + 13u;
    h.word = static_cast<uint16_t>(rng() % 50);
    h.len = static_cast<uint16_t>(h.off % 1000);
  }
  return v;
}

// Checks the offset only, because the merges order equal offsets by their source list or run and
// not by word.
bool ByOffset(const std::vector<Hit>& v) {
  return std::is_sorted(v.begin(), v.end(), [](const Hit& a, const Hit& b) { return a.off < b.off; });
}

TEST_F(SortHitsTest, BlockSortOrdersByRecordThenWordAndEndsInAMarker) {
  std::vector<Hit> sorted(8000), equal(8000, Hit{500, 3, 9});
  // Four words to a record: entry 5 gets offset 100 and word 1.
  for (size_t i = 0; i < sorted.size(); ++i) sorted[i] = {static_cast<uint32_t>(i / 4 * 100), static_cast<uint16_t>(i % 4), 40};
  std::vector<Hit> reversed(sorted.rbegin(), sorted.rend());
  struct Case {
    const char* name;
    std::vector<Hit> in;
  } cases[] = {
      {"one entry", {{70000, 5, 12}}},
      {"sorted block", sorted},
      {"reversed block", reversed},
      {"equal block", equal},
      {"one record, words out of order", {{64, 9, 30}, {64, 2, 30}, {64, 5, 30}, {8, 1, 7}}},
      {"offsets above 16 bits", {{0x12340000, 1, 5}, {0x00345678, 1, 5}, {0x7FFF0000, 0, 5}, {0x00010000, 2, 5}}},
      {"random with repeats", Random(5000, 300, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b_.Load(0, c.in);
    QWIKSORT(b_.wb[0], static_cast<uint16_t>(c.in.size()));
    std::vector<Hit> want = c.in;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(b_.List(0, c.in.size()), want);
    // An entry takes 8 bytes, so the marker begins at 8 times the count. A full block of 8000 has
    // it at bytes 64000 to 64019, which the buffer must have room for.
    for (int k = 0; k < 20; ++k) EXPECT_EQ(b_.wb[0][8 * c.in.size() + k], 0xFF) << k;
  }
}

TEST_F(SortHitsTest, BufferMergeAppendsOneRunAndTakesTiesThirdFirstSecond) {
  MAKE_TEMP("run.vjd");
  // Merging three empty lists must add nothing: the file checked below starts with the entry at 10
  // from the next merge.
  MERGE_BUFFERS(b_.empty(), b_.empty(), b_.empty(), b_.wb[3]);
  b_.Load(0, {{10, 1, 0}, {30, 1, 0}});
  QWIKSORT(b_.wb[0], 2);
  MERGE_BUFFERS(b_.wb[0], b_.empty(), b_.empty(), b_.wb[3]);
  // Equal offsets in all three lists: the third list's entry first, then the first's.
  b_.Load(0, {{5, 1, 0}, {20, 1, 0}});
  b_.Load(1, {{5, 2, 0}, {40, 2, 0}});
  b_.Load(2, {{5, 3, 0}, {20, 3, 0}});
  for (int i = 0; i < 3; ++i) QWIKSORT(b_.wb[i], 2);
  // At offset 5 the order is word 3, 1, 2; at 20 it is 3, 1; then 40 is left from the second list.
  // The run starts at 5 after the earlier run's 30, since runs are appended and not merged with
  // each other here.
  MERGE_BUFFERS(b_.wb[0], b_.wb[1], b_.wb[2], b_.wb[3]);
  MAKE_TEMP("other.vjd");  // closes run.vjd
  EXPECT_EQ(Hits(Read("run.vjd")), (std::vector<Hit>{{10, 1, 0}, {30, 1, 0},
                                                      {5, 3, 0}, {5, 1, 0}, {5, 2, 0}, {20, 3, 0}, {20, 1, 0}, {40, 2, 0}}));
}

TEST_F(SortHitsTest, BufferMergeOfThreeFullBlocksWritesTwentyFourThousandEntries) {
  MAKE_TEMP("run.vjd");
  std::vector<Hit> all = Random(24000, 4000, 2);
  for (int i = 0; i < 3; ++i) {
    b_.Load(i, std::vector<Hit>(all.begin() + 8000 * i, all.begin() + 8000 * (i + 1)));
    QWIKSORT(b_.wb[i], 8000);
  }
  MERGE_BUFFERS(b_.wb[0], b_.wb[1], b_.wb[2], b_.wb[3]);
  // Opening another temp file closes run.vjd, so its full content can be read.
  MAKE_TEMP("other.vjd");
  std::vector<Hit> got = Hits(Read("run.vjd"));
  EXPECT_TRUE(ByOffset(got));
  // Order was checked above; sorting both sides now shows that no entry was lost, added or
  // changed.
  std::sort(got.begin(), got.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(got, all);
}

TEST_F(SortHitsTest, FileMergeSortsEveryLayoutOfRuns) {
  struct Case {
    size_t n;
    bool merged_left;  // an empty merged.txt remains after an even number of passes
  } cases[] = {
      {0, false},      {1, false},      {8000, false},           {15991, false},  {16000, false},
      {24000, false},  {24001, false},  {3 * 24000, false},      {3 * 24000 + 7, true},
      {9 * 24000, true}, {9 * 24000 + 1, false},
  };
  // The expected leftovers fit a three-way merge of runs: 3 * 24000 + 7 hits make four runs and
  // need two passes, nine runs also need two, and ten need three.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // About three hits share each record, and the added 1 keeps the record count above 0 for the
    // smallest sizes.
    std::vector<Hit> in = Random(c.n, static_cast<uint32_t>(c.n / 3 + 1), static_cast<unsigned>(c.n));
    EXPECT_EQ(SortIntoFile("leftside.vjd", in), static_cast<int32_t>(c.n));
    std::vector<Hit> got = Hits(Read("leftside.vjd"));
    ASSERT_EQ(got.size(), c.n);
    EXPECT_TRUE(ByOffset(got));
    std::sort(got.begin(), got.end());
    std::sort(in.begin(), in.end());
    EXPECT_EQ(got, in);
    EXPECT_EQ(Exists("merged.txt"), c.merged_left);
    if (c.merged_left) {
      EXPECT_EQ(Read("merged.txt"), "");
    }
    // Removed so that the existence check of the next case sees only what its own merge leaves.
    plat::dos_remove("merged.txt");
  }
}

TEST_F(SortHitsTest, FileMergeTakesTheLaterRunFirstAmongEqualRecords) {
  // The record at 40 has word 1 in the first run and word 2 in the second; the second
  // run's stream goes first, so the duplicate removal later keeps word 2.
  std::vector<Hit> in(24001);
  // The other offsets start at 80, so both entries at 40 must come out first. Index 24000 is the
  // first hit past three full blocks and so lands in the second run.
  for (uint32_t i = 0; i < 24000; ++i) in[i] = {80 + 8 * i, 0, 4};
  in[123] = {40, 1, 4};
  in[24000] = {40, 2, 4};
  ASSERT_EQ(SortIntoFile("leftside.vjd", in), 24001);
  const std::vector<Hit> got = Hits(Read("leftside.vjd"));
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], (Hit{40, 2, 4}));
  EXPECT_EQ(got[1], (Hit{40, 1, 4}));
}

TEST(SortHitsDrawTest, DoubleLinesGoStraightIntoPageZero) {
  plat::Headless screen(false);
  using H = plat::Headless;
  DRAW_BOX(2, 3, 5, 8, 0x1E);
  EXPECT_EQ(H::text(0, 2, 3, 6), "\xc9\xcd\xcd\xcd\xcd\xbb");
  EXPECT_EQ(H::text(0, 3, 3, 6), "\xba    \xba");
  EXPECT_EQ(H::text(0, 5, 3, 6), "\xc8\xcd\xcd\xcd\xcd\xbc");
  // The frame cells take attribute 0x1E, while the inside keeps 0x07: the box is not filled.
  EXPECT_EQ(H::attrs(0, 3, 3, 6), std::string("\x1e\x07\x07\x07\x07\x1e"));
  DRAW_VERT(10, 40, 13, 0x70);
  for (int r = 10; r <= 13; ++r) EXPECT_EQ(H::ch(0, r, 40), r == 10 ? 203 : r == 13 ? 202 : 186) << r;
  // The right cap lands in column 24, one past the third argument, whereas the last column given
  // to DRAW_BOX is the box's own right edge.
  DRAW_HORIZONTAL(15, 20, 23, 0x70);
  EXPECT_EQ(H::text(0, 15, 20, 5), "\xcc\xcd\xcd\xcd\xb9");
  // The monochrome memory is not there on the colour screen: nothing is drawn.
  VideoInit();
  DRAW_BOX(18, 0, 20, 5, 0x70);
  VIDSEG = 0xB800;
  EXPECT_EQ(H::text(0, 18, 0, 6), std::string(6, ' '));
}

// ---- Joins --------------------------------------------------------------------

std::vector<Hit> Recs(std::initializer_list<uint32_t> offs, uint16_t word = 0) {
  std::vector<Hit> v;
  // The joins tests use word 0 for left entries and 1 for right ones, so the output shows which
  // side an entry came from.
  for (uint32_t o : offs) v.push_back({o, word, 9});
  return v;
}

// For a shared record, AND keeps the right side's entries, and NOT drops all the left ones. OR
// lets right entries replace left ones one for one: words 1, 2, 3 against a single 7 give 7, 2, 3,
// and one left entry against 4 and 5 gives 4, 5.
TEST_F(SortHitsTest, JoinsAreIntersectionUnionAndDifference) {
  const std::vector<Hit> three_in_left = {{10, 1, 9}, {10, 2, 9}, {10, 3, 9}};
  struct Case {
    const char* name;
    std::vector<Hit> left, right, and_out, or_out, not_out;
  } cases[] = {
      {"empty right", Recs({8, 16}), {}, {}, Recs({8, 16}), Recs({8, 16})},
      {"empty left", {}, Recs({8, 16}, 1), {}, Recs({8, 16}, 1), {}},
      {"both empty", {}, {}, {}, {}, {}},
      {"disjoint", Recs({8, 24}), Recs({16, 32}, 1), {}, {{8, 0, 9}, {16, 1, 9}, {24, 0, 9}, {32, 1, 9}}, Recs({8, 24})},
      {"overlap", Recs({8, 16, 24, 40}), Recs({16, 40, 48}, 1), Recs({16, 40}, 1),
       {{8, 0, 9}, {16, 1, 9}, {24, 0, 9}, {40, 1, 9}, {48, 1, 9}}, Recs({8, 24})},
      {"three entries left, one right", three_in_left, {{10, 7, 9}}, {{10, 7, 9}},
       {{10, 7, 9}, {10, 2, 9}, {10, 3, 9}}, {}},
      {"two entries right, one left", Recs({10}), {{10, 4, 9}, {10, 5, 9}}, {{10, 4, 9}, {10, 5, 9}},
       {{10, 4, 9}, {10, 5, 9}}, {}},
      {"offsets above 16 bits", Recs({0x10000, 0x7FFE0000}), Recs({0x7FFE0000, 0x7FFE0001}, 1),
       Recs({0x7FFE0000}, 1), {{0x10000, 0, 9}, {0x7FFE0000, 1, 9}, {0x7FFE0001, 1, 9}}, Recs({0x10000})},
  };
  using JoinFn = int32_t (*)(unsigned char*, unsigned char*, unsigned char*, unsigned char*);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::pair<JoinFn, const std::vector<Hit>*> joins[] = {
        {MERGE_AND, &c.and_out}, {MERGE_OR, &c.or_out}, {MERGE_NOT, &c.not_out}};
    for (int j = 0; j < 3; ++j) {
      SCOPED_TRACE(j == 0 ? "AND" : j == 1 ? "OR" : "NOT");
      // Both inputs are written again for each join, because the result replaces leftside.vjd.
      Write("leftside.vjd", c.left);
      Write("riteside.vjd", c.right);
      const int32_t n = joins[j].first(b_.wb[0], b_.wb[1], b_.wb[2], b_.wb[3]);
      EXPECT_EQ(n, static_cast<int32_t>(joins[j].second->size()));
      EXPECT_EQ(Hits(Read("leftside.vjd")), *joins[j].second);
      EXPECT_EQ(Hits(Read("riteside.vjd")), c.right);
      EXPECT_FALSE(Exists("hits.vjd"));
    }
  }
}

TEST_F(SortHitsTest, JoinsOfWholeBlocksAndLongOutputs) {
  // Inputs of 8000 and 16000 entries end without extra entries; outputs over 8000
  // entries are written in blocks and the rest.
  std::vector<Hit> evens, all;
  for (uint32_t i = 0; i < 16000; ++i) all.push_back({8 * i, 0, 8});
  for (uint32_t i = 0; i < 8000; ++i) evens.push_back({16 * i, 1, 8});
  std::vector<Hit> odds;
  for (uint32_t i = 0; i < 8000; ++i) odds.push_back({16 * i + 8, 0, 8});

  Write("leftside.vjd", all);
  Write("riteside.vjd", evens);
  EXPECT_EQ(MERGE_AND(b_.wb[0], b_.wb[1], b_.wb[2], b_.wb[3]), 8000);
  EXPECT_EQ(Hits(Read("leftside.vjd")), evens);

  // The AND above left its result in leftside.vjd, so the left input is restored; riteside.vjd
  // still holds the evens.
  Write("leftside.vjd", all);
  EXPECT_EQ(MERGE_NOT(b_.wb[0], b_.wb[1], b_.wb[2], b_.wb[3]), 8000);
  EXPECT_EQ(Hits(Read("leftside.vjd")), odds);

  Write("leftside.vjd", odds);
  EXPECT_EQ(MERGE_OR(b_.wb[0], b_.wb[1], b_.wb[2], b_.wb[3]), 16000);
  std::vector<Hit> want = all;
  // Multiples of 16 come from the right side with word 1: offset 24 gives 24 / 8 = 3, which is
  // odd, so it keeps word 0.
  for (Hit& h : want) h.word = (h.off / 8) % 2 == 0 ? 1 : 0;
  EXPECT_EQ(Hits(Read("leftside.vjd")), want);

  Write("leftside.vjd", all);
  Write("riteside.vjd", all);
  // With identical sides each right entry replaces its left twin, so the count stays 16000 and
  // does not double.
  EXPECT_EQ(MERGE_OR(b_.wb[0], b_.wb[1], b_.wb[2], b_.wb[3]), 16000);
  EXPECT_EQ(Hits(Read("leftside.vjd")), all);
}

TEST_F(SortHitsTest, FileAdjacencyJoinKeepsNewEntriesNearAnOldOne) {
  Write("leftside.vjd", {{8, 10, 1}, {16, 3, 1}, {24, 50, 1}});
  Write("riteside.vjd", {{8, 12, 1}, {8, 30, 1}, {16, 9, 1}, {24, 48, 1}, {32, 1, 1}});
  // With distance 3, word 12 is kept for being 2 after word 10, and 48 for being 2 before 50. Word
  // 30 is 20 away, 9 is 6 away from 3, and record 32 has no left entry.
  EXPECT_EQ(MERGE_ADJ(b_.wb[0], b_.wb[1], b_.wb[2], b_.wb[3], 3), 2);
  EXPECT_EQ(Hits(Read("leftside.vjd")), (std::vector<Hit>{{8, 12, 1}, {24, 48, 1}}));
}

}  // namespace
