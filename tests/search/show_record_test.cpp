// The full-record view on the headless screen: how fields become lines (names,
// wrapping, formatted text, null fields, double spacing), highlighting by option,
// scrolling both ways, stepping across pages, tags and the name-length prompt.
#include <gtest/gtest.h>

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
using showfix::Fld;
using showfix::HitList;
using showfix::HitText;

constexpr int kText = 0x17, kHi = 0x4F, kFrame = 0x1F, kMark = 0x1E;

FieldData g_fields[8];

struct RecordTest : ::testing::Test {
  Headless screen{true};
  HitList list;

  RecordTest() {
    Color1 = 0x1B; Color2 = 0x1E; Color4 = 0x30; Color6 = 0x3E; Color7 = kText; Color8 = kMark;
    Color9 = kFrame; Color10 = 0x70; Color11 = kHi; Color12 = 0x2F;
    Mouse = 0;
    std::memset(Blank, ' ', sizeof Blank - 1);
    Blank[sizeof Blank - 1] = 0;
    std::memset(g_fields, 0, sizeof g_fields);
    for (int i = 0; i < 8; ++i) {
      std::snprintf(g_fields[i].Name, sizeof g_fields[i].Name, "NAME%d%-9s", i, "");
      g_fields[i].Type = 'C';
      g_fields[i].Selected[0] = kTagMark;
    }
    Fields = g_fields;
    NumFields = 8;
    FD_NameLen = 12;
    NumSets = 0;
  }
  ~RecordTest() override {
    Fields = nullptr;
    NumFields = 0;
  }

  // Opens the view on hit `hit` of the list (its page loaded), plays the script, then Esc.
  int View(const std::vector<int>& script, long hit = 1) {
    SetupHitList();
    while (RAHiRec < hit) {
      FreeRecs();
      LoadNextRecs();
    }
    CurRec = hit;
    NumInMem = static_cast<int>(hit - RALoRec) + MinRec;
    kxtest::Play(screen, script);
    screen.key(27);
    return FullRec(RecAddr[NumInMem]);
  }

  void One(const std::vector<Fld>& fields) { list.Build({Encode(fields)}, 1); }

  static std::string Row(int row, int col, int n) { return Headless::text(0, row, col, n); }
  static std::vector<int> Lens(int count) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(RecLine[i].Len[1]);
    return v;
  }
};

TEST_F(RecordTest, NamesAndTextColumns) {
  One({{0, "first field"}, {3, "third"}});
  EXPECT_EQ(View({}), 27);
  EXPECT_EQ(Row(4, 2, 13), "NAME0        ");
  EXPECT_EQ(Row(4, 15, 12), "first field ");
  EXPECT_EQ(Row(5, 2, 18), "NAME3        third");
  EXPECT_EQ(Headless::attr(0, 4, 2), kFrame);
  EXPECT_EQ(Headless::attr(0, 4, 15), kText);
  EXPECT_EQ(Row(6, 1, 78), std::string(78, ' '));
  FD_NameLen = 0;
  View({});
  EXPECT_EQ(Row(4, 1, 13), " first field ");
  EXPECT_EQ(ChPerPnl, 76);
  EXPECT_EQ(FD_LineCol, 2);
  FD_NameLen = 12;
  // F10 goes back to the main menu.
  EXPECT_EQ(View({Ext(68)}), 68);
}

TEST_F(RecordTest, WrappingAndFormattedLines) {
  struct Case {
    std::string data;
    std::vector<int> lens;
  };
  std::string words;
  for (int i = 0; i < 20; ++i) words += "abcd ";   // 100 bytes, a blank every fifth
  const std::vector<Case> cases = {
      {std::string(200, 'x'), {34, 34, 34, 34, 34, 30}},
      {std::string(63, 'x'), {63}},
      {std::string(64, 'x'), {34, 30}},
      {words, {60, 40}},                             // the break keeps its blank
      {std::string("\0ABC\0DEF", 8), {1, 4, 3}},
      {std::string("AB\0CD\0", 6), {3, 3}},
      {std::string(10, 'p') + "\xff" + std::string(60, 'q'), {10, 0, 60}},
      {std::string(64, 'p') + "\xff" + "qq", {34, 33}},   // a mark near the end stays text
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    One({{1, cases[i].data}, {2, "next"}});
    View({});
    size_t k = cases[i].lens.size();
    EXPECT_EQ(Lens(static_cast<int>(k)), cases[i].lens);
    EXPECT_EQ(RecLine[0].Txt[0], reinterpret_cast<const unsigned char*>(g_fields[1].Name));
    for (size_t j = 1; j < k; ++j) EXPECT_EQ(Row(4 + static_cast<int>(j), 2, 12), std::string(12, ' '));
    EXPECT_EQ(Row(4 + static_cast<int>(k), 2, 17), "NAME2        next");
  }
  // The formatted field's first line is empty beside the name; ABC and DEF follow.
  One({{1, std::string("\0ABC\0DEF", 8)}});
  View({});
  EXPECT_EQ(Row(4, 2, 17), "NAME1            ");
  EXPECT_EQ(Row(5, 2, 16), "             ABC");
  EXPECT_EQ(Row(6, 2, 16), "             DEF");
}

TEST_F(RecordTest, NullFieldsAndDoubleSpacing) {
  for (int i = 0; i < 8; ++i) g_fields[i].Selected[0] = i <= 5 ? kTagMark : ' ';
  One({{1, "one"}, {3, "three"}});
  // Display options, Null Fields, Retain nulls: 0 to 5 listed, the missing ones empty.
  View({'O', 'N', 'R'});
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(Row(4 + i, 2, 5), "NAME" + std::to_string(i)) << i;
  EXPECT_EQ(Row(5, 15, 3), "one");
  EXPECT_EQ(Row(7, 15, 5), "three");
  EXPECT_EQ(Row(10, 2, 5), "     ");
  // The choice stays for the next call; Exclude puts it back.
  View({});
  EXPECT_EQ(Row(9, 2, 5), "NAME5");
  View({'O', 'N', 'E'});
  EXPECT_EQ(Row(6, 2, 5), "     ");

  // Double spacing: a blank line after each of the 5 entries, 2 of them shown.
  for (int i = 0; i < 8; ++i) g_fields[i].Selected[0] = i == 1 || i == 3 ? kTagMark : ' ';
  One({{0, "zero"}, {1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}});
  View({'O', 'S', 'D'});
  EXPECT_EQ(Lens(7), (std::vector<int>{20, 3, 20, 20, 5, 20, 20}));
  EXPECT_EQ(Row(5, 2, 18), "NAME1        one  ");
  EXPECT_EQ(Row(8, 2, 20), "NAME3        three  ");
  View({'O', 'S', 'S'});
  EXPECT_EQ(Row(5, 2, 18), "NAME3        three");
}

TEST_F(RecordTest, FieldsOutOfOrderOfferNoNullFields) {
  for (int i = 0; i < 8; ++i) g_fields[i].Selected[0] = i <= 3 ? kTagMark : ' ';
  One({{3, "three"}, {1, "one"}});
  // 'N' is no option of the four-line menu; Esc leaves the menu, the view stays as it was.
  View({'O', 'N', 'R', 27});
  EXPECT_EQ(Row(4, 2, 5), "NAME3");
  EXPECT_EQ(Row(5, 2, 5), "NAME1");
  EXPECT_EQ(Row(6, 2, 5), "     ");
}

TEST_F(RecordTest, HighlightingOptions) {
  NumSets = 2;
  std::memset(SearchSet, 0, sizeof SearchSet[0] * 2);
  std::strcpy(SearchSet[0].Term1, "ICE");
  SearchSet[0].DataFieldNum = 1;
  std::strcpy(SearchSet[1].Term1, "cold");
  SearchSet[1].DataFieldNum = 0;
  One({{0, "Ice cold"}, {1, "ice floe"}});
  View({});
  auto attrs = [](int row) { return Headless::attrs(0, row, 15, 8); };
  const std::string hi3(3, '\x4f'), hi4(4, '\x4f'), lo(1, '\x17');
  EXPECT_EQ(Row(4, 15, 8), "Ice cold");
  EXPECT_EQ(attrs(4), hi3 + lo + hi4);
  EXPECT_EQ(attrs(5), hi3 + std::string(5, '\x17'));
  // Search field only: ICE in field 1, cold in field 0.
  View({'O', 'H', 'S'});
  EXPECT_EQ(attrs(4), std::string(4, '\x17') + hi4);
  EXPECT_EQ(attrs(5), hi3 + std::string(5, '\x17'));
  // Off: the codes stay, the text shows in the normal colour, the letters right.
  View({'O', 'H', 'O'});
  EXPECT_EQ(Row(4, 15, 8), "Ice cold");
  EXPECT_EQ(attrs(4), std::string(8, '\x17'));
  View({});
  EXPECT_EQ(attrs(4), std::string(8, '\x17'));
  View({'O', 'H', 'A'});
  EXPECT_EQ(attrs(4), hi3 + lo + hi4);
}

TEST_F(RecordTest, ScrollingBothWays) {
  std::string formatted;
  for (int i = 0; i < 30; ++i) {
    char b[16];
    std::snprintf(b, sizeof b, "L%02d", i);
    formatted += b + std::string(i == 5 ? 97 : 7, '.') + std::string(1, '\0');
  }
  One({{1, formatted}});   // 30 lines; line 5 is 101 bytes long
  View({Ext(80), Ext(80)});
  EXPECT_EQ(Row(4, 15, 3), "L02");
  EXPECT_EQ(Row(19, 15, 3), "L17");
  EXPECT_EQ(Headless::ch(0, 4, 79), 30);
  EXPECT_EQ(Headless::ch(0, 19, 79), 31);
  View({Ext(79)});
  EXPECT_EQ(Row(4, 15, 3), "L14");
  EXPECT_EQ(Row(19, 15, 3), "L29");
  EXPECT_EQ(Headless::ch(0, 19, 79), 219);
  View({Ext(79), Ext(73), Ext(72)});
  EXPECT_EQ(Row(4, 15, 3), "L00");
  // Right: the lines shown move left by one; Tab to 8; End of the text at Ctrl-Right.
  View({Ext(77)});
  EXPECT_EQ(Row(4, 15, 3), "00.");
  EXPECT_EQ(Headless::ch(0, 20, 15), 17);
  View({Ext(77), 9});
  EXPECT_EQ(Row(9, 15, 3), "...");
  EXPECT_EQ(Row(4, 15, 3), ".. ");   // the line's NUL ends what is shown
  // Ctrl-Right stops where the longest line's end is in view.
  View({Ext(116), Ext(116)});
  EXPECT_EQ(Row(9, 15, 63), std::string(62, '.') + " ");
  EXPECT_EQ(Row(4, 15, 3), "   ");   // a line shorter than the offset shows nothing
  EXPECT_EQ(Headless::ch(0, 20, 77), 254);
  View({Ext(116), Ext(15), Ext(115)});
  EXPECT_EQ(Row(4, 15, 3), "L00");
}

TEST_F(RecordTest, StepsTagsAndNameLength) {
  list.Numbered(20);
  list.AllocTags();
  // '+' on the last hit of a page loads the next one and shows its first hit.
  View({'+'}, 15);
  EXPECT_EQ(CurRec, 16);
  EXPECT_EQ(RALoRec, 16);
  EXPECT_EQ(Row(4, 15, 7), HitText(16));
  View({'-'}, 16);
  EXPECT_EQ(CurRec, 15);
  EXPECT_EQ(RAHiRec, 15);
  EXPECT_EQ(Row(4, 15, 7), HitText(15));
  View({'-', '+', '+'}, 1);
  EXPECT_EQ(CurRec, 3);
  EXPECT_EQ(Row(4, 15, 7), HitText(3));
  char num[8];
  std::snprintf(num, sizeof num, "%-6d", 3);
  EXPECT_EQ(Row(3, 51, 6), num);

  View({Ext(82)}, 4);
  EXPECT_EQ(RecTag[4], kTagged);
  EXPECT_EQ(Row(3, 2, 17), "\x11 RECORD TAGGED \x10");
  EXPECT_EQ(Headless::attr(0, 3, 3), kMark);
  View({'+', Ext(83), '-'}, 4);
  EXPECT_EQ(RecTag[5], kUntagged);
  EXPECT_EQ(Row(3, 2, 17), "\x11 RECORD TAGGED \x10");
  View({Ext(83)}, 4);
  EXPECT_EQ(Row(3, 2, 17), std::string(17, '\xcd'));

  // Name length 5 from the option menu; 13 beeps and is edited again.
  LValStr[0] = 0;
  View({'O', 'L', '1', '3', 13, Ext(83), Ext(83), '5', 13}, 2);
  EXPECT_EQ(FD_NameLen, 5);
  EXPECT_EQ(FD_LineCol, 8);
  EXPECT_EQ(Row(4, 2, 13), "NAME0 H000002");
  EXPECT_GE(screen.bells(), 1);
}

TEST_F(RecordTest, MouseLegendBarAndRightButton) {
  Mouse = 1;
  MouseDelay = 100;
  MouseDelayDec = 10;
  list.Numbered(20);
  // The '+' label steps on, the '-' label back, the INS label tags; the right button leaves.
  screen.click(0, 21, 55).click(0, 21, 55).click(0, 22, 50).click(0, 23, 52).click(1, 10, 10);
  SetupHitList();
  CurRec = 1;
  NumInMem = 0;
  list.AllocTags();
  EXPECT_EQ(FullRec(RecAddr[0]), 27);
  EXPECT_EQ(CurRec, 2);
  EXPECT_EQ(RecTag[2], kTagged);
  EXPECT_EQ(Row(4, 15, 7), HitText(2));
  // The F10 label ends the view towards the main menu.
  screen.click(0, 22, 3);
  EXPECT_EQ(FullRec(RecAddr[NumInMem]), 68);
}

}  // namespace
