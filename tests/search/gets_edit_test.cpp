// The query editor: moving the highlight, deleting, inserting above the highlighted
// set, re-entering a set (and cancelling that), the full-table message, and the mouse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gets_env.h"
#include "search/kxl_gets.h"
#include "search/kxlocate.h"

namespace {

using getstest::Recorder;
using getstest::Trim;

constexpr int kTitle = 0, kNotes = 2;
constexpr int kEnter = 13, kEsc = 27, kTab = 9;
constexpr int kUp = 256 + 72, kDown = 256 + 80, kIns = 256 + 82, kDel = 256 + 83;

void Play(Recorder& h, const std::vector<int>& keys) {
  for (int k : keys) k > 255 ? (void)h.ext(k - 256) : (void)h.key(k);
}

class Editor : public ::testing::Test {
 protected:
  void SetUp() override { Query({{kTitle, "SALT"}, {kTitle, "MARSH"}, {kNotes, "HERON"}}); }
  void TearDown() override { getstest::Close(); }

  // The query: one single-term set per (index, word); every set after the first joined with AND.
  void Query(const std::vector<std::pair<int, std::string>>& sets, bool mouse = false) {
    getstest::Open(getstest::SmallDb(), mouse);
    NumSets = 0;
    for (const auto& s : sets) {
      SearchSet[NumSets] = getstest::SingleSet(getstest::SmallDb(), s.first, s.second, NumSets ? 1 : 0);
      ++NumSets;
    }
  }
  std::vector<std::string> Terms() const {
    std::vector<std::string> t;
    for (int i = 0; i < NumSets; ++i) t.push_back(Trim(SearchSet[i].Term1));
    return t;
  }
  // The set drawn highlighted on a screen, -1 for none.
  static int Highlighted(const getstest::Screen& s) {
    for (int r = 5; r <= 18; ++r)
      if (s.attr(r, 8) == Color12) return r - 5;
    return -1;
  }
};

TEST_F(Editor, UpAndDownStopAtTheEnds) {
  struct Case {
    std::vector<int> keys;
    int highlighted;
  } cases[] = {{{}, 0}, {{kUp}, 0}, {{kDown}, 1}, {{kDown, kDown, kDown}, 2}, {{kDown, kDown, kUp}, 1}};
  for (const Case& c : cases) {
    SetUp();
    Recorder h;
    Play(h, c.keys);
    h.key(kEsc);
    EditQuery();
    EXPECT_EQ(Highlighted(h.before(1)), c.highlighted) << c.keys.size();
    EXPECT_EQ(NumSets, 3);
  }
}

TEST_F(Editor, DrawsTheLegendAndTheTable) {
  Recorder h;
  h.key(kEsc);
  EditQuery();
  getstest::Screen s = h.before(1);
  EXPECT_EQ(s.text(21, 0, 59), "<F1>    Help    \xb3   SCROLL KEYS  \xb3      SEARCH SET EDITING ");
  EXPECT_EQ(s.text(22, 35, 27), "<ENTER>  Edit hilighted Set");
  EXPECT_EQ(s.attr(21, 0), Color11);   // the marked letters
  EXPECT_EQ(s.attr(21, 5), Color10);
  EXPECT_EQ(s.text(5, 23, 4), "SALT");
  EXPECT_EQ(s.text(6, 2, 3), "AND");
  // Esc clears the query area.
  EXPECT_EQ(Recorder::now().text(5, 23, 4), "    ");
  EXPECT_EQ(Recorder::now().attr(5, 23), Color9);
}

TEST_F(Editor, DeletingTheOnlySetEndsTheEditorAtOnce) {
  Query({{kTitle, "SALT"}});
  Recorder h;
  h.ext(83);
  EditQuery();
  EXPECT_EQ(h.steps_left(), 0u);
  EXPECT_EQ(NumSets, 0);
}

TEST_F(Editor, DeletingTheLastSetHighlightsTheOneAbove) {
  Recorder h;
  Play(h, {kDown, kDown, kDel, kEsc});
  EditQuery();
  EXPECT_EQ(Terms(), (std::vector<std::string>{"SALT", "MARSH"}));
  EXPECT_EQ(Highlighted(h.before(1)), 1);
}

TEST_F(Editor, DeletingTheFirstSetTakesTheOperatorOfTheNewFirst) {
  Recorder h;
  Play(h, {kDel, kEsc});
  EditQuery();
  EXPECT_EQ(Terms(), (std::vector<std::string>{"MARSH", "HERON"}));
  EXPECT_EQ(SearchSet[0].Logic, 0);
  EXPECT_EQ(SearchSet[1].Logic, 1);
  EXPECT_EQ(h.before(1).text(5, 2, 3), "   ");
  EXPECT_EQ(Highlighted(h.before(1)), 0);
}

TEST_F(Editor, InsertingAboveTheFirstSet) {
  Recorder h;
  // Ins: the logic pop-up (And), the index list (TITLE), the term COAST.
  Play(h, {kIns, kEnter, kEnter, 'c', 'o', kEnter, kEsc});
  EditQuery();
  EXPECT_EQ(h.steps_left(), 0u);
  EXPECT_EQ(Terms(), (std::vector<std::string>{"COAST", "SALT", "MARSH", "HERON"}));
  EXPECT_EQ(SearchSet[0].Logic, 0) << "the new first set loses its operator";
  // The former first set keeps no operator and a code below 10: it is not joined.
  EXPECT_EQ(SearchSet[1].Logic, 0);
  EXPECT_EQ(SearchSet[1].SearchType, 0);
  getstest::Screen s = h.before(1);
  EXPECT_EQ(s.text(5, 2, 3), "   ");
  EXPECT_EQ(s.text(5, 23, 5), "COAST");
  EXPECT_EQ(Highlighted(s), 0) << "the new set is the highlighted one";
}

TEST_F(Editor, InsertingInTheMiddleAndCancellingAnInsertion) {
  Recorder h;
  // Down, Ins with OR and GULL; then Ins again, cancelled in the logic pop-up.
  Play(h, {kDown, kIns, kDown, kEnter, kDown, kDown, kEnter, 'g', kEnter, kIns, kEsc, kEsc});
  EditQuery();
  EXPECT_EQ(h.steps_left(), 0u);
  EXPECT_EQ(Terms(), (std::vector<std::string>{"SALT", "GULL", "MARSH", "HERON"}));
  EXPECT_EQ(SearchSet[1].Logic, 2);
  EXPECT_EQ(SearchSet[1].IndexNum, kNotes);
  EXPECT_EQ(Highlighted(h.before(1)), 1);
}

TEST_F(Editor, InsWithFourteenSetsShowsTheMessageAndChangesNothing) {
  std::vector<std::pair<int, std::string>> full(14, {kTitle, "SALT"});
  Query(full);
  Recorder h;
  Play(h, {kIns, ' ', kEsc});
  EditQuery();
  EXPECT_EQ(h.steps_left(), 0u);
  EXPECT_EQ(NumSets, 14);
  EXPECT_GE(h.bells(), 1);
  EXPECT_EQ(h.before(2).text(0, 28, 22), " TOO MANY SEARCH SETS ");
}

TEST_F(Editor, ReenteringASetChangesItInPlace) {
  Recorder h;
  // Set 1 (MARSH, AND): Or from the pop-up, the index list on TITLE, the term
  // dialog on MARSH; Down takes OF.
  Play(h, {kDown, kEnter, kDown, kEnter, kEnter, kDown, kEnter, kEsc});
  EditQuery();
  EXPECT_EQ(h.steps_left(), 0u);
  EXPECT_EQ(Terms(), (std::vector<std::string>{"SALT", "OF", "HERON"}));
  EXPECT_EQ(SearchSet[1].Logic, 2);
  EXPECT_EQ(SearchSet[1].SearchType, 2);
}

TEST_F(Editor, EnterOnASetOfAnUnknownIndexOpensTheListOnTheLastIndex) {
  std::memcpy(SearchSet[1].IndexName, "GONE        ", 13);
  Recorder h;
  // Down, Enter, the logic pop-up (Enter), the index list; Esc, Esc, then Esc for the editor.
  Play(h, {kDown, kEnter, kEnter, kEsc, kEsc, kEsc});
  EditQuery();
  EXPECT_EQ(h.steps_left(), 0u);
  getstest::Screen list = h.before(3);
  int row = -1;
  for (int r = 7; r <= 19; ++r)
    if (list.attr(r, 19) == Color12) row = r;
  ASSERT_GE(row, 7);
  EXPECT_EQ(list.text(row, 19, 12), "NOTES       ");
  EXPECT_STREQ(SearchSet[1].IndexName, "GONE        ") << "the cancelled entry changed nothing";
}

TEST_F(Editor, ACancelledReentryLeavesTheSetAsItWas) {
  SearchSetData before = SearchSet[0];
  Recorder h;
  // Set 0: the index list (no logic pop-up), the term dialog on SALT; TAB writes SALT
  // as the first term of a range, then Esc, Esc, Esc back out of every dialog.
  Play(h, {kEnter, kEnter, kUp, kTab, 't', kEsc, kEsc, kEsc, kEsc});
  EditQuery();
  EXPECT_EQ(h.steps_left(), 0u);
  EXPECT_EQ(std::memcmp(&SearchSet[0], &before, sizeof before), 0);
  EXPECT_EQ(NumSets, 3);
}

TEST_F(Editor, MouseSelectsDeletesAndLeaves) {
  Query({{kTitle, "SALT"}, {kTitle, "MARSH"}, {kNotes, "HERON"}}, true);
  Recorder h(true);
  // A press on set 2, the Del zone, the Esc zone.
  h.click(0, 7, 30).click(0, 24, 36).click(0, 23, 4);
  EditQuery();
  EXPECT_EQ(Terms(), (std::vector<std::string>{"SALT", "MARSH"}));
}

TEST_F(Editor, HeldDelZoneDeletesOneSetPerPress) {
  Query({{kTitle, "SALT"}, {kTitle, "MARSH"}, {kNotes, "HERON"}}, true);
  Recorder h(true);
  h.press(0, 24, 36).wait(0).wait(0).wait(0).release(0, 24, 36).click(0, 23, 4);
  EditQuery();
  EXPECT_EQ(Terms(), (std::vector<std::string>{"MARSH", "HERON"}));
}

TEST_F(Editor, SecondPressOnASetReentersIt) {
  Query({{kTitle, "SALT"}, {kTitle, "MARSH"}}, true);
  Recorder h(true);
  // Two presses on set 0 open its index list; the right button backs out of it and
  // then out of the editor.
  h.click(0, 5, 30).click(0, 5, 30).click(1, 10, 20).click(1, 10, 20);
  EditQuery();
  EXPECT_EQ(h.steps_left(), 0u);
  EXPECT_EQ(h.before(4).text(3, 19, 13), "SELECT INDEX ");
  EXPECT_EQ(h.before(4).text(7, 19, 12), "TITLE       ");
  EXPECT_EQ(h.before(4).attr(7, 19), Color12);
  EXPECT_EQ(NumSets, 2);
}

}  // namespace
