// The hit browser on the headless screen: browse lines built from the formats,
// paging by line, page, the list's ends and a typed hit number (across window
// moves), tags from keys and the tag column, format keys and double clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "show_fixture.h"
#include "tests/KX_TOOLS/script_keys.h"

namespace {

using kxtest::Ext;
using plat::Headless;
using showfix::Encode;
using showfix::HitList;
using showfix::HitText;

constexpr int kText = 0x17, kBar = 0x2F, kMark = 0x1E, kFrame = 0x1F;
constexpr int kUp = 72, kPgUp = 73, kDown = 80, kPgDn = 81, kHome = 71, kEnd = 79, kIns = 82,
              kDel = 83, kCtrlIns = 146;

FieldData g_fields[12];

std::vector<int> Cat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void SetFormat(int k, const char* header, const std::vector<int>& triples) {
  std::snprintf(BFHdrs[k], sizeof BFHdrs[k], "%s", header);
  for (int i = 0; i < 30; ++i) BFData[k][i] = -1;
  for (size_t i = 0; i < triples.size() && i < 30; ++i) BFData[k][i] = triples[i];
}

struct BrowseTest : ::testing::Test {
  Headless screen{true};
  HitList list;

  BrowseTest() {
    Color4 = 0x30; Color6 = 0x3E; Color7 = kText; Color8 = kMark; Color9 = kFrame;
    Color10 = 0x70; Color11 = 0x4F; Color12 = kBar;
    Mouse = 0;
    MouseDelay = 100;
    MouseDelayDec = 10;
    std::memset(g_fields, 0, sizeof g_fields);
    for (int i = 0; i < 12; ++i) {
      std::snprintf(g_fields[i].Name, sizeof g_fields[i].Name, "FIELD%-9d", i);
      g_fields[i].Type = 'C';
      g_fields[i].Selected[0] = kTagMark;
    }
    Fields = g_fields;
    NumFields = 12;
    NumFormats = 1;
    BFNum = 0;
    SetFormat(0, "  NUMBER", {0, 0, 10});
    NumSets = 0;
  }
  ~BrowseTest() override {
    Fields = nullptr;
    NumFields = 0;
  }

  // Runs the browser over the script, then Esc.
  int Browse(const std::vector<int>& script) {
    kxtest::Play(screen, script);
    screen.key(27);
    return BrowseRecs();
  }

  // The page shows hits first..last on rows 5 on, hit cur is current.
  void ExpectList(long cur, long first, long last) {
    EXPECT_EQ(CurRec, cur);
    EXPECT_EQ(RALoRec, first);
    EXPECT_EQ(RAHiRec, last);
    for (long n = first; n <= last; ++n) {
      int row = 5 + static_cast<int>(n - first);
      EXPECT_EQ(Headless::text(0, row, 1, 7), HitText(n)) << "row " << row;
      EXPECT_EQ(Headless::attr(0, row, 1), n == cur ? kBar : kText) << "row " << row;
    }
    if (last - first < 14) {
      EXPECT_EQ(Headless::text(0, 6 + static_cast<int>(last - first), 1, 7), "       ");
    }
    char num[16];
    std::snprintf(num, sizeof num, "%-6ld", cur);
    EXPECT_EQ(Headless::text(0, 3, 51, 6), num);
  }
};

TEST_F(BrowseTest, BrowseLinesFromTheFormat) {
  g_fields[2].Type = 'N';
  // Format 0 uses all ten triples; format 1's first triple must not join them.
  SetFormat(0, "  TEN", {0, 0, 2, 1, 3, 2, 2, 6, 3, 3, 10, 4, 4, 15, 3, 5, 19, 2, 6, 22, 2,
                         7, 25, 2, 8, 28, 2, 9, 31, 2});
  SetFormat(1, "  NEXT", {10, 40, 5});
  NumFormats = 2;
  std::vector<std::string> recs = {
      Encode({{0, "AAAA"}, {1, " ABC"}, {2, " 12"}, {3, "xyz"}, {4, "FOURTH"}, {5, "55"},
              {6, "66"}, {7, "77"}, {8, "88"}, {9, "99"}, {10, "TEN"}}),
      Encode({{10, "only ten"}}),     // none of format 0's fields
      Encode({{1, "   "}}),           // a field of blanks: data, shown blank
      Encode({{3, std::string("\0\0Q", 3)}}),   // NULs skipped like blanks
  };
  list.Build(recs, 4);
  EXPECT_EQ(Browse({}), 27);
  EXPECT_EQ(Headless::text(0, 4, 1, 5), "TEN  ");
  EXPECT_EQ(Headless::text(0, 5, 1, 40), "AA AB  12 xyz  FOU 55 66 77 88 99       ");
  EXPECT_EQ(Headless::text(0, 6, 1, 50), "--- NO DISPLAYABLE DATA FOR THIS BROWSE FORMAT ---");
  EXPECT_EQ(Headless::text(0, 7, 1, 78), std::string(78, ' '));
  EXPECT_EQ(Headless::text(0, 8, 1, 12), "          Q ");
  EXPECT_EQ(Headless::text(0, 9, 1, 10), "          ");

  // The second format, chosen with its digit: only field 10 at column 40.
  EXPECT_EQ(Browse({'2'}), 27);
  EXPECT_EQ(BFNum, 1);
  EXPECT_EQ(Headless::text(0, 4, 1, 6), "NEXT  ");
  EXPECT_EQ(Headless::text(0, 5, 41, 6), "TEN   ");
  EXPECT_EQ(Headless::text(0, 6, 41, 6), "only  ");
  EXPECT_EQ(Headless::text(0, 23, 54, 2), "12");
  EXPECT_EQ(Headless::attr(0, 23, 55), 0x4F);
  EXPECT_EQ(Headless::attr(0, 23, 54), 0x3E);
}

TEST_F(BrowseTest, FormatDigitsOutsideTheListDoNothing) {
  SetFormat(1, "  ONE", {0, 0, 3});
  SetFormat(2, "  TWO", {0, 0, 4});
  NumFormats = 3;
  BFNum = 1;
  list.Numbered(3);
  Browse({'4', '2', '0'});
  EXPECT_EQ(BFNum, 1);
  EXPECT_EQ(Headless::text(0, 4, 1, 4), "ONE ");
  EXPECT_EQ(Headless::text(0, 23, 54, 3), "123");
  Browse({'3'});
  EXPECT_EQ(BFNum, 2);
  EXPECT_EQ(Headless::text(0, 4, 1, 4), "TWO ");
  EXPECT_EQ(Headless::text(0, 5, 1, 5), "H000 ");
}

TEST_F(BrowseTest, PagingThroughTwentyHits) {
  list.Numbered(20);
  struct Case {
    std::vector<int> keys;
    long cur, first, last;
  };
  std::vector<int> down14(14, Ext(kDown));
  const std::vector<Case> cases = {
      {{}, 1, 1, 15},
      {down14, 15, 1, 15},
      {Cat(down14, {Ext(kDown)}), 16, 16, 20},
      {Cat(down14, {Ext(kDown), Ext(kPgUp)}), 1, 1, 15},
      {Cat(down14, {Ext(kDown), Ext(kUp)}), 15, 1, 15},
      {Cat(down14, {Ext(kDown), Ext(kDown), Ext(kDown), Ext(kPgUp)}), 16, 16, 20},
      {Cat(down14, {Ext(kDown), Ext(kDown), Ext(kDown), Ext(kPgUp), Ext(kPgUp)}), 1, 1, 15},
      {{Ext(kPgDn)}, 16, 16, 20},
      {{Ext(kPgDn), Ext(kPgDn)}, 20, 16, 20},           // the last page: the bar moves only
      {{Ext(kPgDn), Ext(kPgDn), Ext(kDown)}, 20, 16, 20},
      {{Ext(kUp), Ext(kPgUp)}, 1, 1, 15},                // nothing above hit 1
      {{Ext(kEnd)}, 20, 6, 20},
      {{Ext(kEnd), Ext(kHome)}, 1, 1, 15},
      {{Ext(kEnd), Ext(kUp), Ext(kPgUp), Ext(kPgUp)}, 1, 1, 5},   // the short first page
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    Browse(cases[i].keys);
    ExpectList(cases[i].cur, cases[i].first, cases[i].last);
  }
  // Scroll bar on column 79: the thumb and the arrows.
  Browse({Ext(kDown), Ext(kDown)});
  EXPECT_EQ(Headless::ch(0, 5, 79), 186);
  EXPECT_EQ(Headless::ch(0, 7, 79), 219);   // 6 + 13 * 3 / 20
  EXPECT_EQ(Headless::ch(0, 19, 79), 31);
  Browse({Ext(kEnd)});
  EXPECT_EQ(Headless::ch(0, 5, 79), 30);
  EXPECT_EQ(Headless::ch(0, 19, 79), 219);
}

TEST_F(BrowseTest, EndOfListsOfWholeAndPartBlocks) {
  list.Numbered(24000);
  Browse({Ext(kEnd)});
  ExpectList(24000, 23986, 24000);
  EXPECT_EQ(Headless::ch(0, 19, 79), 219);
  Browse({Ext(kEnd), Ext(kUp), Ext(kPgUp), Ext(kUp)});
  ExpectList(23985, 23971, 23985);

  list.Numbered(20000);
  Browse({Ext(kEnd), Ext(kHome), Ext(kEnd)});
  ExpectList(20000, 19986, 20000);
}

TEST_F(BrowseTest, GoToAHitNumberAcrossWindowMoves) {
  list.Numbered(50000);
  auto go = [](const char* n) {
    std::vector<int> k{'G'};
    for (const char* p = n; *p; ++p) k.push_back(*p);
    k.push_back(13);
    return k;
  };
  // Into the last block first, then to 30000, then back to 100.
  std::vector<int> keys{Ext(kEnd)};
  for (int k : go("30000")) keys.push_back(k);
  Browse(keys);
  ExpectList(30000, 30000, 30014);
  for (int k : go("100")) keys.push_back(k);
  Browse(keys);
  ExpectList(100, 100, 114);
  // Paging on from a jump keeps to the list: forward over a block edge and back.
  Browse(Cat(go("15990"), {Ext(kPgDn), Ext(kPgDn), Ext(kUp), Ext(kUp)}));
  ExpectList(16018, 16005, 16019);
  // A page that starts near the end of a window block is full whenever hits follow,
  // from a window at the list's start or after End, and after any number of blocks.
  struct Near {
    std::vector<int> before;
    long to;
  };
  const std::vector<Near> near = {
      {{}, 23987}, {{}, 23990}, {{}, 24000}, {{Ext(kEnd)}, 23990}, {{}, 31990},
      {{}, 15999}, {{Ext(kEnd)}, 7995}, {{}, 49990},   // the list's end: a short page
  };
  for (const Near& c : near) {
    const std::string to = std::to_string(c.to);
    SCOPED_TRACE("go to " + to);
    Browse(Cat(c.before, go(to.c_str())));
    ExpectList(c.to, c.to, std::min(c.to + 14, 50000L));
    // PgDn from the jump goes on with the page after it.
    Browse(Cat(Cat(c.before, go(to.c_str())), {Ext(kPgDn)}));
    if (c.to + 15 <= 50000) ExpectList(c.to + 15, c.to + 15, std::min(c.to + 29, 50000L));
  }
  // A number outside 1 to Hits is refused; zero stays on the current hit.
  Browse(Cat(go("0"), {Ext(kDown)}));
  ExpectList(2, 1, 15);
  // The prompt takes ten characters: the number's text keeps room for its terminator.
  Browse(Cat(go("0000000000"), {Ext(kDown)}));
  ExpectList(2, 1, 15);
}

TEST_F(BrowseTest, TagsFromKeys) {
  list.Numbered(20);
  Browse({Ext(kIns), Ext(kIns), Ext(kDel), Ext(kUp), Ext(kUp), Ext(kUp), Ext(kDel)});
  ASSERT_NE(RecTag, nullptr);
  EXPECT_EQ(RecTag[1], kUntagged);
  EXPECT_EQ(RecTag[2], kTagged);
  EXPECT_EQ(RecTag[3], kUntagged);
  EXPECT_EQ(Headless::ch(0, 6, 0), kTagged);
  EXPECT_EQ(Headless::attr(0, 6, 0), kMark);
  EXPECT_EQ(Headless::ch(0, 5, 0), kUntagged);
  ExpectList(2, 1, 15);
  // Tags stay from one browse to the next; Ctrl-Ins tags every hit.
  Browse({Ext(kCtrlIns), Ext(kPgDn)});
  for (long n = 1; n <= 20; ++n) EXPECT_EQ(RecTag[n], kTagged) << n;
  EXPECT_EQ(Headless::ch(0, 9, 0), kTagged);
  EXPECT_EQ(Headless::ch(0, 10, 0), kUntagged);   // the frame side below the page
}

TEST_F(BrowseTest, MouseTagsScrollsAndOpensOnADoubleClick) {
  Mouse = 1;
  list.Numbered(20);
  // The legend: PgDn's label pages, Esc's label leaves.
  screen.click(0, 23, 28).click(0, 23, 5);
  EXPECT_EQ(BrowseRecs(), 27);
  EXPECT_EQ(CurRec, 16);
  // The tag column toggles; a click on the down arrow of the bar acts as Down.
  screen.click(0, 7, 0).click(0, 19, 79);
  Browse({});
  EXPECT_EQ(RecTag[3], kTagged);
  EXPECT_EQ(Headless::ch(0, 7, 0), kTagged);
  EXPECT_EQ(CurRec, 2);

  // Clicks on two cells of a line only select it, as do two on one cell far apart in time.
  screen.click(0, 8, 10).click(0, 8, 11);
  Browse({});
  EXPECT_EQ(CurRec, 4);
  EXPECT_EQ(NumInMem, 0);
  screen.click(0, 8, 10).wait(2500).click(0, 8, 10);
  Browse({});
  EXPECT_EQ(NumInMem, 0);
  // Two on one cell within two seconds open the full view of that hit.
  screen.click(0, 9, 10).click(0, 9, 10).key(27);
  Browse({});
  EXPECT_EQ(CurRec, 5);
  EXPECT_EQ(NumInMem, 4);
}

TEST_F(BrowseTest, HeldButtonOnTheDownArrowRepeatsFaster) {
  Mouse = 1;
  list.Numbered(20);
  screen.press(0, 19, 79);
  for (int i = 0; i < 12; ++i) screen.wait(0);
  screen.release(0, 19, 79).key(27);
  const int64_t start = screen.now_ms();
  BrowseRecs();
  const long moves = CurRec - 1;
  const int64_t spent = screen.now_ms() - start;
  // Each held pass moves down once and pauses 100, 90, ... down to 10 ms, then 10 ms;
  // the browser's own set-up pause is 200 ms.
  ASSERT_GE(moves, 11);
  int64_t want = 200;
  for (long k = 0; k < moves; ++k) want += std::max(100 - 10 * k, 10L);
  EXPECT_EQ(spent, want);
}

}  // namespace
