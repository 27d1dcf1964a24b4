// The hit window and page cache: which hits each forward and backward load holds,
// where the window stands around the 8000-entry block edges, short pages of long
// records, and the tag list's bulk setter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "show_fixture.h"

namespace {

using showfix::HitList;
using showfix::HitText;

// The hit numbers the page's slots hold, read from the records themselves.
std::vector<long> PageHits() {
  std::vector<long> out;
  for (int s = MinRec; s <= MaxRec; ++s) {
    std::string t = showfix::FieldText(RecAddr[s], 0);
    out.push_back(t.size() == 7 && t[0] == 'H' ? std::stol(t.substr(1)) : -1);
  }
  return out;
}

std::vector<long> Range(long lo, long hi) {
  std::vector<long> v;
  for (long n = lo; n <= hi; ++n) v.push_back(n);
  return v;
}

// The page holds exactly hits lo..hi, and the window holds every one of them.
void ExpectPage(long lo, long hi) {
  ASSERT_EQ(RALoRec, lo);
  ASSERT_EQ(RAHiRec, hi);
  ASSERT_EQ(PageHits(), Range(lo, hi));
  ASSERT_EQ(WBLoRec % kBlockEntries, 0);
  ASSERT_LT(WBLoRec, lo);
  ASSERT_GE(WBHiRec, hi);
}

void Next() {
  FreeRecs();
  LoadNextRecs();
}

void Prev() {
  FreeRecs();
  LoadPrevRecs();
}

struct CacheTest : ::testing::Test {
  plat::Headless screen{false};
  HitList list;
};

TEST_F(CacheTest, ShortListsFillOneOrTwoPages) {
  list.Numbered(15);
  SetupHitList();
  EXPECT_EQ(MinRec, 0);
  EXPECT_EQ(MaxRec, 14);
  ExpectPage(1, 15);
  LoadNextRecs();  // the last page is loaded: nothing changes
  ExpectPage(1, 15);

  list.Numbered(16);
  SetupHitList();
  ExpectPage(1, 15);
  Next();
  EXPECT_EQ(MaxRec, 0);
  ExpectPage(16, 16);
  Prev();
  ExpectPage(1, 15);
  LoadPrevRecs();  // the first page: nothing changes
  ExpectPage(1, 15);
}

TEST_F(CacheTest, BackFromAPageAtHitTenUsesSlotsOneToNine) {
  list.Numbered(30);
  SetupHitList();
  // A page that starts at hit 10, as the browser's jump to a hit sets it up.
  FreeRecs();
  RAHiRec = 9;
  MaxBuff = 0;
  MaxOffset = 8 * 9;
  LoadNextRecs();
  ExpectPage(10, 24);
  Prev();
  EXPECT_EQ(MinRec, 1);
  EXPECT_EQ(MaxRec, 9);
  EXPECT_EQ(RecAddr[0], nullptr);
  ExpectPage(1, 9);
  // From the short first page forward again: hits 10 to 24.
  Next();
  ExpectPage(10, 24);
}

TEST_F(CacheTest, FortyThousandHitsPagedForwardAndBack) {
  list.Numbered(40000);
  SetupHitList();
  ExpectPage(1, 15);
  // Forward to the page that ends ten hits past the first block: no window move yet.
  while (RAHiRec < 7995) Next();
  Next();
  ExpectPage(7996, 8010);
  EXPECT_EQ(WBLoRec, 0);
  EXPECT_EQ(MaxBuff, 1);
  // Fewer than 8000 window entries follow now: the window slides to blocks 2 and 3.
  Next();
  ExpectPage(8011, 8025);
  EXPECT_EQ(WBLoRec, 8000);
  EXPECT_EQ(WBHiRec, 24000);
  EXPECT_EQ(LastOffset, 64000);
  EXPECT_EQ(MinBuff, 0);
  // On to the end, every page checked, then all the way back.
  long pages = 2;
  while (RAHiRec < 40000) {
    long lo = RAHiRec + 1;
    Next();
    ExpectPage(lo, std::min(lo + 14, 40000L));
    ++pages;
  }
  EXPECT_EQ(WBHiRec, 40000);
  while (RALoRec > 1) {
    long hi = RALoRec - 1;
    Prev();
    ExpectPage(std::max(hi - 14, 1L), hi);
  }
  EXPECT_EQ(WBLoRec, 0);
}

TEST_F(CacheTest, SixteenThousandHitsNeverMoveTheWindow) {
  list.Numbered(16000);
  SetupHitList();
  while (RAHiRec < 16000) {
    Next();
    ASSERT_EQ(WBLoRec, 0);
    ASSERT_EQ(WBHiRec, 16000);
  }
  ExpectPage(15991, 16000);
  EXPECT_EQ(MaxBuff, 2);
  EXPECT_EQ(MaxOffset, 0);
  LoadNextRecs();
  ExpectPage(15991, 16000);
  Prev();
  ExpectPage(15976, 15990);
}

TEST_F(CacheTest, LongRecordsEndThePageEarly) {
  // 20000-byte records: two fit behind the browse lines of WorkBuffer[2], three in [3].
  std::vector<std::string> recs;
  for (long n = 1; n <= 12; ++n)
    recs.push_back(showfix::Encode({{0, HitText(n)}, {1, std::string(20000 - 17, 'x')}}));
  ASSERT_EQ(recs[0].size(), 20000u);
  list.Build(recs, 12);
  SetupHitList();
  ExpectPage(1, 5);
  EXPECT_EQ(RecAddr[0], WorkBuffer[2] + kCacheStart);
  EXPECT_EQ(RecAddr[2], WorkBuffer[3]);
  Next();
  ExpectPage(6, 10);
  Next();
  ExpectPage(11, 12);
  Prev();
  ExpectPage(6, 10);
  Prev();
  ExpectPage(1, 5);
}

TEST_F(CacheTest, ARecordTooLongForAnyBufferStillMakesAPage) {
  // 64500 bytes fit neither display buffer: the page holds it alone, cut to the room
  // of WorkBuffer[3], and paging goes on past it instead of showing an empty page.
  std::vector<std::string> recs = {
      showfix::Encode({{0, HitText(1)}, {1, std::string(32000, 'a')}, {2, std::string(32479, 'b')}}),
      showfix::Encode({{0, HitText(2)}}),
  };
  ASSERT_EQ(recs[0].size(), 64500u);
  list.Build(recs, 2);
  SetupHitList();
  ExpectPage(1, 1);
  EXPECT_EQ(RecAddr[0], WorkBuffer[3]);
  Next();
  ExpectPage(2, 2);
  Prev();
  ExpectPage(1, 1);
}

TEST_F(CacheTest, TagRecordsSetsEveryTagAndDrawsThePage) {
  list.Numbered(20);
  list.AllocTags();
  SetupHitList();
  Next();  // hits 16 to 20 on rows 5 to 9
  TagRecords(0x1E, kTagged);
  for (long n = 1; n <= 20; ++n) EXPECT_EQ(RecTag[n], kTagged) << n;
  EXPECT_EQ(RecTag[0], kUntagged);
  for (int row = 5; row <= 9; ++row) {
    EXPECT_EQ(plat::Headless::ch(0, row, 0), kTagged);
    EXPECT_EQ(plat::Headless::attr(0, row, 0), 0x1E);
  }
  EXPECT_EQ(plat::Headless::ch(0, 10, 0), ' ');
  TagRecords(0x17, kUntagged);
  EXPECT_EQ(RecTag[20], kUntagged);
  EXPECT_EQ(plat::Headless::ch(0, 9, 0), kUntagged);
}

TEST_F(CacheTest, FieldWalksStayInsideTheDisplayBuffer) {
  // A record near the end of WorkBuffer[3] whose header claims far more than is there.
  const long at = 63990;
  unsigned char* rec = WorkBuffer[3] + at;
  kit::put16(rec, 2);
  kit::put16(rec + 2, 0);
  kit::put16(rec + 4, 30000);
  kit::put16(rec + 6, 1);
  kit::put16(rec + 8, 5);
  std::vector<int> lens;
  ForEachField(rec, [&](int, const unsigned char*, int len) { lens.push_back(len); });
  EXPECT_EQ(lens, (std::vector<int>{64000 - at - 10, 0}));
  // A count of headers that cannot fit walks nothing.
  kit::put16(rec, 100);
  lens.clear();
  ForEachField(rec, [&](int, const unsigned char*, int len) { lens.push_back(len); });
  EXPECT_TRUE(lens.empty());
}

}  // namespace
