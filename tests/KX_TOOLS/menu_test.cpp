// The pop-up menu on the headless screen: results of keys, hot letters and mouse
// clicks, the drawn boxes, the padding of the options and the restored screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KX_TOOLS/kx_tools.h"
#include "platform/headless.h"
#include "platform/mouse.h"
#include "tests/KX_TOOLS/script_keys.h"

namespace {

using kxtest::Ext;
using plat::Headless;

// Drives M_MENU with scripted keys and clicks and checks its return value, the cells it draws and
// the option texts it changes in place. A test queues its input on a Headless object, gets a pmenu
// from SetFileMenu or ThreeOptions, and then calls the menu, so the script must be complete before
// the call. Where the drawn menu matters, the script is left too short: plat::ScriptExhausted then
// ends the call with the boxes still on the screen. Because M_MENU pads the options inside the
// pmenu, a reused pmenu carries the widened texts into the next call.
constexpr int kBox = 0x1F, kOpt = 0x17, kLtr = 0x1E, kBar = 0x70, kTitle = 0x1C;

// The search program's set-file menu: two options with hot letters S and L, at row 5, column 10.
pmenu SetFileMenu() {
  pmenu pm;
  // Zeroing leaves the title empty and the texts after the last filled one empty, and the first
  // empty text ends the list.
  std::memset(&pm, 0, sizeof pm);
  // A row of -1 means no message box. The 0 that memset leaves is itself a screen row, so it can't
  // say that.
  pm.mssg_t = -1;
  pm.menu_t = 5;
  pm.menu_l = 10;
  pm.attr_menubox = kBox;
  pm.attr_menuopt = kOpt;
  pm.attr_menultr = kLtr;
  pm.attr_menubar = kBar;
  pm.attr_title = kTitle;
  // Byte 1 marks the character after it as the hot letter and takes no screen cell. A hex escape
  // runs on through following hex digits, so a hot letter from A to F would need the literal split
  // after the mark.
  std::strcpy(pm.opts[0], "\x01Save current query set to a file ");
  std::strcpy(pm.opts[1], "\x01Load a query set from a file ");
  return pm;
}

// Keeps the position and colours of SetFileMenu. The longest option shows 5 characters, so w is 5
// and the options stand on rows 6 to 8 from column 12. The third has its mark inside the word, so
// it answers to H and leaves T to the second.
pmenu ThreeOptions() {
  pmenu pm = SetFileMenu();
  std::strcpy(pm.opts[0], "\x01One");
  std::strcpy(pm.opts[1], "\x01Two");
  std::strcpy(pm.opts[2], "T\x01hree");
  return pm;
}

// Covers columns 0 to 79 and rows 0 to 24. numkeys stays 0, so there are no click zones until a
// test adds them.
mmenu WholeScreen() {
  mmenu mm;
  std::memset(&mm, 0, sizeof mm);
  mm.x_max = 79;
  mm.y_max = 24;
  return mm;
}

// One run on ThreeOptions. With extkeys set, an extended key the menu doesn't use itself can end
// it, with the scan code as result.
struct MenuCase {
  const char* what;
  int dflt;
  int extkeys;
  std::vector<int> script;
  int result;
};

// gtest prints a failing parameter through this operator; without it the struct would appear as
// raw bytes.
std::ostream& operator<<(std::ostream& o, const MenuCase& c) { return o << c.what; }

class MenuKeys : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuKeys, Result) {
  const MenuCase& c = GetParam();
  Headless h;
  kxtest::Play(h, c.script);
  pmenu pm = ThreeOptions();
  EXPECT_EQ(M_MENU(0, static_cast<int16_t>(c.dflt), 1, static_cast<int16_t>(c.extkeys), &pm, nullptr),
            c.result);
  // An unused step would mean that the menu returned too early, even if the number happens to be
  // right.
  EXPECT_EQ(h.steps_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeys,
    ::testing::Values(
        MenuCase{"enter on default", 2, 0, {13}, 2},
        MenuCase{"default 0 is option 1", 0, 0, {13}, 1},
        MenuCase{"default above n is n", 9, 0, {13}, 3},
        MenuCase{"up stops at first", 1, 0, {Ext(72), 13}, 1},
        MenuCase{"down stops at last", 3, 0, {Ext(80), 13}, 3},
        MenuCase{"down then enter", 1, 0, {Ext(80), Ext(80), 13}, 3},
        MenuCase{"end then up", 1, 0, {Ext(79), Ext(72), 13}, 2},
        MenuCase{"home", 3, 0, {Ext(71), 13}, 1},
        MenuCase{"hot letter lower case", 1, 0, {'t'}, 2},
        MenuCase{"hot letter after last mark", 1, 0, {'H'}, 3},
        MenuCase{"unknown letter ignored", 1, 0, {'q', 'o'}, 1},
        MenuCase{"esc", 2, 0, {27}, 0},
        MenuCase{"right button", 2, 0, {kxtest::kRightClick}, 0},
        MenuCase{"f1 returned with flag", 1, 1, {Ext(59)}, 59},
        MenuCase{"f1 ignored without flag", 1, 0, {Ext(59), 27}, 0},
        MenuCase{"home never returned", 2, 1, {Ext(71), 13}, 1},
        MenuCase{"scan 26 not returned", 2, 1, {Ext(26), 13}, 2}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores here, and the names must be unique, so
      // two descriptions may not differ in punctuation alone.
      std::string s = info.param.what;
      for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST(Menu, HotLettersOfTheSetFileMenu) {
  // No Enter follows, so the hot letter itself has to end the menu; an ignored key would exhaust
  // the script and throw.
  for (int key : {'s', 'S', 'l'}) {
    Headless h;
    h.key(key);
    pmenu pm = SetFileMenu();
    EXPECT_EQ(M_MENU(0, 1, 1, 0, &pm, nullptr), key == 'l' ? 2 : 1);
  }
}

// The frame, the options with their hot letters, and the bar, as drawn.
TEST(Menu, DrawsBoxOptionsAndBar) {
  Headless h;
  pmenu pm = SetFileMenu();
  EXPECT_THROW(M_MENU(1, 2, 0, 0, &pm, nullptr), plat::ScriptExhausted);
  // w = 33: columns 10 to 46, rows 5 to 8.
  EXPECT_EQ(Headless::shown_page(), 1);
  EXPECT_EQ(Headless::ch(1, 5, 10), 0xC9);
  EXPECT_EQ(Headless::ch(1, 5, 46), 0xBB);
  EXPECT_EQ(Headless::ch(1, 8, 10), 0xC8);
  EXPECT_EQ(Headless::ch(1, 8, 46), 0xBC);
  EXPECT_EQ(Headless::attr(1, 5, 10), kBox);
  // The 35 cells are a blank margin, the 33 columns of text and another margin. The mark is not
  // drawn, so S stands in column 12.
  EXPECT_EQ(Headless::text(1, 6, 11, 35), " Save current query set to a file  ");
  EXPECT_EQ(Headless::attr(1, 6, 12), kLtr);
  EXPECT_EQ(Headless::attr(1, 6, 13), kOpt);
  EXPECT_EQ(Headless::attr(1, 6, 11), kOpt);
  EXPECT_EQ(Headless::text(1, 7, 11, 35), " Load a query set from a file      ");
  // The bar: attribute 70h, its hot letter in the bar's background with the letter's foreground.
  EXPECT_EQ(Headless::attr(1, 7, 12), 0x7E);
  EXPECT_EQ(Headless::attr(1, 7, 13), kBar);
  EXPECT_EQ(Headless::attr(1, 7, 44), kBar);
  EXPECT_EQ(Headless::attr(1, 7, 45), kOpt);
  EXPECT_TRUE(Headless::cursor_hidden());
  // The options were padded in place to 34 bytes.
  EXPECT_EQ(std::strlen(pm.opts[0]), 34u);
  EXPECT_STREQ(pm.opts[1], "\x01Load a query set from a file     ");
}

TEST(Menu, PaddingAgainChangesNothing) {
  pmenu pm = SetFileMenu();
  // After the first call each option has 34 bytes, the mark and 33 shown characters, so w comes
  // out as 33 again and there is nothing to add.
  for (int i = 0; i < 3; ++i) {
    Headless h;
    h.key(27);
    M_MENU(0, 1, 1, 0, &pm, nullptr);
    EXPECT_STREQ(pm.opts[0], "\x01Save current query set to a file ");
    EXPECT_STREQ(pm.opts[1], "\x01Load a query set from a file     ");
  }
}

// An option without a mark shows one column more after padding, so each reuse
// widens the menu by one; the width must stop inside the 76-byte texts.
TEST(Menu, ReusedMenuNeverOutgrowsItsTexts) {
  pmenu pm = SetFileMenu();
  std::strcpy(pm.opts[1], "No hot letter here");
  std::memset(pm.opts[2], 'Z', sizeof pm.opts[2]);  // a guard: the text after the last option
  pm.opts[2][0] = '\0';
  // The unmarked option has 34 bytes after the first call and one more after each reuse, so it
  // reaches 75 on call 42. The remaining rounds show that it stays there.
  for (int i = 0; i < 60; ++i) {
    Headless h;
    h.key(27);
    // A text of nearly 75 columns plus 4 for frame and margins needs almost the whole row, so the
    // box has to start at the left edge.
    pm.menu_l = 0;
    ASSERT_EQ(M_MENU(0, 1, 0, 0, &pm, nullptr), 0);
    ASSERT_LE(std::strlen(pm.opts[0]), 75u);
    ASSERT_LE(std::strlen(pm.opts[1]), 75u);
  }
  EXPECT_EQ(std::strlen(pm.opts[1]), 75u);
  EXPECT_EQ(pm.opts[2][1], 'Z');
}

TEST(Menu, MessageBoxAndTitle) {
  Headless h;
  pmenu pm = SetFileMenu();
  pm.mssg_t = 12;
  pm.mssg_l = 2;
  pm.attr_mssgbox = 0x4F;
  pm.attr_mssglin = 0x4E;
  std::strcpy(pm.msgs[0], "First line");
  std::strcpy(pm.msgs[1], "Second, longer line");
  std::strcpy(pm.title, "FILES");
  EXPECT_THROW(M_MENU(0, 1, 0, 0, &pm, nullptr), plat::ScriptExhausted);
  // Message box rows 12 to 15, columns 2 to 24.
  EXPECT_EQ(Headless::ch(0, 12, 2), 0xC9);
  EXPECT_EQ(Headless::ch(0, 15, 24), 0xBC);
  EXPECT_EQ(Headless::attr(0, 12, 2), 0x4F);
  EXPECT_EQ(Headless::text(0, 13, 4, 10), "First line");
  EXPECT_EQ(Headless::text(0, 14, 4, 19), "Second, longer line");
  EXPECT_EQ(Headless::attr(0, 14, 4), 0x4E);
  // Column 23 is the right margin of a line whose text ends at column 13, so the line colour must
  // fill the full inner width.
  EXPECT_EQ(Headless::attr(0, 13, 23), 0x4E);
  // Title in the top frame line between triangles.
  EXPECT_EQ(Headless::text(0, 5, 11, 7), "\x11" "FILES\x10");
  EXPECT_EQ(Headless::attr(0, 5, 11), kBox);
  EXPECT_EQ(Headless::attr(0, 5, 12), kTitle);
  EXPECT_EQ(Headless::attr(0, 5, 17), kBox);
}

TEST(Menu, NoMessageBoxNoTitle) {
  Headless h;
  SHOWSTR(0, 12, 0, 0x07, "untouched");
  pmenu pm = SetFileMenu();
  pm.mssg_t = -1;
  std::strcpy(pm.msgs[0], "never shown");
  EXPECT_THROW(M_MENU(0, 1, 0, 0, &pm, nullptr), plat::ScriptExhausted);
  EXPECT_EQ(Headless::text(0, 12, 0, 9), "untouched");
  EXPECT_EQ(Headless::text(0, 5, 10, 4), "\xc9\xcd\xcd\xcd");
}

TEST(Menu, TitleTooWideIsLeftOut) {
  Headless h;
  pmenu pm = ThreeOptions();  // w = 5: box 9 wide, room for a title of 6
  // Seven letters and two triangles need 9 cells, which would leave none for the corners.
  std::strcpy(pm.title, "SEVENTH");
  EXPECT_THROW(M_MENU(0, 1, 0, 0, &pm, nullptr), plat::ScriptExhausted);
  EXPECT_EQ(Headless::text(0, 5, 10, 9), "\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb");
}

TEST(Menu, SaveFlagPutsTheScreenBack) {
  Headless h;
  // Each row gets its own letter, a to y, and a colour unlike its neighbours', so a row put back
  // in the wrong place shows up.
  for (int r = 0; r < 25; ++r)
    SHOWSTR(0, r, 0, (r % 7) + 1, std::string(80, static_cast<char>('a' + r)).c_str());
  const std::string before = Headless::screen_utf8(0);
  std::string attrs_before;
  for (int r = 0; r < 25; ++r) attrs_before += Headless::attrs(0, r, 0, 80);
  h.ext(80).key(13);
  pmenu pm = SetFileMenu();
  // This box covers rows 7 to 9 and columns 30 to 53, and the menu rows 5 to 8 and columns 10 to
  // 46. Where they overlap, restoring in the wrong order would leave pieces of a box behind.
  pm.mssg_t = 7;
  pm.mssg_l = 30;
  std::strcpy(pm.msgs[0], "Overlapping the menu");
  std::strcpy(pm.title, "SET");
  EXPECT_EQ(M_MENU(0, 1, 1, 0, &pm, nullptr), 2);
  EXPECT_EQ(Headless::screen_utf8(0), before);
  std::string attrs_after;
  for (int r = 0; r < 25; ++r) attrs_after += Headless::attrs(0, r, 0, 80);
  EXPECT_EQ(attrs_after, attrs_before);
}

TEST(Menu, WithoutSaveTheMenuStays) {
  Headless h;
  h.key('l');
  pmenu pm = SetFileMenu();
  EXPECT_EQ(M_MENU(0, 1, 0, 0, &pm, nullptr), 2);
  EXPECT_EQ(Headless::ch(0, 5, 10), 0xC9);
  EXPECT_EQ(Headless::attr(0, 7, 13), kBar);  // the bar moved to the hot letter's option
  EXPECT_EQ(Headless::attr(0, 6, 13), kOpt);
}

TEST(Menu, ClickMovesBarSecondClickChooses) {
  Headless h;
  // Options on rows 6 to 8; columns 11 to 15 are the interior.
  h.click(0, 7, 12).click(0, 7, 12);
  pmenu pm = ThreeOptions();
  EXPECT_EQ(M_MENU(0, 1, 1, 0, &pm, nullptr), 2);
}

// A menu opened while the left button is still down (a legend acted on at its
// press): the driver's reset at the start forgets the button, and the release that
// follows is no click of the menu's; two clicks on option 2 choose it.
TEST(MenuOpenedByAPress, TheOpeningReleaseIsNoClick) {
  Headless h;
  M_EXIST();
  plat::mouse_feed({plat::MouseEvent::Press, 0, 23, 60});
  int16_t ax = 3, bx = 0, cx = 0, dx = 0;
  M_STATUS(&ax, &bx, &cx, &dx);
  ASSERT_EQ(bx, 1);
  h.wait(300).release(0, 23, 60).click(0, 7, 12).click(0, 7, 12);
  pmenu pm = SetFileMenu();
  mmenu mm = WholeScreen();
  mm.numkeys = 1;
  mm.keymap[0] = {53, 66, 23, 23, 0, 'G'};
  EXPECT_EQ(M_MENU(0, 1, 1, 0, &pm, &mm), 2);
  EXPECT_EQ(h.steps_left(), 0u);
}

TEST(Menu, ClickOnAnotherCellOfTheRowOnlyMovesTheCell) {
  {
    Headless h;
    h.click(0, 8, 12).click(0, 8, 13).key(27);
    pmenu pm = ThreeOptions();
    EXPECT_EQ(M_MENU(0, 1, 0, 0, &pm, nullptr), 0);
    // Column 13 holds the hot letter h in its own colour, so the bar is checked one column further
    // on.
    EXPECT_EQ(Headless::attr(0, 8, 14), kBar);  // the bar stands on option 3
  }
  Headless h;
  h.click(0, 8, 12).click(0, 8, 13).click(0, 8, 13);
  pmenu pm = ThreeOptions();
  EXPECT_EQ(M_MENU(0, 1, 1, 0, &pm, nullptr), 3);
}

TEST(Menu, ClickOnTheFrameDoesNothing) {
  Headless h;
  mmenu mm = WholeScreen();
  h.click(0, 5, 12).click(0, 5, 12).key(13);
  pmenu pm = ThreeOptions();
  EXPECT_EQ(M_MENU(0, 1, 1, 0, &pm, &mm), 1);
}

TEST(Menu, KeymapZoneGivesItsCode) {
  struct Row {
    // A zone click returns 1000 plus the code for a plain key and 2000 plus the scan code for an
    // extended one: 27 gives 1027 and 59 gives 2059. This keeps them apart from option numbers and
    // from keys really pressed.
    int ext, key, row, col, result;
  } rows[] = {{1, 59, 24, 75, 2059}, {0, 27, 24, 70, 1027}};
  for (const Row& r : rows) {
    Headless h;
    mmenu mm = WholeScreen();
    mm.numkeys = 1;
    mm.keymap[0] = {70, 79, 24, 24, static_cast<int16_t>(r.ext), static_cast<int16_t>(r.key)};
    h.click(0, r.row, r.col);
    pmenu pm = ThreeOptions();
    EXPECT_EQ(M_MENU(0, 1, 1, 0, &pm, &mm), r.result);
  }
}

TEST(Menu, LastOfOverlappingZonesCountsAndUnusedZonesAreIgnored) {
  mmenu mm = WholeScreen();
  mm.numkeys = 2;
  mm.keymap[0] = {0, 79, 24, 24, 1, 59};
  mm.keymap[1] = {10, 20, 24, 24, 1, 60};
  mm.keymap[2] = {0, 79, 0, 24, 1, 61};  // beyond numkeys
  {
    Headless h;
    h.click(0, 24, 15);
    pmenu pm = ThreeOptions();
    EXPECT_EQ(M_MENU(0, 1, 1, 0, &pm, &mm), 2060);
  }
  Headless h;
  // This cell lies only in the third zone, which numkeys leaves out, so the click has no effect
  // and Esc ends the menu.
  h.click(0, 2, 2).key(27);
  pmenu pm = ThreeOptions();
  EXPECT_EQ(M_MENU(0, 1, 1, 0, &pm, &mm), 0);
}

TEST(Menu, InvalidPage) {
  Headless h;
  pmenu pm = ThreeOptions();
  // The script is empty, so the page must be refused before any key is read.
  EXPECT_EQ(M_MENU(4, 1, 1, 0, &pm, nullptr), -1);
  EXPECT_EQ(M_MENU(-1, 1, 1, 0, &pm, nullptr), -1);
  EXPECT_STREQ(pm.opts[0], "\x01One");  // nothing padded either
}

}  // namespace
