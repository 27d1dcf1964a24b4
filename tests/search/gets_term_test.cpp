// The term dialog over databases built by the kit: the five kinds of set and what
// each writes into the search set, typed lookup on character and numeric indexes,
// the two-block window as it slides, End, the scroll bar and the mouse.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "build/common/terms.h"
#include "gets_env.h"
#include "test_support.h"
#include "search/kxl_gets.h"
#include "search/kxlocate.h"

namespace {

using getstest::BarRow;
using getstest::BarTerm;
using getstest::Recorder;
using getstest::Trim;

constexpr int kTitle = 0, kYear = 1, kNotes = 2;

// The postings of the terms from a through b, counted from the fixture's own list.
int32_t Between(kxfix::TestDb& db, int index, const std::string& a, const std::string& b) {
  int32_t n = 0;
  bool in = false;
  for (const kxfix::TermRange& t : db.Terms(index)) {
    if (t.term == a) in = true;
    if (in) n += t.count;
    if (t.term == b) break;
  }
  return n;
}

// A script step: characters as they are, extended keys as scan + 256.
void Play(Recorder& h, const std::vector<int>& keys) {
  for (int k : keys) k > 255 ? (void)h.ext(k - 256) : (void)h.key(k);
}
std::vector<int> Typed(const std::string& s) { return std::vector<int>(s.begin(), s.end()); }
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
constexpr int kEnter = 13, kEsc = 27, kTab = 9, kBack = 8;
constexpr int kUp = 256 + 72, kDown = 256 + 80, kPgDn = 256 + 81, kEnd = 256 + 79, kHome = 256 + 71;
constexpr int kAltEnter = 256 + 28, kAltLess = 256 + 51, kAltMore = 256 + 52;

class TermDialog : public ::testing::Test {
 protected:
  void TearDown() override { getstest::Close(); }
  const SearchSetData& set = SearchSet[0];
};

TEST_F(TermDialog, SingleTermFromTypedText) {
  kxfix::TestDb& db = getstest::SmallDb();
  getstest::Open(db);
  Recorder h;
  Play(h, Typed("sal") + std::vector<int>{kEnter});
  EXPECT_EQ(GetTerm(0, kTitle, "", 0), 0);
  EXPECT_EQ(h.steps_left(), 0u);
  kxfix::TermRange salt = db.Find(kTitle, "SALT");
  EXPECT_STREQ(set.IndexName, "TITLE       ");
  EXPECT_EQ(set.IndexNum, kTitle);
  EXPECT_EQ(set.DataFieldNum, 0);
  EXPECT_EQ(set.IndexType, '3');
  EXPECT_EQ(std::string(set.Term1), "SALT" + std::string(19, ' '));
  EXPECT_STREQ(set.Term2, "");
  EXPECT_EQ(set.Count, salt.count);
  EXPECT_EQ(set.Count, 2);
  EXPECT_EQ(set.MainAddr, salt.lv1_addr);
  EXPECT_EQ(set.Address2, 0);
  EXPECT_EQ(set.Count2, 0);
  EXPECT_EQ(set.SearchType, 0);
  EXPECT_EQ(set.Logic, 0);
  EXPECT_EQ(set.AdjDist, 0);
  EXPECT_TRUE(plat::Headless::cursor_hidden());
  // While typing, the typed text stood in the field and the bar on the first match.
  getstest::Screen s = h.before(1);
  EXPECT_EQ(s.text(5, 36, 4), "sal ");
  EXPECT_EQ(s.attr(5, 36), Color12);
  EXPECT_EQ(s.text(7, 36, 42), "BIRDS" + std::string(36, ' ') + "2");
}

struct KindCase {
  const char* what;
  int index;
  std::vector<int> keys;
  int logic;
  const char* term1;
  const char* term2;
  const char* counted_from;   // the postings counted from this term ...
  const char* counted_to;     // ... through this one
  const char* main_of;        // MainAddr: the first posting of this term
  const char* addr2_of;       // Address2: the first posting of this term, "" for 0
  const char* count2_of;      // Count2: the postings of this term, "" for 0
  int adj;
  int search_type;
};

std::ostream& operator<<(std::ostream& o, const KindCase& c) { return o << c.what; }

class Kinds : public TermDialog, public ::testing::WithParamInterface<KindCase> {};

TEST_P(Kinds, WriteTheSetAsTheTableSays) {
  const KindCase& c = GetParam();
  kxfix::TestDb& db = getstest::SmallDb();
  getstest::Open(db);
  Recorder h;
  Play(h, c.keys);
  ASSERT_EQ(GetTerm(0, c.index, "", c.logic), c.logic);
  EXPECT_EQ(h.steps_left(), 0u);
  EXPECT_EQ(Trim(set.Term1), c.term1);
  EXPECT_EQ(Trim(set.Term2), c.term2);
  EXPECT_EQ(set.Count, Between(db, c.index, c.counted_from, c.counted_to));
  EXPECT_EQ(set.MainAddr, db.Find(c.index, c.main_of).lv1_addr);
  EXPECT_EQ(set.Address2, *c.addr2_of ? db.Find(c.index, c.addr2_of).lv1_addr : 0);
  EXPECT_EQ(set.Count2, *c.count2_of ? db.Find(c.index, c.count2_of).count : 0);
  EXPECT_EQ(set.AdjDist, c.adj);
  EXPECT_EQ(set.SearchType, c.search_type);
  EXPECT_EQ(set.Logic, c.logic);
}

INSTANTIATE_TEST_SUITE_P(
    AllFive, Kinds,
    ::testing::Values(
        KindCase{"range upwards", kTitle, Typed("birds") + std::vector<int>{kTab} + Typed("marsh") + std::vector<int>{kEnter},
                 1, "BIRDS", "MARSH", "BIRDS", "MARSH", "BIRDS", "MARSH", "", 0, 11},
        KindCase{"range downwards", kTitle, Typed("marsh") + std::vector<int>{kTab} + Typed("birds") + std::vector<int>{kEnter},
                 2, "BIRDS", "MARSH", "BIRDS", "MARSH", "BIRDS", "MARSH", "", 0, 12},
        KindCase{"range of one term", kTitle, Typed("coast") + std::vector<int>{kTab, kEnter},
                 1, "COAST", "COAST", "COAST", "COAST", "COAST", "COAST", "", 0, 11},
        KindCase{"less or equal", kTitle, std::vector<int>{kAltLess} + Typed("flats") + std::vector<int>{kEnter},
                 3, "BIRDS", "FLATS", "BIRDS", "FLATS", "BIRDS", "", "", 0, 13},
        KindCase{"greater or equal", kTitle, std::vector<int>{kAltMore} + Typed("plants") + std::vector<int>{kEnter},
                 1, "PLANTS", "THE", "PLANTS", "THE", "PLANTS", "", "", 0, 11},
        KindCase{"second sign replaces the first", kTitle,
                 std::vector<int>{kAltLess, kAltMore} + Typed("salt") + std::vector<int>{kEnter},
                 1, "SALT", "THE", "SALT", "THE", "SALT", "", "", 0, 11},
        KindCase{"sign taken back with Backspace", kTitle,
                 std::vector<int>{kAltLess, kBack} + Typed("salt") + std::vector<int>{kEnter},
                 2, "SALT", "", "SALT", "SALT", "SALT", "", "", 0, 2},
        KindCase{"TAB is ignored after a sign", kTitle,
                 std::vector<int>{kAltMore} + Typed("the") + std::vector<int>{kTab, kEnter},
                 1, "THE", "THE", "THE", "THE", "THE", "", "", 0, 11},
        KindCase{"adjacency pair", kTitle,
                 Typed("salt") + std::vector<int>{kAltEnter} + Typed("marsh") + std::vector<int>{kEnter, kDown, kDown, kEnter},
                 1, "SALT", "MARSH", "SALT", "SALT", "SALT", "MARSH", "MARSH", 3, 1},
        KindCase{"pair from Shift-TAB", kNotes,
                 Typed("heron") + std::vector<int>{256 + 15} + Typed("egret") + std::vector<int>{kEnter, kEnter},
                 3, "HERON", "EGRET", "HERON", "HERON", "HERON", "EGRET", "EGRET", 1, 3},
        KindCase{"numeric range", kYear, Typed("7") + std::vector<int>{kTab} + Typed("1990") + std::vector<int>{kEnter},
                 1, "7", "1990", "7", "1990", "7", "1990", "", 0, 11},
        KindCase{"numeric lookup takes the first value not below", kYear, Typed("13") + std::vector<int>{kEnter},
                 0, "1990", "", "1990", "1990", "1990", "", "", 0, 0}));

TEST_F(TermDialog, EscInTheDistancePopupStaysInThePairAndEscAgainGoesBack) {
  kxfix::TestDb& db = getstest::SmallDb();
  getstest::Open(db);
  Recorder h;
  // salt, Alt-Enter, marsh, Enter, Esc (distance), Esc (phase 2), Enter: a single term.
  Play(h, Typed("salt") + std::vector<int>{kAltEnter} + Typed("marsh") + std::vector<int>{kEnter, kEsc, kEsc, kEnter});
  ASSERT_EQ(GetTerm(0, kTitle, "", 2), 2);
  EXPECT_EQ(h.steps_left(), 0u);
  getstest::Screen pair = h.before(2);   // after the distance pop-up's Esc
  EXPECT_EQ(pair.text(5, 36, 4), "SALT");
  EXPECT_EQ(pair.text(5, 55, 4), " ADJ");   // its last blank is the second field's first cell
  EXPECT_EQ(pair.attr(5, 55), Color7);
  EXPECT_EQ(pair.attr(5, 59), Color12);
  EXPECT_EQ(pair.text(9, 1, 15), std::string(15, ' '));
  for (int r = 10; r <= 20; ++r) EXPECT_EQ(pair.text(r, 0, 17), std::string(17, ' ')) << r;
  EXPECT_EQ(pair.attr(15, 5), Color9);
  getstest::Screen back = h.before(1);   // phase 1 again
  EXPECT_EQ(back.text(5, 36, 6), "SALT  ");
  EXPECT_EQ(back.attr(5, 39), Color12);
  EXPECT_EQ(back.attr(5, 40), Color7);
  EXPECT_EQ(back.text(5, 55, 5), "     ");
  EXPECT_EQ(back.text(21, 37, 43), "        SEARCH RELATIONAL OPERATORS        ");
  EXPECT_EQ(Trim(set.Term1), "SALT");
  EXPECT_STREQ(set.Term2, "");
  EXPECT_EQ(set.Count, 2);
  EXPECT_EQ(set.Count2, 0);
  EXPECT_EQ(set.AdjDist, 0);
  EXPECT_EQ(set.SearchType, 2);
}

// The cursor stands after the typed text in either field; only the second field,
// whose 23 characters would run past the frame, holds it on column 78.
TEST_F(TermDialog, CursorFollowsTheTypedText) {
  getstest::Open(getstest::SmallDb());
  struct Case {
    const char* what;
    std::vector<int> keys;
    int escs;   // Esc presses that leave the dialog
    int col;
  } cases[] = {
      {"nothing typed", {}, 1, 36},
      {"21 characters", Typed(std::string(21, 'b')), 1, 57},
      {"a 24th character is not taken", Typed(std::string(24, 'b')), 1, 59},
      {"second field", std::vector<int>{kTab} + Typed("bbb"), 2, 62},
      {"second field at the frame", std::vector<int>{kTab} + Typed(std::string(21, 'b')), 2, 78},
  };
  for (const Case& c : cases) {
    Recorder h;
    Play(h, c.keys + std::vector<int>(static_cast<size_t>(c.escs), kEsc));
    EXPECT_EQ(GetTerm(0, kTitle, "", 0), -1) << c.what;
    getstest::Screen s = h.before(static_cast<size_t>(c.escs));
    EXPECT_EQ(s.cur_row, 5) << c.what;
    EXPECT_EQ(s.cur_col, c.col) << c.what;
  }
}

TEST_F(TermDialog, EscInPhaseOneLeavesWithMinusOneAndClearsTheDialog) {
  getstest::Open(getstest::SmallDb());
  Recorder h;
  h.key(kEsc);
  EXPECT_EQ(GetTerm(0, kTitle, "", 1), -1);
  for (int r = 3; r <= 20; ++r) EXPECT_EQ(Recorder::now().text(r, 34, 46), std::string(46, ' ')) << r;
  EXPECT_EQ(Recorder::now().attr(10, 50), Color9);
  EXPECT_EQ(Recorder::now().attr(22, 50), Color4);
  EXPECT_TRUE(plat::Headless::cursor_hidden());
}

TEST_F(TermDialog, NumericIndexRefusesLettersAndTakesDigitsAndPoint) {
  kxfix::TestDb& db = getstest::SmallDb();
  getstest::Open(db);
  Recorder h;
  // 'a' shows message 5, which waits for a key; then 12.5 is compared by value: the
  // built keys hold 7, 12, 1990 and 2001, so the first not below it is 1990.
  Play(h, {'1', 'a', ' ', '2', '.', '5', kEnter});
  ASSERT_EQ(GetTerm(0, kYear, "", 0), 0);
  EXPECT_EQ(h.steps_left(), 0u);
  EXPECT_GE(h.bells(), 1);
  EXPECT_EQ(h.before(1).text(5, 36, 5), "12.5 ");
  EXPECT_EQ(Trim(set.Term1), "1990");
  EXPECT_EQ(set.IndexType, '1');
  EXPECT_EQ(set.MainAddr, db.Find(kYear, "1990").lv1_addr);
}

TEST_F(TermDialog, TermBeyondTheLastShowsTheMessageAndTheLastPage) {
  getstest::Open(getstest::SmallDb());
  Recorder h;
  Play(h, {'z', ' ', kEsc});
  EXPECT_EQ(GetTerm(0, kTitle, "", 0), -1);
  EXPECT_GE(h.bells(), 1);
  getstest::Screen s = h.before(1);
  EXPECT_EQ(getstest::Trim(s.text(14, 36, 23)), "THE");
  EXPECT_EQ(s.attr(14, 36), Color12);
  EXPECT_EQ(getstest::Trim(s.text(7, 36, 23)), "BIRDS");
  EXPECT_EQ(s.text(5, 36, 3), "   ") << "the typed text is cleared";
}

TEST_F(TermDialog, OpeningPositionsOnTheEditedTermOrTheLastCompletedOne) {
  kxfix::TestDb& db = getstest::SmallDb();
  getstest::Open(db);
  {
    Recorder h;
    Play(h, {kEsc});
    GetTerm(0, kTitle, "MARSH                  ", 1);
    // All eight terms fit one page, which starts at the first.
    EXPECT_EQ(getstest::Trim(h.before(1).text(10, 36, 23)), "MARSH");
    EXPECT_EQ(h.before(1).attr(10, 36), Color12);
    EXPECT_EQ(getstest::Trim(h.before(1).text(7, 36, 23)), "BIRDS");
  }
  {
    Recorder h;
    Play(h, Typed("pl") + std::vector<int>{kEnter});
    GetTerm(0, kTitle, "", 1);
  }
  struct Case {
    int index;
    const char* bar;
  } cases[] = {{kTitle, "PLANTS"}, {kNotes, "EGRET"}};
  for (const Case& c : cases) {
    Recorder h;
    Play(h, {kEsc});
    GetTerm(1, c.index, "", 1);
    getstest::Screen s = h.before(1);
    int row = -1;
    for (int r = 7; r <= 19; ++r)
      if (s.attr(r, 36) == Color12) row = r;
    ASSERT_GE(row, 7) << c.index;
    EXPECT_EQ(getstest::Trim(s.text(row, 36, 23)), c.bar) << c.index;
    EXPECT_EQ(s.text(5, 36, 23), std::string(23, ' ')) << "nothing stays typed";
  }
}

TEST_F(TermDialog, AltSShowsTheQueryOnPageOneAndComesBack) {
  getstest::Open(getstest::SmallDb());
  SearchSet[0] = getstest::SingleSet(getstest::SmallDb(), kTitle, "SALT", 0);
  NumSets = 1;
  Recorder h;
  Play(h, Typed("ma") + std::vector<int>{256 + 31, ' ', kEnter});
  ASSERT_EQ(GetTerm(1, kTitle, "", 1), 1);
  EXPECT_EQ(h.steps_left(), 0u);
  EXPECT_EQ(plat::Headless::text(1, 1, 30, 19), "SEARCH SETS DEFINED");
  EXPECT_EQ(plat::Headless::text(1, 5, 23, 4), "SALT");
  EXPECT_EQ(plat::Headless::shown_page(), 0);
  EXPECT_EQ(Trim(SearchSet[1].Term1), "MARSH") << "the typed text survived the query view";
}

// ---- The index of 2500 terms: blocks of 1000, 1000 and 500 ------------------------------

std::string W(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "W%04d", n);
  return b;
}

// A block shorter than a page, which no build makes (it uses 1000) but the level
// files allow: the terms T00 to T19 in four blocks of five, in level files of the
// test's own. A lookup whose term lies in the last two blocks fills the page from
// the window's end, even when the window has not reached the last block yet.
TEST_F(TermDialog, LookupInTheLastTwoBlocksFillsThePage) {
  getstest::Open(getstest::SmallDb());
  getstest::Close();
  kxtest::TempDir dir;
  std::string lv2, lv3;
  unsigned char b[kit::kLV2Size];
  for (int i = 0; i < 20; ++i) {
    kit::LV2Struct e;
    std::snprintf(reinterpret_cast<char*>(e.Term), sizeof e.Term, "T%02d%-20s", i, "");
    e.Count = 1;
    e.LV1Addr = 8 * i;
    kit::PutLV2(b, e);
    lv2.append(reinterpret_cast<char*>(b), kit::kLV2Size);
  }
  for (int i : {0, 5, 10, 15, 19}) {
    kit::LV1Struct e;
    std::snprintf(reinterpret_cast<char*>(e.Term), sizeof e.Term, "T%02d%-22s", i, "");
    e.Addr = kit::kLV2Size * i;
    kit::PutLV1(b, e);
    lv3.append(reinterpret_cast<char*>(b), kit::kLV1Size);
  }
  kxtest::WriteFile(dir.file("S.LV2"), lv2);
  kxtest::WriteFile(dir.file("S.LV3"), lv3);
  DBFile[2] = std::fopen(dir.file("S.LV2").c_str(), "rb");
  DBFile[3] = std::fopen(dir.file("S.LV3").c_str(), "rb");
  ASSERT_NE(DBFile[2], nullptr);
  ASSERT_NE(DBFile[3], nullptr);
  IndexData x{};
  std::snprintf(x.Name, sizeof x.Name, "%-12s", "SHORT");
  x.Type = '3';
  x.LV2NumBlks = 4;
  x.LV2TopBlkSize = 5;
  x.LV2EndBlkSize = 5;
  Index = &x;
  NumIndexes = 1;
  struct Case {
    const char* typed;
    const char* bar;   // the highlighted term ...
    int bar_row;       // ... and its row
    const char* top;   // the term on the page's first row
  } cases[] = {
      {"t02", "T02", 7, "T02"},    // window of blocks 0 and 1, term in block 0
      {"t10", "T10", 12, "T05"},   // window of blocks 1 and 2, term opens block 2
      {"t15", "T15", 12, "T10"},   // window of the last two blocks
  };
  for (const Case& c : cases) {
    Recorder h;
    Play(h, Typed(c.typed) + std::vector<int>{kEsc});
    EXPECT_EQ(GetTerm(0, 0, "", 0), -1) << c.typed;
    getstest::Screen s = h.before(1);
    int bar = -1;
    for (int r = 7; r <= 19; ++r)
      if (s.attr(r, 36) == Color12) bar = r;
    ASSERT_EQ(bar, c.bar_row) << c.typed;
    EXPECT_EQ(Trim(s.text(bar, 36, 23)), c.bar) << c.typed;
    EXPECT_EQ(Trim(s.text(7, 36, 23)), c.top) << c.typed;
  }
}

TEST_F(TermDialog, BigIndexOpensOnItsFirstPageWithTheScrollBar) {
  getstest::Open(getstest::BigDb());
  ASSERT_EQ(Index[0].LV2NumBlks, 3);
  ASSERT_EQ(Index[0].LV2EndBlkSize, 500);
  Recorder h;
  Play(h, {kEnd, kEsc});
  GetTerm(0, 0, "", 0);
  getstest::Screen s = h.before(2);
  for (int r = 7; r <= 19; ++r) EXPECT_EQ(getstest::Trim(s.text(r, 36, 23)), W(r - 7)) << r;
  EXPECT_EQ(s.text(7, 36, 42), "W0000" + std::string(36, ' ') + "2");
  EXPECT_EQ(s.ch(7, 79), 0xDB);
  EXPECT_EQ(s.ch(19, 79), 0x1F);
  EXPECT_EQ(s.attr(19, 79), Color8);
  // End: the last 13 terms, the last one highlighted on row 19.
  s = h.before(1);
  for (int r = 7; r <= 19; ++r) EXPECT_EQ(getstest::Trim(s.text(r, 36, 23)), W(2487 + r - 7)) << r;
  EXPECT_EQ(s.attr(19, 36), Color12);
  EXPECT_EQ(s.ch(19, 79), 0xDB);
  EXPECT_EQ(s.ch(7, 79), 0x1E);
}

TEST_F(TermDialog, PagingDownSlidesTheWindowPastItsSecondBlock) {
  kxfix::TestDb& db = getstest::BigDb();
  getstest::Open(db);
  Recorder h;
  // PgDn: to row 19 (term 12), then twelve terms each: 12 + 169 x 12 = 2040.
  std::vector<int> keys(170, kPgDn);
  keys.push_back(kEnter);
  Play(h, keys);
  ASSERT_EQ(GetTerm(0, 0, "", 0), 0);
  EXPECT_EQ(Trim(set.Term1), W(2040));
  EXPECT_EQ(set.Count, 2);
  EXPECT_EQ(set.MainAddr, db.Find(0, W(2040)).lv1_addr);
  getstest::Screen s = h.before(1);
  for (int r = 7; r <= 19; ++r) EXPECT_EQ(getstest::Trim(s.text(r, 36, 23)), W(2028 + r - 7)) << r;
  int thumb = 7 + 1 + 2040 * 11 / 2500;
  EXPECT_EQ(s.ch(thumb, 79), 0xDB);
  EXPECT_EQ(s.ch(7, 79), 0x1E);
  EXPECT_EQ(s.ch(19, 79), 0x1F);
}

TEST_F(TermDialog, RangeWhoseFirstTermLeftTheWindow) {
  kxfix::TestDb& db = getstest::BigDb();
  getstest::Open(db);
  Recorder h;
  // W1005 lies in the window of blocks 1 and 2 at slot 5; ten Up steps slide the
  // window back to blocks 0 and 1, so the first term's slot no longer names it.
  std::vector<int> keys = Typed("w1005");
  keys.push_back(kTab);
  keys.insert(keys.end(), 10, kUp);
  keys.push_back(kEnter);
  Play(h, keys);
  ASSERT_EQ(GetTerm(0, 0, "", 1), 1);
  EXPECT_EQ(Trim(set.Term1), W(995));
  EXPECT_EQ(Trim(set.Term2), W(1005));
  EXPECT_EQ(set.MainAddr, db.Find(0, W(995)).lv1_addr);
  EXPECT_EQ(set.Address2, db.Find(0, W(1005)).lv1_addr);
  EXPECT_EQ(set.Count, Between(db, 0, W(995), W(1005)));
  EXPECT_EQ(set.SearchType, 11);
}

TEST_F(TermDialog, LessOrEqualFromTheFirstSlotOfASlidWindow) {
  kxfix::TestDb& db = getstest::BigDb();
  getstest::Open(db);
  Recorder h;
  // W2000 puts the window on blocks 1 and 2; a thousand Up steps reach W1000 at its
  // slot 0 without sliding; the bound then counts from the index's first term.
  std::vector<int> keys = Typed("w2000");
  keys.insert(keys.end(), 1000, kUp);
  keys.push_back(kAltLess);
  keys.push_back(kEnter);
  Play(h, keys);
  ASSERT_EQ(GetTerm(0, 0, "", 2), 2);
  EXPECT_EQ(Trim(set.Term1), W(0));
  EXPECT_EQ(Trim(set.Term2), W(1000));
  EXPECT_EQ(set.MainAddr, db.Find(0, W(0)).lv1_addr);
  EXPECT_EQ(set.Count, Between(db, 0, W(0), W(1000)));
  EXPECT_EQ(set.SearchType, 12);
}

TEST_F(TermDialog, UpAndDownAcrossEveryBlockBoundary) {
  getstest::Open(getstest::BigDb());
  Recorder h;
  // Down from the start over the slide at 1999, Home, End and back up over 2000 and 1000.
  std::vector<int> keys(2005, kDown);
  keys.push_back(kEnd);
  keys.insert(keys.end(), 1505, kUp);
  keys.push_back(kEsc);
  Play(h, keys);
  GetTerm(0, 0, "", 0);
  EXPECT_EQ(getstest::Trim(h.before(1507).text(19, 36, 23)), W(2005));
  getstest::Screen s = h.before(1);
  EXPECT_EQ(getstest::Trim(s.text(7, 36, 23)), W(994));
  EXPECT_EQ(s.attr(7, 36), Color12);
  EXPECT_EQ(getstest::Trim(s.text(19, 36, 23)), W(1006));
}

TEST_F(TermDialog, MouseMovesTheBarAndASecondPressCompletesTheSet) {
  kxfix::TestDb& db = getstest::SmallDb();
  getstest::Open(db, true);
  Recorder h(true);
  // Row 10 holds the fourth term (MARSH); the TAB zone, then row 12 twice.
  h.click(0, 10, 40).click(0, 22, 60).click(0, 12, 50).click(0, 12, 50);
  ASSERT_EQ(GetTerm(0, kTitle, "", 1), 1);
  EXPECT_EQ(Trim(set.Term1), "MARSH");
  EXPECT_EQ(Trim(set.Term2), "PLANTS");
  EXPECT_EQ(set.Count, Between(db, kTitle, "MARSH", "PLANTS"));
}

TEST_F(TermDialog, ScrollBarClicksPageTheList) {
  getstest::Open(getstest::BigDb(), true);
  Recorder h(true);
  // Row 19 of the bar is Down; a row below the thumb is PgDn; Esc from its zone.
  h.click(0, 19, 79).click(0, 15, 79).click(0, 23, 5);
  GetTerm(0, 0, "", 0);
  getstest::Screen s = h.before(2);
  int row = -1;
  for (int r = 7; r <= 19; ++r)
    if (s.attr(r, 36) == Color12) row = r;
  EXPECT_EQ(row, 19);
  EXPECT_EQ(getstest::Trim(s.text(19, 36, 23)), W(12));
}

}  // namespace
