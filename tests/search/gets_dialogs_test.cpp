// The chain that enters a search set: the logic pop-up (not for the first set), the
// index pick list with its typed search, paging, scroll bar and mouse, and the
// distance pop-up, on the headless screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gets_env.h"
#include "platform/headless.h"
#include "search/kxl_gets.h"
#include "search/kxlocate.h"

namespace {

using plat::Headless;

// An index table of made-up names (no level files behind them: the tests leave the
// list with Esc before a term dialog would read them).
std::vector<IndexData> table;

void MadeUpIndexes(const std::vector<std::string>& names) {
  getstest::Close();
  table.assign(names.size(), IndexData{});
  for (size_t i = 0; i < names.size(); ++i) {
    std::snprintf(table[i].Name, sizeof table[i].Name, "%-12s", names[i].c_str());
    table[i].Type = '3';
    table[i].DataFieldNum = static_cast<int16_t>(i);
  }
  Index = table.data();
  NumIndexes = static_cast<int>(table.size());
  std::memset(Blank, ' ', 81);
  Blank[81] = '\0';
  Mouse = 0;
  MouseDelay = 100;
  MouseDelayDec = 4;
  kxl_gets::ResetForTest();
}

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> v;
  char name[16];
  for (int i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "IDX%02d", i);
    v.push_back(name);
  }
  return v;
}

// The index list's highlighted name and its row (-1 when none).
int IndexBarRow(const getstest::Screen& s) {
  for (int r = 7; r <= 19; ++r)
    if (s.attr(r, 19) == Color12) return r;
  return -1;
}
std::string IndexBar(const getstest::Screen& s) {
  int r = IndexBarRow(s);
  return r < 0 ? "" : getstest::Trim(s.text(r, 19, 12));
}

// The list is left with Esc, which clears it; the tests read the screen it showed
// before that Esc.
using getstest::Recorder;

class IndexList : public ::testing::Test {
 protected:
  void TearDown() override { getstest::Close(); }
};

TEST_F(IndexList, FirstSetHasNoLogicPopupAndEscEndsTheChain) {
  MadeUpIndexes({"AUTHOR", "SUBJECT", "TITLE"});
  Headless h(false);
  h.key(27);
  EXPECT_EQ(GetSearchSet(0, -1, "", -1), -1);
  EXPECT_EQ(h.steps_left(), 0u);
  EXPECT_EQ(Headless::text(0, 3, 1, 14), std::string(14, ' ')) << "no logic title";
  EXPECT_TRUE(Headless::cursor_hidden());
  // Esc clears the list's frame and title.
  EXPECT_EQ(Headless::text(0, 4, 17, 16), std::string(16, ' '));
  EXPECT_EQ(Headless::attr(0, 10, 20), Color9);
}

TEST_F(IndexList, EscInTheListAsksForTheOperatorAgainWithTheSamePreselection) {
  MadeUpIndexes({"AUTHOR", "SUBJECT", "TITLE"});
  // Or (Down, Enter), the index list, Esc: the pop-up is back with Or under the bar;
  // Enter takes it again, then Esc twice ends the chain.
  {
    getstest::Recorder r(false);
    r.ext(80).key(13).key(27).key(13).key(27).key(27);
    EXPECT_EQ(GetSearchSet(1, -1, "", -1), -1);
    EXPECT_EQ(r.steps_left(), 0u);
    getstest::Screen again = r.before(3);   // the pop-up shown again
    EXPECT_EQ(again.text(3, 1, 14), " SELECT LOGIC ");
    int bar = -1;
    for (int row = 4; row <= 9; ++row)
      if (again.attr(row, 4) == Color12) bar = row;
    ASSERT_GE(bar, 4);
    EXPECT_EQ(again.text(bar, 2, 2), "Or");
  }
  // The last operator chosen is the next pop-up's preselection.
  Headless h2(false);
  h2.key(13);
  EXPECT_EQ(GetLogic(-1), 2);
  EXPECT_EQ(Headless::text(0, 3, 1, 15), std::string(15, ' ')) << "title cleared";
  EXPECT_EQ(Headless::attr(0, 3, 1), Color7);
}

TEST(LogicPopup, OperatorsAndPreselection) {
  MadeUpIndexes({"AUTHOR"});
  struct Case {
    int opnum;
    std::vector<int> keys;   // > 255: extended scan code + 256
    int result;
  } cases[] = {
      {-1, {13}, 1},              // last_op starts at And
      {3, {13}, 3},               // an edited set's own operator
      {1, {256 + 80, 13}, 2},     // Down to Or
      {-1, {'n'}, 3},             // hot letter
      {2, {27}, -1},
  };
  for (const Case& c : cases) {
    Headless h(false);
    for (int k : c.keys) k > 255 ? (void)h.ext(k - 256) : (void)h.key(k);
    EXPECT_EQ(GetLogic(c.opnum), c.result) << c.opnum;
    EXPECT_EQ(h.steps_left(), 0u);
  }
}

TEST(DistancePopup, PreselectsTheDistanceGivenAndRemembersTheLast) {
  MadeUpIndexes({"AUTHOR"});
  {
    Headless h(false);
    h.key(13);
    EXPECT_EQ(GetAdjDist(1), 1);
  }
  {
    Headless h(false);
    h.key(13);
    EXPECT_EQ(GetAdjDist(4), 4) << "an edited pair of distance 4";
    EXPECT_EQ(Headless::text(0, 9, 1, 15), std::string(15, ' '));
  }
  {
    Headless h(false);
    h.ext(80).ext(80).key(13);
    EXPECT_EQ(GetAdjDist(-1), 6) << "from the last distance, 4, two down";
  }
  {
    Headless h(false);
    h.key('9');
    EXPECT_EQ(GetAdjDist(1), 9);
  }
  {
    Headless h(false);
    h.key(27);
    EXPECT_EQ(GetAdjDist(1), -1);
  }
}

// Typed text: each row is the keys typed and the index highlighted afterwards.
struct TypedCase {
  const char* keys;
  int backspaces;
  const char* highlighted;
};

TEST_F(IndexList, TypedTextHighlightsTheFirstMatchInAnyCase) {
  const TypedCase cases[] = {
      {"t", 0, "TITLE"}, {"tx", 0, "TITLE"}, {"tx", 2, "AUTHOR"}, {"Su", 0, "SUBJECT"},
      {"q", 0, "AUTHOR"},
  };
  for (const TypedCase& c : cases) {
    MadeUpIndexes({"AUTHOR", "SUBJECT", "TITLE"});
    Recorder h(false);
    h.keys(c.keys);
    for (int i = 0; i < c.backspaces; ++i) h.key(8);
    h.key(27);
    EXPECT_EQ(GetIndex(0, -1, "", 0), -1);
    getstest::Screen last = h.before(1);
    EXPECT_EQ(IndexBar(last), c.highlighted) << c.keys << " " << c.backspaces;
  }
}

TEST_F(IndexList, TypedTextStopsAtTwelveCharacters) {
  MadeUpIndexes({"ABCDEFGHIJKL", "ABCDEFGHIJKLM"});
  Recorder h(false);
  h.keys("abcdefghijklm").key(27);
  GetIndex(0, -1, "", 0);
  EXPECT_EQ(h.before(1).text(5, 19, 13), "ABCDEFGHIJKL ");
}

TEST_F(IndexList, PositioningRuleOnALongList) {
  struct Case {
    const char* typed;
    int top_row_index;   // index shown on row 7
    int bar_row;
  } cases[] = {
      {"idx25", 17, 15},   // the last page, 25 on its ninth row
      {"idx03", 3, 7},     // on the top row
      {"idx16", 16, 7},    // 16 is the last index that still starts a full page
      {"idx17", 17, 7},
  };
  for (const Case& c : cases) {
    MadeUpIndexes(Numbered(30));
    Recorder h(false);
    h.keys(c.typed).key(27);
    GetIndex(0, -1, "", 0);
    getstest::Screen last = h.before(1);
    char want[8];
    std::snprintf(want, sizeof want, "IDX%02d", c.top_row_index);
    EXPECT_EQ(getstest::Trim(last.text(7, 19, 12)), want) << c.typed;
    EXPECT_EQ(IndexBarRow(last), c.bar_row) << c.typed;
  }
}

TEST_F(IndexList, MovingKeysPageAndStopAtTheEnds) {
  struct Case {
    std::vector<int> scans;
    const char* bar;
    int row;
  } cases[] = {
      {{80}, "IDX01", 8},
      {{72}, "IDX00", 7},                  // Up stops at the first index
      {{81}, "IDX12", 19},                 // PgDn: to the bottom row first
      {{81, 81}, "IDX24", 19},             // then twelve lines
      {{81, 81, 81}, "IDX29", 19},         // stopping at the last index
      {{79}, "IDX29", 19},
      {{79, 73}, "IDX17", 7},              // PgUp: to the top row first
      {{79, 73, 141}, "IDX05", 7},         // Ctrl-Up: then twelve lines
      {{79, 71}, "IDX00", 7},
      {{145, 145}, "IDX24", 19},           // Ctrl-Down as PgDn
  };
  for (const Case& c : cases) {
    MadeUpIndexes(Numbered(30));
    Recorder h(false);
    for (int s : c.scans) h.ext(s);
    h.key(27);
    GetIndex(0, -1, "", 0);
    getstest::Screen last = h.before(1);
    EXPECT_EQ(IndexBar(last), c.bar) << c.scans.size() << " keys, first " << c.scans[0];
    EXPECT_EQ(IndexBarRow(last), c.row) << c.scans.size() << " keys, first " << c.scans[0];
  }
}

TEST_F(IndexList, ScrollBarFollowsTheHighlight) {
  MadeUpIndexes(Numbered(30));
  Recorder h(false);
  h.ext(81).ext(79).key(27);
  GetIndex(0, -1, "", 0);
  // PgDn: IDX12 on row 19, indexes below the page and none above.
  getstest::Screen s = h.before(2);
  EXPECT_EQ(s.ch(7, 32), 0xBA);
  EXPECT_EQ(s.ch(19, 32), 0x1F);
  EXPECT_EQ(s.attr(19, 32), Color8);
  int thumb = 7 + 1 + 12 * 11 / 30;
  EXPECT_EQ(s.ch(thumb, 32), 0xDB);
  for (int r = 8; r <= 18; ++r) {
    if (r == thumb) continue;
    EXPECT_EQ(s.ch(r, 32), 0xBA) << r;
  }
  // End: the thumb on the bottom cell, the arrow above, the old thumb gone.
  s = h.before(1);
  EXPECT_EQ(s.ch(19, 32), 0xDB);
  EXPECT_EQ(s.ch(7, 32), 0x1E);
  EXPECT_EQ(s.attr(7, 32), Color8);
  EXPECT_EQ(s.ch(thumb, 32), 0xBA);
}

TEST_F(IndexList, ShortListHasNoScrollBarAndEndIsOnItsLastRow) {
  MadeUpIndexes(Numbered(5));
  Recorder h(false);
  h.ext(79).key(27);
  GetIndex(0, -1, "", 0);
  getstest::Screen last = h.before(1);
  EXPECT_EQ(IndexBar(last), "IDX04");
  EXPECT_EQ(IndexBarRow(last), 11);
  for (int r = 7; r <= 19; ++r) EXPECT_EQ(last.ch(r, 32), 0xBA) << r;
}

TEST_F(IndexList, EditingOpensOnTheSetsIndex) {
  MadeUpIndexes(Numbered(30));
  Recorder h(false);
  h.key(27);
  GetIndex(3, 5, "WORD", 1);
  getstest::Screen last = h.before(1);
  EXPECT_EQ(IndexBar(last), "IDX05");
  EXPECT_EQ(IndexBarRow(last), 7);
}

// Only Enter makes a choice that the next opening shows: a bar moved and left with
// Esc, or the edited set's own index, is not kept. The term dialog behind Enter has
// no terms here and is left with Esc.
TEST_F(IndexList, ReopensOnTheIndexAcceptedLast) {
  MadeUpIndexes(Numbered(5));
  constexpr int kUp = 256 + 72, kDown = 256 + 80;
  struct Opening {
    const char* what;
    int input_indexnum;
    std::vector<int> keys;   // extended keys as scan + 256
    const char* opens_on;
  } openings[] = {
      {"first opening", -1, {kDown, kDown, 13, 27, 27}, "IDX00"},
      {"the index accepted", -1, {kDown, 27}, "IDX02"},
      {"a moved bar left with Esc is forgotten", -1, {27}, "IDX02"},
      {"editing opens on the set's index", 4, {kUp, 27}, "IDX04"},
      {"an edit left with Esc is forgotten", -1, {27}, "IDX02"},
  };
  for (const Opening& o : openings) {
    Recorder h(false);
    for (int k : o.keys) k > 255 ? (void)h.ext(k - 256) : (void)h.key(k);
    EXPECT_EQ(GetIndex(0, o.input_indexnum, "", 0), -1) << o.what;
    EXPECT_EQ(h.steps_left(), 0u) << o.what;
    EXPECT_EQ(IndexBar(h.before(o.keys.size())), o.opens_on) << o.what;
  }
}

TEST_F(IndexList, MouseClicksMoveTheHighlightAndASecondPressIsEnter) {
  getstest::Open(getstest::SmallDb(), true);
  Recorder h(true);
  // Row 9 is the third index (NOTES); a second press on the same cell opens its
  // term dialog, whose Esc (the right button) comes back to the list; Esc ends it.
  h.click(0, 9, 20).click(0, 9, 20).click(1, 12, 50).click(1, 12, 20);
  EXPECT_EQ(GetIndex(0, -1, "", 0), -1);
  EXPECT_EQ(h.steps_left(), 0u);
  EXPECT_EQ(CurNdx, 2);
  getstest::Screen in_terms = h.before(4);   // before the first right click
  EXPECT_EQ(in_terms.text(6, 35, 16), "\x11 SEARCH TERMS \x10");
  EXPECT_EQ(in_terms.text(5, 19, 12), "NOTES       ");
  EXPECT_EQ(in_terms.attr(5, 19), Color12);
  getstest::Screen back = h.before(2);       // the list again
  EXPECT_EQ(IndexBar(back), "NOTES");
  EXPECT_EQ(back.text(3, 19, 13), "SELECT INDEX ");
}

TEST_F(IndexList, MouseZonesGiveTheLegendsKeys) {
  MadeUpIndexes(Numbered(30));
  Mouse = 1;
  Recorder h(true);
  // End (columns 25-32 of row 24), then Up (17-24 of row 22), then Esc (0-15 of row 23).
  h.click(0, 24, 28).click(0, 22, 20).click(0, 23, 3);
  EXPECT_EQ(GetIndex(0, -1, "", 0), -1);
  EXPECT_EQ(h.steps_left(), 1u) << "Esc acts on the press; its release is left";
  getstest::Screen last = h.before(2);
  EXPECT_EQ(IndexBar(last), "IDX28");
}

TEST_F(IndexList, HeldButtonRepeatsWithAShrinkingPause) {
  MadeUpIndexes(Numbered(30));
  Mouse = 1;
  Recorder h(true);
  // The Down zone held: each repeat waits first, 100 ms, then 4 ms less each time.
  h.press(0, 22, 28);
  for (int i = 0; i < 4; ++i) h.wait(0);
  h.release(0, 22, 28).click(0, 23, 3);
  int64_t start = h.now_ms();
  EXPECT_EQ(GetIndex(0, -1, "", 0), -1);
  int64_t took = h.now_ms() - start;
  getstest::Screen last = h.before(2);
  std::string bar = IndexBar(last);
  ASSERT_EQ(bar.size(), 5u);
  int downs = std::stoi(bar.substr(3));
  EXPECT_EQ(downs, 5) << "one Down for the press and one for each poll it stays held";
  // The pauses of the held Down sum to 100 + 96 + 92 ... for `downs` repeats.
  int64_t want = 0;
  for (int i = 0, d = 100; i < downs; ++i, d -= 4) want += d;
  EXPECT_GE(took, want);
}

}  // namespace
