// Adjacency pairs and year-table sets: which records a pair of terms within a word
// distance selects and by which entry, which records a span of years selects from
// the year table, and how both kinds join a query.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "engine_support.h"
#include "search/sorthits.h"

namespace {

using kxengine::EngineFrame;
using kxengine::PairSet;
using kxengine::SetQuery;
using kxengine::TermSet;
using kxfix::TermRange;
using kxhits::Hit;

// Each word is followed by a space, so the next word can be appended directly.
std::string Words(const std::string& w, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += w + " ";
  return s;
}

// Word numbers count from 0 in the field.
const std::vector<std::string> kRecords = {
    "{TITLE}one\n{NOTES}red fox\n",                                          // red 0, fox 1
    "{TITLE}two\n{NOTES}fox red\n",                                          // fox 0, red 1
    "{TITLE}three\n{NOTES}red aa bb fox\n",                                  // red 0, fox 3
    "{TITLE}four\n{NOTES}xx xx xx red " + Words("yy", 36) + "red xx xx xx xx fox\n",  // red 3 and 40, fox 45
    "{TITLE}five\n{NOTES}fox only here\n",
    "{TITLE}six\n{NOTES}red fox red fox red fox\n",
    "{TITLE}seven\n{NOTES}red red\n",
};

// The tests share one database, built once for the suite and only read afterwards. The engine
// frame, the record offsets and the lengths are set up anew for each test.
class AdjacencyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new kxfix::TestDb;
    kxfix::DbSpec recipe;
    recipe.fields = {{"TITLE", 'C', true, 20}, {"NOTES", 'C', true, 240}};
    built_ = db_->Build(kRecords, recipe);
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  void SetUp() override {
    // A failed build is reported here with its log, so no test goes on to search a database that
    // is not there.
    ASSERT_TRUE(built_) << db_->log();
    db_->Activate();
    ASSERT_TRUE(frame_.OpenLV1(kxfix::TestDb::dos_lv(1)));
    offs_ = db_->RecordOffsets();
    lens_ = db_->RecordLengths();
    std::strcpy(YearFile, "C:\\DB\\DB.YRS");
    // A year table written by one test must not reach the next: the missing-table test depends on
    // finding no file.
    plat::dos_remove(YearFile);
  }
  TermRange Notes(const char* w) const { return db_->Find(db_->index_of("NOTES"), w); }
  // The entry a search should give for a record: its offset in the data file, a word number and
  // its length. Records count from 0 in the order of kRecords.
  Hit Entry(int rec, uint16_t word) const {
    return {static_cast<uint32_t>(offs_[static_cast<size_t>(rec)]), word, lens_[static_cast<size_t>(rec)]};
  }
  std::vector<uint32_t> Offsets(const std::vector<int>& recs) const {
    std::vector<uint32_t> out;
    for (int r : recs) out.push_back(static_cast<uint32_t>(offs_[static_cast<size_t>(r)]));
    return out;
  }
  // The year table: numyears flags per record of the database, in data-file order.
  void WriteYears(int16_t startyear, const std::vector<std::string>& flags) const {
    // Three 16-bit numbers, low byte first, give the record count, the years per record and the
    // first year. Then each record has its 8-byte entry followed by one flag per year, a star for
    // data and a dot for none. The strings must be equally long, as the width is taken from the
    // first, and there must be no more of them than records.
    std::string b;
    auto put16 = [&](int v) {
      b += static_cast<char>(v & 0xFF);
      b += static_cast<char>((v >> 8) & 0xFF);
    };
    put16(static_cast<int>(flags.size()));
    put16(static_cast<int>(flags[0].size()));
    put16(startyear);
    for (size_t r = 0; r < flags.size(); ++r) b += kxhits::Bytes({Entry(static_cast<int>(r), 0)}) + flags[r];
    kxtest::WriteFile(db_->root() + "/DB/DB.YRS", b);
  }
  static SearchSetData YearSet(const char* from, const char* to, int16_t type, const char* name = "year_table") {
    // Starts from zeros, so the posting address and count stay 0. That is why the same set under
    // code 0 gives an empty range.
    SearchSetData s{};
    std::strcpy(s.IndexName, name);
    std::strcpy(s.Term1, from);
    std::strcpy(s.Term2, to);
    s.IndexType = '1';
    s.SearchType = type;
    // The last digit is the way the set joins the ones before it: 10 opens a query, 11 is AND and
    // 13 is NOT.
    s.Logic = static_cast<int16_t>(type % 10);
    return s;
  }
  // Entries are 8 bytes each. A negative count, as a failed search returns, gives an empty list.
  static std::vector<Hit> ListAt(const unsigned char* p, long n) {
    std::vector<Hit> out;
    for (long i = 0; i < n; ++i) out.push_back(kxhits::GetHit(p + 8 * i));
    return out;
  }
  // The end of a list is marked by 40 bytes of 0xFF, the room of five entries.
  static bool MarkedAt(const unsigned char* p) { return std::all_of(p, p + 40, [](unsigned char c) { return c == 0xFF; }); }

  static kxfix::TestDb* db_;
  static bool built_;
  EngineFrame frame_;
  std::vector<int32_t> offs_;
  std::vector<uint16_t> lens_;
};
kxfix::TestDb* AdjacencyTest::db_ = nullptr;
bool AdjacencyTest::built_ = false;

// The distance is inclusive and counts in both directions, so fox before red matches too. In
// record 3 the red at word 3 is 42 words from the fox at 45, but the one at 40 is 5 away: distance
// 4 leaves the record out and distance 5 selects it with word 40. Swapping the terms keeps the
// records but gives the word of the fox.
TEST_F(AdjacencyTest, PairsWithinTheDistanceSelectEachRecordOnceByItsFirstMatch) {
  struct Case {
    const char* first;
    const char* second;
    int16_t dist;
    std::vector<std::pair<int, uint16_t>> entries;  // record, word of the first term's posting
  } cases[] = {
      {"red", "fox", 1, {{0, 0}, {1, 1}, {5, 0}}},
      {"red", "fox", 2, {{0, 0}, {1, 1}, {5, 0}}},
      {"red", "fox", 3, {{0, 0}, {1, 1}, {2, 0}, {5, 0}}},
      {"red", "fox", 4, {{0, 0}, {1, 1}, {2, 0}, {5, 0}}},
      {"red", "fox", 5, {{0, 0}, {1, 1}, {2, 0}, {3, 40}, {5, 0}}},
      {"fox", "red", 5, {{0, 1}, {1, 0}, {2, 3}, {3, 45}, {5, 1}}},
      {"red", "red", 1, {{0, 0}, {1, 1}, {2, 0}, {3, 3}, {5, 0}, {6, 0}}},  // the same word matches itself
      {"only", "red", 9, {}},
  };
  // One each in records 0 to 2, two in record 3, three in record 5 and two in record 6. The cases
  // need each occurrence to be in the index.
  ASSERT_EQ(Notes("red").count, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " ADJ " + c.second + " " + std::to_string(c.dist));
    SetQuery({PairSet("NOTES", Notes(c.first), Notes(c.second), c.dist, 0)});
    // Clears the work buffer, so that entries or an end mark left by the previous case cannot pass
    // for this one's.
    std::memset(WB[0], 0, 64000);
    const long n = AdjacencySearch(0);
    std::vector<Hit> want;
    for (const auto& e : c.entries) want.push_back(Entry(e.first, e.second));
    EXPECT_EQ(n, static_cast<long>(want.size()));
    EXPECT_EQ(ListAt(WB[0], n), want);
    EXPECT_TRUE(MarkedAt(WB[0] + 8 * n));
  }
}

TEST_F(AdjacencyTest, YearSpansSelectRecordsWhoseYearsAllHaveData) {
  // Seven records, nine years from 1985: flags 5, 6 and 7 are 1990 to 1992.
  WriteYears(1985, {"******.*.", "********.", ".....***.", "*********", "........*", "....*.*..", "..*..***."});
  struct Case {
    const char* from;
    const char* to;
    std::vector<int> records;
  } cases[] = {
      {"1990", "1992", {1, 2, 3, 6}},
      {"1991", "1991", {1, 2, 3, 5, 6}},
      {"1985", "1985", {0, 1, 3}},
      {" +1993", "1993", {3, 4}},           // white space and a sign before the digits
      {"1992", "1990", {0, 1, 2, 3, 4, 5, 6}},  // a span of 0 or less selects every record
      {"1992", "1992", {0, 1, 2, 3, 6}},  // a record with data at 1990 and 1992, not 1991
      {"1984", "1986", {}},              // years before the table have no data
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " TO " + c.to);
    SetQuery({YearSet(c.from, c.to, 10)});
    const long n = SearchYearTable(0);
    std::vector<Hit> want;
    // The year table knows no words, so the entries carry word 0.
    for (int r : c.records) want.push_back(Entry(r, 0));
    EXPECT_EQ(n, static_cast<long>(want.size()));
    EXPECT_EQ(ListAt(WB[0], n), want);
    EXPECT_TRUE(MarkedAt(WB[0] + 8 * n));
  }
}

TEST_F(AdjacencyTest, MissingYearTableSaysSoAndGivesAnEmptySet) {
  SetQuery({YearSet("1990", "1992", 10)});
  // The bell is counted from here, so that earlier rings do not matter.
  const int bells = frame_.screen.bells();
  EXPECT_EQ(SearchYearTable(0), -1);
  EXPECT_EQ(frame_.screen.bells(), bells + 1);
  EXPECT_EQ(plat::Headless::text(0, 21, 20, 31), "PROBLEM OPENING YEARTABLE FILE ");
  EXPECT_EQ(plat::Headless::attr(0, 21, 20), 0x4F);

  // Within a query the failure counts as an empty set: AND with it leaves nothing, while OR still
  // brings in record 4, the one with the other term.
  SetQuery({TermSet("NOTES", Notes("fox"), 0), YearSet("1990", "1992", 11)});
  EXPECT_EQ(ExecuteSearch(), 0);
  SetQuery({YearSet("1990", "1992", 10), TermSet("NOTES", Notes("only"), 2)});
  EXPECT_EQ(ExecuteSearch(), 1);
  EXPECT_EQ(EngineFrame::ResultOffsets(), Offsets({4}));
}

TEST_F(AdjacencyTest, PairsAndYearSetsJoinAQuery) {
  // A table of one year in which records 1 and 5 have no data. The pair within 5 words selects 0,
  // 1, 2, 3 and 5, so taking away the records with data leaves just those two.
  WriteYears(1990, {"*", ".", "*", "*", "*", ".", "*"});
  struct Case {
    const char* name;
    std::vector<SearchSetData> sets;
    std::vector<int> records;
  } cases[] = {
      {"a pair alone", {PairSet("NOTES", Notes("red"), Notes("fox"), 1, 0)}, {0, 1, 5}},
      {"a term AND a pair", {TermSet("NOTES", Notes("red"), 0), PairSet("NOTES", Notes("red"), Notes("fox"), 3, 1)},
       {0, 1, 2, 5}},
      {"a pair NOT a year span", {PairSet("NOTES", Notes("red"), Notes("fox"), 5, 0), YearSet("1990", "1990", 13)},
       {1, 5}},
      {"the index name in any case", {YearSet("1990", "1990", 10, "YEAR_Table")}, {0, 2, 3, 4, 6}},
      // Below code 10 a set of that index is an ordinary posting range (here none).
      {"code 0 on the year index", {YearSet("1990", "1990", 0)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetQuery(c.sets);
    EXPECT_EQ(ExecuteSearch(), static_cast<long>(c.records.size()));
    EXPECT_EQ(EngineFrame::ResultOffsets(), Offsets(c.records));
  }
}

// A term of 8000 postings fills its work buffer exactly; the walk still reaches its end.
TEST(AdjacencyLongTest, AFullBufferOfPostingsIsWalkedToItsEnd) {
  kxtest::TempDir dir;
  // The drive map must be in place before the list file is opened by its DOS name.
  plat::set_drive_map("C=" + dir.path());
  plat::set_drive(2);
  plat::change_dir("C:\\");
  EngineFrame frame;
  // The two lists share only the offset 8 * 7999, with words 5 and 7. The second entry here lies
  // past all offsets of the first list and has no partner.
  std::vector<Hit> first, second = {{8 * 7999, 7, 8}, {8 * 8000, 1, 8}};
  // Counts down from 7999 to 0; the decrement in the condition lets the unsigned counter stop
  // after 0.
  for (uint32_t i = 8000; i-- > 0;) first.push_back({8 * i, 5, 8});
  kxtest::WriteFile(dir.file("LV1"), kxhits::Bytes(first) + kxhits::Bytes(second));
  ASSERT_TRUE(frame.OpenLV1("C:\\LV1"));
  SearchSetData s{};
  s.MainAddr = 0;
  s.Count = 8000;
  // The second list follows the first in the file, after 8000 entries of 8 bytes, which is also
  // the full size of the work buffer.
  s.Address2 = 64000;
  s.Count2 = 2;
  // Words 5 and 7 are exactly 2 apart, the smallest distance that selects the shared record.
  s.AdjDist = 2;
  SetQuery({s});
  EXPECT_EQ(AdjacencySearch(0), 1);
  EXPECT_EQ(kxhits::GetHit(WB[0]), (Hit{8 * 7999, 5, 8}));
}

// ---- Pairs and spans past one work buffer, over files of the test's own --------------

// Each case runs with the work files held in memory and through the disk.
class LongSetTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    sorthits::SetHoldLimit(GetParam() ? 8000000 : -1);
    plat::set_drive_map("C=" + dir_.path());
    plat::set_drive(2);
    plat::change_dir("C:\\");
    std::strcpy(YearFile, "C:\\YEARS.YRS");
  }
  void TearDown() override { sorthits::SetHoldLimit(8000000); }
  // Two terms' postings back to back in one LV1 file, 16 bytes of another term first.
  void WriteLV1(const std::vector<Hit>& first, const std::vector<Hit>& second) {
    kxtest::WriteFile(dir_.file("LV1"), std::string(16, '\x07') + kxhits::Bytes(first) + kxhits::Bytes(second));
    ASSERT_TRUE(frame_.OpenLV1("C:\\LV1"));
  }
  static SearchSetData Pair(int32_t addr1, size_t n1, int32_t addr2, size_t n2, int16_t dist) {
    SearchSetData s{};
    std::strcpy(s.IndexName, "NOTES");
    s.MainAddr = addr1;
    s.Count = static_cast<int32_t>(n1);
    s.Address2 = addr2;
    s.Count2 = static_cast<int32_t>(n2);
    s.AdjDist = dist;
    return s;
  }
  // The pair's answer worked out plainly: per record, the lowest posting of the first
  // term that has a posting of the second within `dist` words.
  static std::vector<Hit> Expected(std::vector<Hit> a, std::vector<Hit> b, int dist) {
    std::sort(a.begin(), a.end());
    std::map<uint32_t, std::vector<int>> words2;
    for (const Hit& h : b) words2[h.off].push_back(h.word);
    std::vector<Hit> out;
    for (const Hit& h : a) {
      if (!out.empty() && out.back().off == h.off) continue;
      auto w = words2.find(h.off);
      if (w == words2.end()) continue;
      for (int w2 : w->second)
        if (std::abs(w2 - h.word) <= dist) {
          out.push_back(h);
          break;
        }
    }
    return out;
  }
  // Postings of one term over `records` records, 0 to 3 in each, in stored order.
  static std::vector<Hit> Postings(uint32_t records, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Hit> v;
    for (uint32_t r = 0; r < records; ++r) {
      std::vector<uint16_t> words;
      for (unsigned k = rng() % 4; k > 0; --k) words.push_back(static_cast<uint16_t>(rng() % 30));
      std::sort(words.begin(), words.end());
      for (uint16_t w : words) v.push_back({r * 40, w, 40});
    }
    return v;
  }
  void ExpectResult(const std::vector<Hit>& want) {
    EXPECT_EQ(ExecuteSearch(), static_cast<long>(want.size()));
    const std::vector<Hit> got = EngineFrame::Result();
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "first difference at "
                             << (std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin());
  }
  kxtest::TempDir dir_;
  EngineFrame frame_;
};

TEST_P(LongSetTest, PairsOfAnyLengthGiveEveryMatchingRecord) {
  struct Case {
    const char* name;
    uint32_t records1, records2;
    bool shuffled;   // stored out of record order, as a hand-made level file may be
    int16_t dist;
  } cases[] = {
      {"a few thousand each", 3000, 3000, false, 2},
      {"about 8000 postings each", 5300, 5400, false, 3},
      {"one term far longer", 40000, 2000, false, 1},
      {"both terms of several windows", 30000, 26000, false, 2},
      {"stored out of order", 30000, 26000, true, 2},
      {"one of them out of order", 24000, 4000, true, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Hit> a = Postings(c.records1, 1), b = Postings(c.records2, 2);
    if (c.shuffled) {
      std::mt19937 rng(3);
      std::shuffle(a.begin(), a.end(), rng);
      if (c.records2 > 10000) std::shuffle(b.begin(), b.end(), rng);
    }
    WriteLV1(a, b);
    SetQuery({Pair(16, a.size(), static_cast<int32_t>(16 + 8 * a.size()), b.size(), c.dist)});
    ExpectResult(Expected(a, b, c.dist));
    // The terms sorted apart leave no file behind them.
    EXPECT_FALSE(plat::file_exists("adjterm1.vjd"));
    EXPECT_FALSE(plat::file_exists("adjterm2.vjd"));
  }
}

TEST_P(LongSetTest, PairCountsAroundOneBuffer) {
  // Each record holds the term once, so the same term twice selects every record.
  for (uint32_t n : {7999u, 8000u, 8001u, 8231u, 24001u}) {
    SCOPED_TRACE(n);
    std::vector<Hit> a;
    for (uint32_t r = 0; r < n; ++r) a.push_back({r * 16, 4, 16});
    WriteLV1(a, {});
    SetQuery({Pair(16, n, 16, n, 1)});
    ExpectResult(a);
  }
}

TEST_P(LongSetTest, MatchesThatStraddleAWindowBoundary) {
  // The last record of the first window goes on in the second: its only match lies there.
  std::vector<Hit> a, b;
  for (uint32_t r = 0; r < 7999; ++r) a.push_back({r * 8, 50, 8});
  a.push_back({7999 * 8, 10, 8});
  a.push_back({7999 * 8, 20, 8});
  a.push_back({8000 * 8, 5, 8});
  b.push_back({7999 * 8, 21, 8});
  // In the second term: record 8000's postings 7998 to 8001 straddle its window, the match last.
  for (uint32_t r = 0; r < 7998; ++r) b.push_back({(9000 + r) * 8, 1, 8});
  b.insert(b.begin() + 1, {8000 * 8, 40, 8});
  b.insert(b.begin() + 1, {8000 * 8, 30, 8});
  std::sort(b.begin(), b.end());
  b.insert(b.begin() + 7999, {8000 * 8, 7, 8});
  std::sort(b.begin(), b.end());
  ASSERT_GT(b.size(), 8000u);
  WriteLV1(a, b);
  SetQuery({Pair(16, a.size(), static_cast<int32_t>(16 + 8 * a.size()), b.size(), 2)});
  ExpectResult(Expected(a, b, 2));
  ASSERT_EQ(Expected(a, b, 2), (std::vector<Hit>{{7999 * 8, 20, 8}, {8000 * 8, 5, 8}}));
}

TEST_P(LongSetTest, ALongPairJoinsAQueryAsALaterSet) {
  const std::vector<Hit> a = Postings(30000, 5), b = Postings(30000, 6);
  WriteLV1(a, b);
  SearchSetData all{};
  std::strcpy(all.IndexName, "NOTES");
  all.MainAddr = 16;
  all.Count = static_cast<int32_t>(a.size());
  SearchSetData pair = Pair(16, a.size(), static_cast<int32_t>(16 + 8 * a.size()), b.size(), 1);
  pair.SearchType = 3;   // NOT
  SetQuery({all, pair});
  std::set<uint32_t> want;
  for (const Hit& h : a) want.insert(h.off);
  for (const Hit& h : Expected(a, b, 1)) want.erase(h.off);
  EXPECT_EQ(ExecuteSearch(), static_cast<long>(want.size()));
  EXPECT_EQ(EngineFrame::ResultOffsets(), std::vector<uint32_t>(want.begin(), want.end()));
}

TEST_P(LongSetTest, YearSpansOfAnyLength) {
  // Every record has data in 2025 and 2026; every third record in 2027 as well.
  auto write_years = [&](int n) {
    std::string b;
    auto put16 = [&](int v) {
      b += static_cast<char>(v & 0xFF);
      b += static_cast<char>((v >> 8) & 0xFF);
    };
    put16(n);
    put16(3);
    put16(2025);
    for (int r = 0; r < n; ++r)
      b += kxhits::Bytes({{static_cast<uint32_t>(r) * 24, 0, 24}}) + (r % 3 == 0 ? "***" : "**.");
    kxtest::WriteFile(dir_.file("YEARS.YRS"), b);
  };
  for (int n : {7999, 8000, 8001, 10156, 24001, 32767}) {
    SCOPED_TRACE(n);
    write_years(n);
    struct Span {
      const char* from;
      const char* to;
      int every;   // the records selected: every record, or every third
    } spans[] = {{"2025", "2026", 1}, {"2027", "2025", 1}, {"2026", "2026", 1}, {"2025", "2027", 3}};
    for (const Span& sp : spans) {
      SCOPED_TRACE(std::string(sp.from) + " TO " + sp.to);
      SearchSetData s{};
      std::strcpy(s.IndexName, "year_table");
      std::strcpy(s.Term1, sp.from);
      std::strcpy(s.Term2, sp.to);
      s.SearchType = 10;
      SetQuery({s});
      std::vector<Hit> want;
      for (int r = 0; r < n; r += sp.every) want.push_back({static_cast<uint32_t>(r) * 24, 0, 24});
      ExpectResult(want);
    }
  }
  // A long span ANDed with a long term: every third record has the span, every other the term.
  write_years(20000);
  std::vector<Hit> term;
  for (uint32_t r = 0; r < 20000; r += 2) term.push_back({r * 24, 1, 24});
  WriteLV1(term, {});
  SearchSetData s{};
  std::strcpy(s.IndexName, "year_table");
  std::strcpy(s.Term1, "2025");
  std::strcpy(s.Term2, "2027");
  s.SearchType = 11;
  SearchSetData t{};
  std::strcpy(t.IndexName, "NOTES");
  t.MainAddr = 16;
  t.Count = static_cast<int32_t>(term.size());
  SetQuery({t, s});
  std::vector<Hit> want;   // AND keeps the later set's entries, those of the year table
  for (uint32_t r = 0; r < 20000; r += 6) want.push_back({r * 24, 0, 24});
  ExpectResult(want);
}

INSTANTIATE_TEST_SUITE_P(WorkFiles, LongSetTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Held" : "OnDisk"; });

}  // namespace
