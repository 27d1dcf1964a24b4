// The browser and the full-record view over a real search: the kit builds the
// database, the program starts on it, the engine writes leftside.vjd, and the hits
// shown are the records the postings name, with the query's term highlighted.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kxl_test_env.h"
#include "platform/headless.h"
#include "search/kxl_show.h"

namespace {

using plat::Headless;

class ShowOverSearch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(kxltest::Start({"DB", "C"}), -1); }
  void TearDown() override {
    std::free(RecTag);
    RecTag = nullptr;
    kxltest::Finish();
  }
  Headless h{false};
};

TEST_F(ShowOverSearch, HitsOfTheEngineShowTheirRecords) {
  kxfix::TestDb& db = kxltest::Db();
  const int notes = db.index_of("NOTES");
  ASSERT_GE(notes, 0);
  kxfix::TermRange heron = db.Find(notes, "heron");
  ASSERT_EQ(heron.count, 2);
  SearchSetData& s = SearchSet[0];
  std::memset(&s, 0, sizeof s);
  std::memcpy(s.IndexName, Index[notes].Name, sizeof s.IndexName);
  std::snprintf(s.Term1, sizeof s.Term1, "%-23s", heron.term.c_str());
  s.IndexType = '3';
  s.IndexNum = static_cast<int16_t>(notes);
  s.DataFieldNum = 2;
  s.MainAddr = heron.lv1_addr;
  s.Count = heron.count;
  NumSets = 1;
  Hits = ExecuteSearch();
  ASSERT_EQ(Hits, 2);

  // Enter opens hit 1; '+' steps to hit 2; Esc back to the list, Down, Esc.
  h.key(13).key('+').key(27).ext(80).key(27);
  EXPECT_EQ(BrowseRecs(), 27);
  EXPECT_EQ(CurRec, 2);
  EXPECT_EQ(Headless::text(0, 3, 61, 1), "2");

  // Hit 1 in the full view: a line a field, "Heron" and "heron" highlighted.
  NumWB = 1;
  SetupHitList();
  CurRec = 1;
  NumInMem = MinRec;
  h.key(27);
  EXPECT_EQ(FullRec(RecAddr[MinRec]), 27);
  const int c = FD_LineCol;
  EXPECT_EQ(Headless::text(0, 4, 2, 5), "TITLE");
  EXPECT_EQ(Headless::text(0, 4, c, 13), "Heron at dawn");
  EXPECT_EQ(Headless::attrs(0, 4, c, 6), std::string(5, static_cast<char>(Color11)) + static_cast<char>(Color7));
  EXPECT_EQ(Headless::text(0, 5, c, 4), "1990");
  EXPECT_EQ(Headless::text(0, 6, 2, 5), "NOTES");
  EXPECT_EQ(Headless::text(0, 6, c, 10), "grey heron");
  EXPECT_EQ(Headless::attrs(0, 6, c + 5, 5), std::string(5, static_cast<char>(Color11)));
  EXPECT_EQ(Headless::attr(0, 6, c), Color7);
}

}  // namespace
