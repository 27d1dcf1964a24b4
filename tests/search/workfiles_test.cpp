// The work files of a search held in memory against the disk-based sort, merge and joins:
// every query is run both ways from the same stale files, and leftside.vjd, riteside.vjd,
// hits.vjd and merged.txt must end byte for byte alike, present or absent alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include "engine_support.h"
#include "platform/dosfs_extra.h"
#include "search/sorthits.h"
#include "test_support.h"

namespace {

using kxengine::EngineFrame;
using kxengine::SetQuery;
using kxhits::Hit;

const char* const kWorkFiles[] = {"leftside.vjd", "riteside.vjd", "hits.vjd", "merged.txt"};

struct Outcome {
  long hits = 0;
  std::map<std::string, std::optional<std::string>> files;
};

// One term's postings as the build lays them down: in record order, `per` entries a record
// (word numbers rising), records `step` bytes apart from `first`.
std::vector<Hit> Ordered(size_t n, uint32_t first, uint32_t step, unsigned per) {
  std::vector<Hit> v;
  for (size_t i = 0; i < n; ++i)
    v.push_back({first + step * static_cast<uint32_t>(i / per), static_cast<uint16_t>(3 * (i % per) + 1), 77});
  return v;
}

std::vector<Hit> Shuffled(size_t n, uint32_t records, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Hit> v(n);
  for (Hit& h : v) {
    h.off = 40 * static_cast<uint32_t>(rng() % records);
    h.word = static_cast<uint16_t>(rng() % 30);
    h.len = 40;
  }
  return v;
}

class WorkFilesTest : public ::testing::Test {
 protected:
  struct Term {
    int32_t addr = 0;
    int32_t count = 0;
  };

  void SetUp() override {
    plat::set_drive_map("C=" + dir_.path());
    plat::set_drive(2);
    plat::change_dir("C:\\");
    // The postings file: terms one after the other, as db_name.LV1 holds them. Record
    // groups of three entries straddle every block boundary of 8000 entries.
    const std::vector<std::vector<Hit>> terms = {
        Ordered(40, 4000, 40, 1),               // 0: rare
        Ordered(30001, 0, 40, 3),               // 1: two runs, records across blocks and runs
        Ordered(100000, 20, 40, 2),             // 2: five runs, two passes
        Ordered(250000, 0, 80, 5),              // 3: eleven runs, three passes
        Shuffled(20000, 9000, 7),               // 4: in no order
        Ordered(24000, 0, 120, 1),              // 5: exactly one run
        Ordered(72000, 40, 40, 4),              // 6: exactly three runs
        Ordered(660000, 0, 40, 3),              // 7: 28 runs, four passes
    };
    std::string bytes(64, '\x07');   // another index's postings in front
    for (const std::vector<Hit>& t : terms) {
      terms_.push_back({static_cast<int32_t>(bytes.size()), static_cast<int32_t>(t.size())});
      bytes += kxhits::Bytes(t);
    }
    kxtest::WriteFile(dir_.file("LV1"), bytes);
    ASSERT_TRUE(frame_.OpenLV1("C:\\LV1"));
  }
  void TearDown() override {
    sorthits::SetHoldLimit(8000000);
    plat::set_free_space_hook(nullptr);
  }

  SearchSetData Set(int term, int16_t type) const {
    SearchSetData s{};
    std::strcpy(s.IndexName, "NOTES");
    s.SearchType = type;
    s.Logic = static_cast<int16_t>(type % 10);
    s.MainAddr = terms_[static_cast<size_t>(term)].addr;
    s.Count = terms_[static_cast<size_t>(term)].count;
    return s;
  }
  // Terms `from` through `to` as one range set.
  SearchSetData Range(int from, int to, int16_t type) const {
    SearchSetData s = Set(from, type);
    const Term& last = terms_[static_cast<size_t>(to)];
    s.Count = (last.addr + 8 * last.count - s.MainAddr) / 8;
    return s;
  }
  SearchSetData Pair(int t1, int t2, int16_t dist, int16_t type) const {
    SearchSetData s = Set(t1, type);
    s.Address2 = terms_[static_cast<size_t>(t2)].addr;
    s.Count2 = terms_[static_cast<size_t>(t2)].count;
    s.AdjDist = dist;
    return s;
  }

  // Stale work files from an earlier search, the same before either run.
  void Stale() const {
    kxtest::WriteFile(dir_.file("leftside.vjd"), kxhits::Bytes(Shuffled(50000, 100, 1)));
    kxtest::WriteFile(dir_.file("riteside.vjd"), kxhits::Bytes(Shuffled(3, 100, 2)));
    kxtest::WriteFile(dir_.file("hits.vjd"), "stale");
    kxtest::WriteFile(dir_.file("merged.txt"), "stale pass file");
  }
  Outcome Run(const std::vector<SearchSetData>& sets, int64_t hold_limit) {
    Stale();
    sorthits::SetHoldLimit(hold_limit);
    SetQuery(sets);
    Outcome o;
    o.hits = ExecuteSearch();
    for (const char* name : kWorkFiles) {
      if (kxtest::FileExists(dir_.file(name))) {
        o.files[name] = kxtest::ReadFile(dir_.file(name));
      } else {
        o.files[name] = std::nullopt;
      }
    }
    EXPECT_FALSE(sorthits::Holding());
    return o;
  }
  // The query both ways: through the disk (nothing held) and held in memory.
  void ExpectAlike(const std::vector<SearchSetData>& sets) {
    const Outcome disk = Run(sets, 0);
    const Outcome held = Run(sets, 8000000);
    EXPECT_EQ(held.hits, disk.hits);
    for (const char* name : kWorkFiles) {
      SCOPED_TRACE(name);
      const std::optional<std::string>& a = disk.files.at(name);
      const std::optional<std::string>& b = held.files.at(name);
      ASSERT_EQ(b.has_value(), a.has_value());
      if (a) {
        EXPECT_EQ(b->size(), a->size());
        EXPECT_TRUE(*b == *a) << "first difference at byte "
                              << std::mismatch(a->begin(), a->end(), b->begin(), b->end()).first - a->begin();
      }
    }
  }

  kxtest::TempDir dir_;
  EngineFrame frame_;
  std::vector<Term> terms_;
};

TEST_F(WorkFilesTest, SingleSetsOfEveryRunLayout) {
  const struct {
    const char* name;
    SearchSetData set;
  } cases[] = {
      {"rare term", Set(0, 0)},
      {"two runs, records straddling blocks", Set(1, 0)},
      {"two passes", Set(2, 0)},
      {"three passes", Set(3, 0)},
      {"postings in no order", Set(4, 0)},
      {"exactly one run", Set(5, 0)},
      {"exactly three runs", Set(6, 0)},
      {"four passes", Set(7, 0)},
      {"range of three ordered terms", Range(1, 3, 10)},
      {"range over ordered and unordered terms", Range(3, 5, 10)},
      {"empty set", [&] { SearchSetData s = Set(2, 0); s.Count = 0; return s; }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectAlike({c.set});
  }
}

TEST_F(WorkFilesTest, JoinsAndChainsOfSets) {
  SearchSetData none = Set(1, 1);
  none.Count = 0;
  const struct {
    const char* name;
    std::vector<SearchSetData> sets;
  } cases[] = {
      {"AND of two frequent terms", {Set(2, 0), Set(3, 1)}},
      {"AND with a rare term", {Set(3, 0), Set(0, 1)}},
      {"OR of two", {Set(1, 0), Set(4, 2)}},
      {"OR of a term with itself", {Set(2, 0), Set(2, 2)}},
      {"NOT", {Set(3, 0), Set(2, 3)}},
      {"NOT of a term by itself", {Set(6, 0), Set(6, 3)}},
      {"AND with an empty set", {Set(2, 0), none}},
      {"empty first set ORed", {none, Set(5, 2)}},
      {"three sets", {Set(7, 0), Set(2, 1), Set(4, 2)}},
      {"a range ANDed, then NOT", {Range(1, 2, 10), Set(3, 11), Set(0, 3)}},
      {"a set built but not joined", {Set(2, 0), Set(3, 0)}},
      {"set-file codes", {Set(1, 0), Set(4, 32), Set(6, 21), Set(5, 33)}},
      {"adjacency pairs", {Pair(1, 2, 2, 0), Set(3, 2), Pair(5, 6, 1, 1)}},
      {"long pairs sorted apart", {Pair(4, 1, 3, 0), Pair(4, 4, 1, 2), Set(0, 2)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectAlike(c.sets);
  }
}

TEST_F(WorkFilesTest, ASearchStoppedForDiskSpaceLeavesTheSameFiles) {
  // Room for the first set only: the first set's sorted list, nothing joined.
  std::vector<int64_t> answers;
  size_t asked = 0;
  plat::set_free_space_hook([&](int) { return answers[std::min(asked++, answers.size() - 1)]; });
  for (std::vector<int64_t> free : {std::vector<int64_t>{0}, std::vector<int64_t>{INT32_MAX, 0},
                                    std::vector<int64_t>{INT32_MAX, INT32_MAX, 0}}) {
    SCOPED_TRACE(free.size());
    answers = free;
    asked = 0;
    const Outcome disk = Run({Set(2, 0), Set(3, 1), Set(1, 2)}, 0);
    asked = 0;
    const Outcome held = Run({Set(2, 0), Set(3, 1), Set(1, 2)}, 8000000);
    EXPECT_EQ(disk.hits, -1);
    EXPECT_EQ(held.hits, -1);
    EXPECT_EQ(held.files, disk.files);
  }
}

// A work folder whose writes fail: a file-size limit stands for a full disk, a read-only
// mount for a folder that takes no file at all. Held or on disk, a small query or one
// over the held limit, a pair whose long term is sorted into a work file of its own:
// the search ends without a count, whatever step's write failed.
TEST_F(WorkFilesTest, WritesThatFailEndTheSearchWithoutACount) {
  const struct {
    const char* name;
    std::vector<SearchSetData> sets;
    int64_t hold_limit;
    long long file_limit;   // bytes, below what the search writes
  } queries[] = {
      {"small, held", {Set(0, 0)}, 8000000, 100},
      {"small, on disk", {Set(0, 0)}, 0, 100},
      {"over the held limit, joined", {Set(3, 0), Set(1, 1)}, 1000, 300000},
      {"two passes and a join, held", {Set(3, 0), Set(1, 1)}, 8000000, 100000},
      {"a pair sorted apart, on disk", {Pair(4, 1, 3, 0), Set(6, 2)}, 0, 100000},
      {"a pair sorted apart, held", {Pair(4, 1, 3, 0), Set(6, 2)}, 8000000, 100},
  };
  for (const auto& q : queries) {
    SCOPED_TRACE(q.name);
    Stale();
    sorthits::SetHoldLimit(q.hold_limit);
    SetQuery(q.sets);
    {
      kxtest::FileSizeLimit full(q.file_limit);
      EXPECT_EQ(ExecuteSearch(), -1);
    }
    EXPECT_FALSE(sorthits::Holding());
    Stale();
    SetQuery(q.sets);
    {
      kxtest::TestMount read_only(dir_.path(), kxtest::TestMount::kReadOnly);
      ASSERT_TRUE(read_only.ok()) << read_only.error();
      EXPECT_EQ(ExecuteSearch(), kSearchNotWritable);
    }
    // The same query where it can write: the faults did not come from the query.
    Stale();
    SetQuery(q.sets);
    EXPECT_GT(ExecuteSearch(), 0);
  }
}

TEST_F(WorkFilesTest, AQueryOverTheLimitGoesThroughTheDisk) {
  sorthits::SetHoldLimit(1000);
  EXPECT_FALSE(sorthits::HoldWorkFiles(1001));
  EXPECT_TRUE(sorthits::HoldWorkFiles(1000));
  sorthits::WriteWorkFiles();
  // Held work files are written only when the search ends.
  Stale();
  sorthits::SetHoldLimit(8000000);
  ASSERT_TRUE(sorthits::HoldWorkFiles(10));
  MAKE_TEMP("leftside.vjd");
  EXPECT_EQ(MERGE_FILES(WB[0], WB[1], WB[2], WB[3]), 0);
  EXPECT_EQ(kxtest::ReadFile(dir_.file("merged.txt")), "stale pass file");
  sorthits::WriteWorkFiles();
  EXPECT_EQ(kxtest::ReadFile(dir_.file("leftside.vjd")), "");
  EXPECT_FALSE(kxtest::FileExists(dir_.file("merged.txt")));
  EXPECT_EQ(kxtest::ReadFile(dir_.file("hits.vjd")), "stale");
}

// The routines one by one, not as the engine calls them: lists out of order, runs of
// every length (so that the run merge's streams read across them), joins of files that
// were never sorted, and the closing rename with and without hits.vjd.
TEST_F(WorkFilesTest, RoutinesHeldOrNotWriteTheSameFiles) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    const auto script = [&] {
      std::mt19937 rng(seed);
      for (int i = 0; i < 4; ++i) std::memset(WB[i] + 64000, 0xFF, 40);
      MAKE_TEMP("riteside.vjd");
      const int runs = 1 + static_cast<int>(rng() % 14);
      for (int r = 0; r < runs; ++r) {
        for (int k = 0; k < 3; ++k) {
          const size_t n = rng() % 3 == 0 ? 8000 : rng() % 8001;
          std::vector<Hit> list = seed % 3 == 0 ? Shuffled(n, 3000, seed * 100 + r) : Ordered(n, 40 * (rng() % 500), 40, 1 + rng() % 4);
          kxhits::Buffers::Put(WB[k], list);
          std::memset(WB[k] + 8 * n, 0xFF, 40);
        }
        MERGE_BUFFERS(WB[0], WB[1], WB[2], WB[3]);
      }
      MERGE_FILES(WB[0], WB[1], WB[2], WB[3]);
      using JoinFn = int32_t (*)(unsigned char*, unsigned char*, unsigned char*, unsigned char*);
      const JoinFn joins[] = {MERGE_AND, MERGE_OR, MERGE_NOT};
      joins[seed % 3](WB[0], WB[1], WB[2], WB[3]);
      if (seed % 4 == 0) MERGE_ADJ(WB[0], WB[1], WB[2], WB[3], 3);
      if (seed % 5 == 0) RENAME_FILE();
    };
    const auto outcome = [&] {
      std::map<std::string, std::optional<std::string>> files;
      for (const char* name : kWorkFiles)
        files[name] = kxtest::FileExists(dir_.file(name)) ? std::optional<std::string>(kxtest::ReadFile(dir_.file(name)))
                                                          : std::nullopt;
      return files;
    };
    Stale();
    script();
    const auto disk = outcome();
    Stale();
    ASSERT_TRUE(sorthits::HoldWorkFiles(0));
    script();
    sorthits::WriteWorkFiles();
    EXPECT_TRUE(outcome() == disk);
  }
}

}  // namespace
