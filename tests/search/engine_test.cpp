// The search engine over databases built by the kit: each kind of query gives exactly
// its records, once each, in address order; block and run boundaries of long posting
// lists; the disk-space check; the status line.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "engine_support.h"
#include "platform/dosfs_extra.h"
#include "search/kxl_srch.h"

namespace {

using kxengine::EngineFrame;
using kxengine::SetQuery;
using kxengine::TermSet;
using kxfix::TermRange;

// In NOTES, "heron" stands twice in record 0 and once in record 2: three postings, two records.
// "pool" gives records 0 and 1, "otter" 1 and 4, "geese" 3. Record 4 has "heron" in its title
// only, so a NOTES search must not return it.
const std::vector<std::string> kRecords = {
    "{TITLE}Heron at dawn\n{YEAR}1990\n{NOTES}grey heron by the heron pool\n",
    "{TITLE}Otter tracks\n{YEAR}1991\n{NOTES}otter prints near the pool\n",
    "{TITLE}Storm damage\n{YEAR}1988\n{NOTES}gale lifted boards heron absent\n",
    "{TITLE}Winter geese\n{YEAR}1993\n{NOTES}brent geese on the mud\n",
    "{TITLE}Otter and heron\n{YEAR}1990\n{NOTES}red fox seen near otter holt\n",
};

// The database is built once and shared by the suite's tests, which only read it, while each test
// gets its own EngineFrame and so fresh engine globals.
class EngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new kxfix::TestDb;
    // The result is kept so that SetUp can fail every test with the kit's log.
    built_ = db_->Build(kRecords);
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(built_) << db_->log();
    // Must come before OpenLV1: the previous test's EngineFrame cleared the drive map when it was
    // destroyed, and the DOS path is resolved through that map.
    db_->Activate();
    ASSERT_TRUE(frame_.OpenLV1(kxfix::TestDb::dos_lv(1)));
    offs_ = db_->RecordOffsets();
    lens_ = db_->RecordLengths();
  }
  // The hooks set by the tests capture their local variables by reference, so none may outlive its
  // test.
  void TearDown() override { plat::set_free_space_hook(nullptr); }

  TermRange Notes(const char* w) const { return db_->Find(db_->index_of("NOTES"), w); }
  TermRange Year(const char* y) const { return db_->Find(db_->index_of("YEAR"), y); }
  std::vector<uint32_t> Offsets(const std::vector<int>& recs) const {
    std::vector<uint32_t> out;
    for (int r : recs) out.push_back(static_cast<uint32_t>(offs_[static_cast<size_t>(r)]));
    // Results come in address order, so the expected offsets are sorted too, whatever order a case
    // lists its records in.
    std::sort(out.begin(), out.end());
    return out;
  }
  SearchSetData N(const char* w, int16_t type) const { return TermSet("NOTES", Notes(w), type); }
  // The set joined by another code (2 OR, 12 OR of a range).
  static SearchSetData WithType(SearchSetData s, int16_t type) {
    // Only SearchType changes; Logic keeps the digit that TermSet took from the earlier code.
    s.SearchType = type;
    return s;
  }
  // The range counts postings from the start of the first year's list to the end of the last
  // one's, relying on neighbouring terms having neighbouring lists. 1990 to 1991 gives 2 + 1 = 3
  // postings. Both years must exist in the index, since their addresses fix the range.
  SearchSetData Years(const char* from, const char* to, int16_t type) const {
    const TermRange last = Year(to);
    SearchSetData s = TermSet("YEAR", Year(from), type, &last);
    s.IndexType = '1';
    return s;
  }

  static kxfix::TestDb* db_;
  static bool built_;
  EngineFrame frame_;
  std::vector<int32_t> offs_;
  std::vector<uint16_t> lens_;
};
kxfix::TestDb* EngineTest::db_ = nullptr;
bool EngineTest::built_ = false;

// The last digit of a code picks the join: 1 AND, 2 OR, 3 NOT, others nothing. Sets are applied
// strictly left to right. For codes 0, 32, 21, 33: heron {0,2}, OR otter {0,1,2,4}, AND pool
// {0,1}, NOT heron {1}. In the three-set case, joining the AND first would give {0,1,2} instead of
// {0,1}.
TEST_F(EngineTest, EachQueryGivesItsRecordsOnceInAddressOrder) {
  SearchSetData none = N("heron", 1);
  // The address stays that of "heron", so the zero count alone makes this set empty.
  none.Count = 0;
  struct Case {
    const char* name;
    std::vector<SearchSetData> sets;
    std::vector<int> records;
  } cases[] = {
      {"one term, twice in one record", {N("heron", 0)}, {0, 2}},
      {"AND", {N("heron", 0), N("pool", 1)}, {0}},
      {"OR", {N("heron", 0), N("otter", 2)}, {0, 1, 2, 4}},
      {"NOT", {N("pool", 0), N("heron", 3)}, {1}},
      {"AND of sets with no record in common", {N("heron", 0), N("geese", 1)}, {}},
      {"three sets in query order", {N("heron", 0), N("otter", 2), N("pool", 1)}, {0, 1}},
      {"an empty set ANDed", {N("heron", 0), none}, {}},
      {"an empty set ORed", {N("heron", 0), [&] { SearchSetData s = none; s.SearchType = 2; return s; }()}, {0, 2}},
      {"an empty set NOTed", {N("heron", 0), [&] { SearchSetData s = none; s.SearchType = 3; return s; }()}, {0, 2}},
      {"an empty first set", {none, N("pool", 2)}, {0, 1}},
      {"code 0 after the first joins nothing", {N("heron", 0), N("otter", 0)}, {0, 2}},
      {"code 4 joins nothing", {N("heron", 0), N("otter", 4)}, {0, 2}},
      {"code 10 joins nothing", {N("heron", 0), N("otter", 10)}, {0, 2}},
      {"set-file codes 21, 32 and 33", {N("heron", 0), N("otter", 32), N("pool", 21), N("heron", 33)}, {1}},
      {"a range of years", {Years("1990", "1991", 10)}, {0, 1, 4}},
      {"a range ANDed with a term", {N("otter", 0), Years("1988", "1990", 11)}, {4}},
  };
  // Guards the first case: without a repeated posting for record 0 it would not show that
  // duplicates are dropped.
  ASSERT_EQ(Notes("heron").count, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetQuery(c.sets);
    const long hits = ExecuteSearch();
    EXPECT_EQ(hits, static_cast<long>(c.records.size()));
    EXPECT_EQ(Hits, hits);
    EXPECT_EQ(EngineFrame::ResultOffsets(), Offsets(c.records));
    for (const kxhits::Hit& h : EngineFrame::Result()) {
      // An offset that belongs to no record gives r equal to the size, which the next assertion
      // stops before lens_ is indexed.
      const size_t r = static_cast<size_t>(std::find(offs_.begin(), offs_.end(), static_cast<int32_t>(h.off)) - offs_.begin());
      ASSERT_LT(r, lens_.size());
      EXPECT_EQ(h.len, lens_[r]);
    }
  }
}

TEST_F(EngineTest, StatusAreaIsClearedAndEachSetRowLeftInItsColour) {
  SetQuery({N("heron", 0), N("pool", 1)});
  ExecuteSearch();
  EXPECT_EQ(plat::Headless::text(0, 20, 32, 20), std::string(20, ' '));
  // 0x3F is the value EngineFrame gives Color9.
  EXPECT_EQ(plat::Headless::attrs(0, 20, 32, 20), std::string(20, static_cast<char>(0x3F)));
  // Each set's row is left in Color7 when it is done.
  EXPECT_EQ(plat::Headless::attr(0, 5, 8), 0x30);
  // The rows follow the query: the first set on row 5, the second on row 6.
  EXPECT_EQ(plat::Headless::attr(0, 6, 8), 0x30);
  EXPECT_EQ(plat::Headless::text(0, 6, 8, 5), "NOTES");
}

TEST_F(EngineTest, TooLittleDiskSpaceStopsBeforeTheSetThatLacksIt) {
  // Sixteen bytes per posting is room for two 8-byte entries each, summed over all sets of the
  // query: 16 * (3 + 2) = 80. The same total is wanted again before the second set, so answers of
  // 80 then 79 fail there.
  const int32_t need = 16 * (Notes("heron").count + Notes("pool").count);
  struct Case {
    const char* name;
    std::vector<int64_t> free;  // answers of the free-space seam, in order
    bool left_written;          // the first set's list is in leftside.vjd
  } cases[] = {
      {"short before the first set", {need - 1}, false},
      {"short before the second set", {need, need - 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file left by an earlier case would hide whether this search wrote one.
    plat::dos_remove("leftside.vjd");
    size_t asked = 0;
    // The last answer repeats if the engine asks more often than planned, but asked still counts
    // the call, so the check below notices it.
    plat::set_free_space_hook([&](int) { return c.free[std::min(asked++, c.free.size() - 1)]; });
    const int bells = frame_.screen.bells();
    SetQuery({N("heron", 0), N("pool", 1)});
    EXPECT_EQ(ExecuteSearch(), -1);
    EXPECT_EQ(Hits, -1);
    EXPECT_EQ(asked, c.free.size());
    EXPECT_EQ(frame_.screen.bells(), bells + 1);
    EXPECT_EQ(plat::file_exists("leftside.vjd"), c.left_written);
    if (c.left_written) {
      // The first set's sorted entries, not yet reduced to one per record.
      EXPECT_EQ(plat::file_size("leftside.vjd"), 8 * Notes("heron").count);
    }
    EXPECT_EQ(plat::Headless::text(0, 20, 32, 20), std::string(20, ' '));
  }
  // Exactly the needed amount is enough; the AND then leaves record 0 alone.
  plat::set_free_space_hook([&](int) { return int64_t{need}; });
  SetQuery({N("heron", 0), N("pool", 1)});
  EXPECT_EQ(ExecuteSearch(), 1);
}

// A count or address that does not lie within db_name.LV1 is damage: nothing is read,
// no work file is made, and the search ends at once with its own result.
TEST_F(EngineTest, CountsAndAddressesOutsideTheLevelFileAreDamage) {
  // The limit that the damaged values are measured against. From MainAddr, (lv1_size - MainAddr) /
  // 8 postings fit, so one more is the smallest count that runs past the end.
  const int64_t lv1_size = plat::file_size(DBFile[1]);
  const SearchSetData heron = N("heron", 0);
  const SearchSetData pair = kxengine::PairSet("NOTES", Notes("heron"), Notes("pool"), 2, 0);
  struct Case {
    const char* name;
    SearchSetData set;
    // Applied to a copy, so that each case starts from an intact set and spoils one value.
    std::function<void(SearchSetData&)> damage;
  } cases[] = {
      {"Count 0x7FFFFFFF", heron, [](SearchSetData& s) { s.Count = 0x7FFFFFFF; }},
      {"Count -1", heron, [](SearchSetData& s) { s.Count = -1; }},
      {"one posting past the end", heron,
       [&](SearchSetData& s) { s.Count = static_cast<int32_t>((lv1_size - s.MainAddr) / 8 + 1); }},
      {"MainAddr 0x7FFFFFFF", heron, [](SearchSetData& s) { s.MainAddr = 0x7FFFFFFF; }},
      {"MainAddr -1", heron, [](SearchSetData& s) { s.MainAddr = -1; }},
      {"MainAddr inside a posting", heron, [](SearchSetData& s) { s.MainAddr += 4; }},
      {"the pair's Count2", pair, [](SearchSetData& s) { s.Count2 = 0x7FFFFFFF; }},
      {"the pair's Address2", pair, [](SearchSetData& s) { s.Address2 = -8; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchSetData bad = c.set;
    c.damage(bad);
    // The damaged set is tried alone and behind a good one. In the second query the good "otter"
    // set must leave no file either, so all sets have to be checked before the first is carried
    // out.
    for (const std::vector<SearchSetData>& query : {std::vector<SearchSetData>{bad},
                                                    std::vector<SearchSetData>{N("otter", 0), WithType(bad, 2)}}) {
      plat::dos_remove("leftside.vjd");
      SetQuery(query);
      EXPECT_EQ(ExecuteSearch(), kSearchDamaged);
      EXPECT_EQ(Hits, kSearchDamaged);
      EXPECT_FALSE(plat::file_exists("leftside.vjd"));
      EXPECT_EQ(plat::Headless::text(0, 20, 32, 20), std::string(20, ' '));
    }
  }
  // A set of no postings reads nothing, whatever its address; the last posting of the file is within it.
  SearchSetData none = heron;
  none.Count = 0;
  none.MainAddr = 0x7FFFFFFF;
  SearchSetData last = heron;
  // The boundary from the inside: one posting starting 8 bytes before the end is the last that
  // fits. It is ORed to the empty set and gives the single hit.
  last.MainAddr = static_cast<int32_t>(lv1_size - 8);
  last.Count = 1;
  SetQuery({none, WithType(last, 2)});
  EXPECT_EQ(ExecuteSearch(), 1);
}

// A year table whose header disagrees with its size is damage; one that is missing is not.
TEST_F(EngineTest, AYearTableThatDisagreesWithItsSizeIsDamage) {
  std::strcpy(YearFile, "C:\\DB\\DB.YRS");
  // Builds a table with a 6-byte header of three 16-bit words, low byte first, then 10 bytes per
  // record: an 8-byte entry and two filler bytes. The header's numrecs is separate from the
  // records really written, so the two can disagree. A whole table of five is 6 + 5 * 10 = 56
  // bytes; the one cut in its last record is 49. At most five records can be asked for, as offs_
  // holds no more.
  auto table = [&](int numrecs, int numyears, size_t records) {
    std::string b;
    for (int v : {numrecs, numyears, 1990}) {
      b += static_cast<char>(v & 0xFF);
      b += static_cast<char>((v >> 8) & 0xFF);
    }
    for (size_t r = 0; r < records; ++r)
      b += kxhits::Bytes({{static_cast<uint32_t>(offs_[r]), 0, lens_[r]}}) + std::string(2, '*');
    return b;
  };
  // Count and MainAddr stay zero, as this set's entries come from the year table and not from
  // db_name.LV1.
  SearchSetData years{};
  std::strcpy(years.IndexName, "year_table");
  std::strcpy(years.Term1, "1990");
  std::strcpy(years.Term2, "1991");
  years.SearchType = 10;
  struct Case {
    const char* name;
    std::string bytes;
    // The same for both queries: the whole table already holds all five records, so ORing it to
    // "heron" adds none.
    long hits;
  } cases[] = {
      {"whole", table(5, 2, 5), 5},
      {"numrecs 0", table(0, 2, 5), kSearchDamaged},
      {"numrecs -1", table(-1, 2, 5), kSearchDamaged},
      {"numrecs 0x7FFF", table(0x7FFF, 2, 5), kSearchDamaged},
      {"numyears 0", table(5, 0, 5), kSearchDamaged},
      {"numyears -1", table(5, -1, 5), kSearchDamaged},
      {"cut in the last record", table(5, 2, 5).substr(0, 6 + 4 * 10 + 3), kSearchDamaged},
      {"cut in the header", table(5, 2, 5).substr(0, 4), kSearchDamaged},
      {"empty", "", kSearchDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::WriteFile(db_->host("C:\\DB\\DB.YRS"), c.bytes);
    for (const std::vector<SearchSetData>& query : {std::vector<SearchSetData>{years},
                                                    std::vector<SearchSetData>{N("heron", 0), WithType(years, 12)}}) {
      plat::dos_remove("leftside.vjd");
      SetQuery(query);
      EXPECT_EQ(ExecuteSearch(), c.hits);
      // Even behind the good "heron" set, a damaged table must be found before any work file is
      // made.
      EXPECT_EQ(plat::file_exists("leftside.vjd"), c.hits != kSearchDamaged);
    }
  }
  plat::dos_remove(YearFile);
  SetQuery({N("heron", 0), WithType(years, 12)});
  // The missing table adds nothing, which leaves the two records of "heron".
  EXPECT_EQ(ExecuteSearch(), 2);
}

// ---- Long posting lists over a postings file of the test's own --------------------

class LongListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_drive_map("C=" + dir_.path());
    // Makes the root of C current, so that the engine's relative name leftside.vjd falls in dir_.
    plat::set_drive(2);
    plat::change_dir("C:\\");
  }
  // A postings file of n entries in no order, with repeated records; the set reads them all.
  std::vector<kxhits::Hit> MakeLV1(size_t n, unsigned seed) {
    // A fixed seed gives the same list on every run, so a failure can be repeated.
    std::mt19937 rng(seed);
    std::vector<kxhits::Hit> v(n);
    for (kxhits::Hit& h : v) {
      // At most n / 2 + 1 different offsets exist for n entries, so long lists must repeat
      // records: 7999 entries share at most 4000.
      h.off = static_cast<uint32_t>(rng() % (n / 2 + 1)) * 40u;
      h.word = static_cast<uint16_t>(rng() % 20);
      h.len = 40;
    }
    // Leading bytes that belong to another term: MainAddr is not 0.
    kxtest::WriteFile(dir_.file("LV1"), std::string(64, '\x07') + kxhits::Bytes(v));
    return v;
  }
  kxtest::TempDir dir_;
  // Declared after dir_ and so destroyed first, which closes the level file before its folder
  // goes.
  EngineFrame frame_;
};

TEST_F(LongListTest, CountsAtBlockAndRunBoundaries) {
  // 8000 postings of 8 bytes fill 64000 bytes. The counts lie at, just below or just above one
  // such block, at three, six and nine blocks or one posting beyond.
  for (size_t n : {1u, 7999u, 8000u, 8001u, 24000u, 24001u, 48000u, 72001u}) {
    SCOPED_TRACE(n);
    const std::vector<kxhits::Hit> v = MakeLV1(n, static_cast<unsigned>(n));
    ASSERT_TRUE(frame_.OpenLV1("C:\\LV1"));
    SearchSetData s{};
    std::strcpy(s.IndexName, "NOTES");
    // Skips the 64 filler bytes that MakeLV1 puts in front.
    s.MainAddr = 64;
    s.Count = static_cast<int32_t>(n);
    SetQuery({s});
    // The set drops repeats and sorts ascending, which is just what the search has to deliver.
    std::set<uint32_t> want;
    for (const kxhits::Hit& h : v) want.insert(h.off);
    EXPECT_EQ(ExecuteSearch(), static_cast<long>(want.size()));
    const std::vector<kxhits::Hit> got = EngineFrame::Result();
    std::vector<uint32_t> got_offs;
    for (const kxhits::Hit& h : got) got_offs.push_back(h.off);
    EXPECT_EQ(got_offs, std::vector<uint32_t>(want.begin(), want.end()));
    // The entry kept for a record is one of that record's postings.
    std::set<std::pair<uint32_t, uint16_t>> postings;
    for (const kxhits::Hit& h : v) postings.insert({h.off, h.word});
    for (const kxhits::Hit& h : got) EXPECT_TRUE(postings.count({h.off, h.word})) << h.off;
    // leftside.vjd keeps the longer list behind the result.
    EXPECT_GE(plat::file_size("leftside.vjd"), 8 * static_cast<int64_t>(want.size()));
  }
}

TEST_F(LongListTest, DuplicateRemovalAcrossItsReadBlocks) {
  // Records whose entries straddle the 64000-byte reads of the duplicate removal.
  std::vector<kxhits::Hit> v;
  // Three entries per record, already in address order. A block holds 8000 entries, so record 2666
  // (entries 7998 to 8000) and record 5333 (15999 to 16001) each cross a block edge. The last
  // record, 6666, has only two entries, which makes 6667 records.
  for (uint32_t i = 0; i < 20000; ++i) v.push_back({(i / 3) * 16, static_cast<uint16_t>(i % 3), 16});
  kxtest::WriteFile(dir_.file("leftside.vjd"), kxhits::Bytes(v));
  EXPECT_EQ(RemoveDups(), 6667);
  const std::string bytes = kxtest::ReadFile(dir_.file("leftside.vjd"));
  // The file keeps its full length; the reduced list overwrites its front, and only those 6667
  // entries are compared.
  ASSERT_EQ(bytes.size(), v.size() * 8);
  const std::vector<kxhits::Hit> got = kxhits::Hits(bytes.substr(0, 6667 * 8));
  // Word 0 shows that the first entry of each run is the one kept, also where the run crosses a
  // block edge.
  for (uint32_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], (kxhits::Hit{k * 16, 0, 16})) << k;
}

}  // namespace
