// The field selection panel: resetting the output tags, tagging keys, the typed
// name search, paging and the scroll bar, mouse zones, the empty-selection warning
// and the screen put back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kxl_test_env.h"
#include "platform/headless.h"
#include "search/kxlocate.h"

namespace {

using plat::Headless;

constexpr int kLit = 0x70, kPlain = 0x07;

// Start-up over a configuration whose field names are given.
void StartWithFields(const std::vector<std::string>& names) {
  std::vector<std::string> body = {"TITLE       ~  3    2  1000     2        0          0          0   0"};
  for (const std::string& n : names) {
    char line[64];
    std::snprintf(line, sizeof line, "%-10s~     20  C", n.c_str());
    body.push_back(line);
  }
  kxltest::WriteCfg("F", kxltest::CfgLines(static_cast<int>(names.size()), 1, 0, "Fields", body));
  ASSERT_EQ(kxltest::Start({"F", "C"}), -1);
}

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("F" + std::to_string(100 + i));
  return v;
}

int Tagged(int offset) {
  int n = 0;
  for (int f = 0; f < NumFields; ++f) n += Fields[f].Selected[offset] == kTagMark;
  return n;
}

// The field highlighted on the panel's list rows, -1 when none.
int LitRow() {
  for (int r = 9; r <= 21; ++r)
    if (Headless::attr(0, r, 67) == kLit) return r;
  return -1;
}

int RunPanel(int sel_type, int offset) {
  try {
    return SelectFields(sel_type, offset);
  } catch (const plat::ScriptExhausted&) {
    return -100;
  }
}

class FieldsTest : public ::testing::Test {
 protected:
  void TearDown() override { kxltest::Finish(); }
  Headless h{false};
};

// Must run first: the first call with the output tags resets them whatever it is asked.
TEST_F(FieldsTest, FirstCountOfOutputTagsResetsThem) {
  StartWithFields(Numbered(4));
  for (int f = 0; f < NumFields; ++f) Fields[f].Selected[1] = kTagMark;
  EXPECT_EQ(SelectFields(2, 1), 0);
  EXPECT_EQ(Tagged(1), 0);
  // Later counts leave them; a new selection resets them again.
  Fields[2].Selected[1] = kTagMark;
  EXPECT_EQ(SelectFields(2, 1), 1);
  EXPECT_EQ(Tagged(0), 4);   // display tags are never reset here
  h.key(27);
  EXPECT_EQ(SelectFields(0, 1), 0);
}

TEST_F(FieldsTest, PanelScreen) {
  StartWithFields(Numbered(5));
  SHOWSTR(0, 0, 60, 0x1E, "BEHIND THE PANEL....");
  EXPECT_EQ(RunPanel(1, 0), -100);
  EXPECT_EQ(Headless::text(0, 0, 65, 15), "DISPLAY FIELDS ");
  EXPECT_EQ(Headless::attr(0, 0, 65), 0x47);
  EXPECT_EQ(Headless::text(0, 1, 65, 13), " Tag    UNTag");
  EXPECT_EQ(Headless::text(0, 3, 65, 14), "<^INS>  <^DEL>");
  EXPECT_EQ(Headless::text(0, 4, 65, 14), "<ENTER> Accept");
  EXPECT_EQ(Headless::text(0, 24, 65, 15), "\x19 <PgDn> <END> ");
  EXPECT_EQ(Headless::ch(0, 6, 65), 0xC9);
  EXPECT_EQ(Headless::ch(0, 8, 65), 0xCC);
  EXPECT_EQ(Headless::ch(0, 22, 79), 0xBC);
  EXPECT_EQ(Headless::text(0, 9, 66, 12), "\x10" "F100       ");
  EXPECT_EQ(Headless::attr(0, 9, 66), 0x0C);
  EXPECT_EQ(LitRow(), 9);
  EXPECT_EQ(Headless::text(0, 14, 66, 12), std::string(12, ' '));   // no sixth field

  // Closed, the panel puts back what it covered.
  kxltest::Finish();
  StartWithFields(Numbered(5));
  SHOWSTR(0, 0, 60, 0x1E, "BEHIND THE PANEL....");
  h.key(13);
  EXPECT_EQ(SelectFields(1, 0), 5);
  EXPECT_EQ(Headless::text(0, 0, 60, 20), "BEHIND THE PANEL....");
  EXPECT_EQ(Headless::attr(0, 0, 70), 0x1E);
}

TEST_F(FieldsTest, KeysMoveTheHighlightAndTag) {
  struct Case {
    const char* what;
    int fields;
    std::vector<int> ext;   // scan codes
    int lit_row;
    int tagged;             // display tags afterwards, -1 to leave unchecked
  } cases[] = {
      {"End on a short list", 5, {79}, 13, -1},
      {"Ctrl-Del, then Ins on two", 5, {147, 82, 82}, 11, 2},
      {"Ctrl-Ins, Del on field 3", 8, {146, 80, 80, 80, 83}, 13, 7},
      {"Down past the last field", 3, {80, 80, 80, 80}, 11, -1},
      {"PgDn to the page's last row", 30, {81}, 21, -1},
      {"PgDn twice scrolls a page", 30, {81, 81}, 21, -1},
      {"PgUp from the bottom row goes to the top row", 30, {81, 73}, 9, -1},
      {"End then Up", 30, {79, 72}, 20, -1},
      {"Ctrl-Down as PgDn", 30, {145}, 21, -1},
  };
  for (const Case& c : cases) {
    StartWithFields(Numbered(c.fields));
    for (int s : c.ext) h.ext(s);
    EXPECT_EQ(RunPanel(1, 0), -100) << c.what;
    EXPECT_EQ(LitRow(), c.lit_row) << c.what;
    if (c.tagged >= 0) {
      EXPECT_EQ(Tagged(0), c.tagged) << c.what;
    }
    kxltest::Finish();
  }
}

TEST_F(FieldsTest, CtrlInsThenDelOnFieldThree) {
  StartWithFields(Numbered(8));
  h.ext(146).ext(80).ext(80).ext(80).ext(83);
  EXPECT_EQ(RunPanel(1, 0), -100);
  EXPECT_EQ(Fields[3].Selected[0], ' ');
  EXPECT_EQ(Headless::ch(0, 12, 66), ' ');
  EXPECT_EQ(Headless::ch(0, 13, 66), 0x10);
  EXPECT_EQ(Headless::text(0, 13, 67, 4), "F104");
  EXPECT_EQ(LitRow(), 13);
  h.key(27);
  EXPECT_EQ(SelectFields(1, 0), 7);
}

TEST_F(FieldsTest, TypedNamesFindTheirField) {
  StartWithFields({"TITLE", "SITE", "date", "DAY", "NOTES", "DAWN", "A1", "A2", "A3", "A4", "A5", "A6",
                   "A7", "A8", "A9", "DARK", "ZED"});
  struct Case {
    const char* typed;
    int field;
    int lit_row;
  } cases[] = {
      {"DA", 2, 9},          // a lower-case name matches too; the page starts at it
      {"day", 3, 9},
      {"dar", 15, 20},       // fewer than 13 follow: the last page
      {"dax", 2, 9},         // no match for the third letter: "da" stays found
      {"z", 16, 21},
  };
  for (const Case& c : cases) {
    h.keys(c.typed);
    EXPECT_EQ(RunPanel(1, 0), -100) << c.typed;
    EXPECT_EQ(LitRow(), c.lit_row) << c.typed;
    EXPECT_EQ(Headless::text(0, c.lit_row, 67, 4), std::string(Fields[c.field].Name, 4)) << c.typed;
    kxltest::Finish();
    StartWithFields({"TITLE", "SITE", "date", "DAY", "NOTES", "DAWN", "A1", "A2", "A3", "A4", "A5", "A6",
                     "A7", "A8", "A9", "DARK", "ZED"});
  }
  // The typed text shows on row 7; Backspace searches again with what is left.
  h.keys("DAW").key(8);
  EXPECT_EQ(RunPanel(1, 0), -100);
  EXPECT_EQ(Headless::text(0, 7, 67, 3), "DA ");
  EXPECT_EQ(Headless::text(0, LitRow(), 67, 4), "date");
  // A moving key clears it.
  h.ext(80);
  EXPECT_EQ(RunPanel(1, 0), -100);
  EXPECT_EQ(Headless::text(0, 7, 67, 3), "   ");
}

TEST_F(FieldsTest, ScrollBarOfALongList) {
  StartWithFields(Numbered(25));
  EXPECT_EQ(RunPanel(1, 0), -100);
  EXPECT_EQ(Headless::ch(0, 9, 79), 0xDB);    // thumb at the first field
  EXPECT_EQ(Headless::ch(0, 21, 79), 0x1F);   // more below
  EXPECT_EQ(Headless::attr(0, 21, 79), 0x0C);
  h.ext(79);
  EXPECT_EQ(RunPanel(1, 0), -100);
  EXPECT_EQ(Headless::ch(0, 9, 79), 0x1E);    // more above
  EXPECT_EQ(Headless::ch(0, 21, 79), 0xDB);   // thumb at the last field
  EXPECT_EQ(Headless::text(0, 21, 67, 4), "F124");
  h.ext(71).ext(81).ext(80);   // field 13: thumb row 9 + 1 + 13 * 11 / 24
  EXPECT_EQ(RunPanel(1, 0), -100);
  EXPECT_EQ(Headless::ch(0, 9 + 1 + 13 * 11 / 24, 79), 0xDB);
  EXPECT_EQ(Headless::ch(0, 9, 79), 0x1E);
  EXPECT_EQ(Headless::ch(0, 10, 79), 0xBA);

  StartWithFields(Numbered(5));   // a short list has no bar
  h.ext(79);
  EXPECT_EQ(RunPanel(1, 0), -100);
  for (int r = 9; r <= 21; ++r) EXPECT_EQ(Headless::ch(0, r, 79), 0xBA) << r;
}

TEST_F(FieldsTest, EnterWithNothingTaggedWarns) {
  StartWithFields(Numbered(4));
  const int64_t t0 = h.now_ms();
  h.ext(147);
  EXPECT_EQ(RunPanel(1, 0), -100);
  const int bells = h.bells();
  h.key(13);
  try {
    // The warning is on the screen for the pause; stop the clock by reading it afterwards.
    EXPECT_EQ(SelectFields(1, 0), 0);
  } catch (const plat::ScriptExhausted&) {
    FAIL();
  }
  EXPECT_EQ(h.bells(), bells + 1);
  EXPECT_GE(h.now_ms() - t0, 2000);

  h.key(27);
  const int bells2 = h.bells();
  EXPECT_EQ(SelectFields(1, 0), 0);
  EXPECT_EQ(h.bells(), bells2);   // Esc: no warning
}

TEST_F(FieldsTest, EscKeepsTheTagsMade) {
  StartWithFields(Numbered(6));
  const std::string before = Headless::text(0, 0, 65, 15);
  h.ext(82).ext(82).ext(82).key(27);
  EXPECT_EQ(SelectFields(0, 1), 3);
  EXPECT_EQ(Fields[0].Selected[1], kTagMark);
  EXPECT_EQ(Fields[2].Selected[1], kTagMark);
  EXPECT_EQ(Fields[3].Selected[1], ' ');
  h.key(27);
  EXPECT_EQ(SelectFields(1, 1), 3);   // editing keeps the selection
  EXPECT_EQ(Headless::text(0, 0, 65, 15), before);
}

// The driver's presence is asked once per process: these tests say it is there.
class FieldsMouseTest : public ::testing::Test {
 protected:
  static void StartWithMouse(const std::vector<std::string>& names) {
    StartWithFields(names);
    Mouse = 1;
  }
  void TearDown() override { kxltest::Finish(); }
  Headless h{true};
};

TEST_F(FieldsMouseTest, ZonesAndListRows) {
  StartWithMouse(Numbered(6));
  h.click(0, 3, 66);    // the <^INS> zone tags every field
  h.click(0, 12, 70);   // a name highlights its field
  h.click(0, 4, 66);    // <ENTER>
  EXPECT_EQ(SelectFields(0, 1), 6);

  StartWithMouse(Numbered(6));
  h.click(0, 12, 70).click(1, 12, 70);   // the right button is Esc
  EXPECT_EQ(RunPanel(1, 0), 6);
}

// Each press waits the full MouseDelay before it acts, also a second press on the
// cell of the one before; only a button held on one cell speeds up.
TEST_F(FieldsMouseTest, EveryNewPressWaitsTheFullDelay) {
  struct Case {
    const char* what;
    int second_col;
  } cases[] = {{"the same cell again", 70}, {"another cell of the row", 71}};
  for (const Case& c : cases) {
    StartWithMouse(Numbered(6));
    h.click(0, 10, 70).click(0, 10, c.second_col).key(27);
    const int64_t t0 = h.now_ms();
    EXPECT_EQ(SelectFields(1, 0), 6) << c.what;
    EXPECT_EQ(h.now_ms() - t0, 2 * MouseDelay) << c.what;
    kxltest::Finish();
  }
}

TEST_F(FieldsMouseTest, PressOnANameHighlightsIt) {
  StartWithMouse(Numbered(6));
  h.click(0, 12, 70);
  EXPECT_EQ(RunPanel(1, 0), -100);
  EXPECT_EQ(LitRow(), 12);
  EXPECT_EQ(Tagged(0), 6);   // only the tag column flips a mark
}

}  // namespace
