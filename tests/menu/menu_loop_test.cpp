// The launcher's menu on the headless screen: what POPX draws and how it answers
// keys and the mouse, and RunMenu's loop: programs started with their vectors,
// sub-menus opened in-process, the help box, a failed start, the screen at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KX_TOOLS/kx_tools.h"
#include "menu/kxpick.h"
#include "platform/sound.h"
#include "tests/KX_TOOLS/script_keys.h"
#include "tests/menu/menu_fixture.h"

namespace {

using kxtest::Ext;
using kxtest::GoodMenu;
using kxtest::MenuDrive;
using kxtest::ShotScreen;
using kxtest::SubMenu;
using plat::Headless;

constexpr int kEsc = 27, kEnter = 13;
constexpr int kMouseUp = -3, kMouseDown = -4, kMouseSideways = -5;

// Reads a menu file as the top menu and gives POPX its records.
class Popx {
 public:
  explicit Popx(const std::string& file) {
    level = 0;
    ReadMenuFile(file.c_str(), mf_);
    level = -1;
  }
  ~Popx() { ReleaseMenuFile(mf_); }
  MenuFile& file() { return mf_; }
  int16_t run(int16_t start) { return POPX(start, mf_.menu); }

 private:
  MenuFile mf_;
};

// Script numbers: characters, Ext(scan), clicks (kxtest), and vertical or sideways
// pointer motion of one step (a move of one row or two columns).
void Script(Headless& h, const std::vector<int>& script) {
  for (int k : script) {
    // The first report only places the pointer; an ignored key keeps the two moves apart.
    if (k == kMouseUp) h.move(12, 40).ext(16).move(11, 40);
    else if (k == kMouseDown) h.move(12, 40).ext(16).move(13, 40);
    else if (k == kMouseSideways) h.move(12, 40).ext(16).move(12, 42);
    else kxtest::Play(h, {k});
  }
}

std::string Text(int row, int col, int n) { return Headless::utf8(0, row, col, n); }

std::string Line(const std::string& screen, int row) {
  size_t at = 0;
  for (int r = 0; r < row && at != std::string::npos; ++r) at = screen.find('\n', at) + 1;
  return screen.substr(at, screen.find('\n', at) - at);
}

TEST(Popx, DrawsMenuMessageBoxAndTitle) {
  MenuDrive drive;
  drive.write("TOP.MNU", GoodMenu());
  Headless h;
  h.key(kEsc);
  Popx p("C:\\TOP.MNU");
  ASSERT_EQ(p.file().read_error, 0);
  EXPECT_EQ(p.run(1), 0);

  // Widest line "Missing program" (15): the box spans columns 10-28, rows 5-10.
  EXPECT_EQ(Text(5, 10, 19), "╔◄ Tools ►════════╗");
  EXPECT_EQ(Text(6, 10, 19), "║ Run the stub    ║");
  EXPECT_EQ(Text(7, 10, 19), "║ Sub menu        ║");
  EXPECT_EQ(Text(8, 10, 19), "║ Missing program ║");
  EXPECT_EQ(Text(9, 10, 19), "║ <ESC> to exit   ║");
  EXPECT_EQ(Text(10, 10, 19), "╚═════════════════╝");
  EXPECT_EQ(Headless::attrs(0, 5, 10, 1), "\x1f");
  // The bar on line 1 with the hot letter in the bar's background and the letter's colour.
  EXPECT_EQ(Headless::attrs(0, 6, 11, 17), "\x70\x7e" + std::string(15, '\x70'));
  EXPECT_EQ(Headless::attrs(0, 7, 11, 4), "\x17\x1e\x17\x17");
  EXPECT_EQ(Headless::attrs(0, 9, 12, 6), "\x1e\x1e\x1e\x1e\x1e\x17");
  // The message box over columns 40-56, its texts in the message colour.
  EXPECT_EQ(Text(3, 40, 17), "╔═══════════════╗");
  EXPECT_EQ(Text(4, 40, 17), "║ First message ║");
  EXPECT_EQ(Text(5, 40, 17), "║ Second        ║");
  EXPECT_EQ(Text(6, 40, 17), "╚═══════════════╝");
  EXPECT_EQ(Headless::attrs(0, 4, 40, 3), "\x17\x1e\x1e");
  EXPECT_TRUE(Headless::cursor_hidden());
}

TEST(Popx, TitleWidthDecidesWhereItShows) {
  struct Case {
    size_t length;
    const char* row5;   // columns 10-31
  };
  // The box is 19 wide (menu_len 15): up to 13 letters fit, up to 16 run over the
  // corner, 17 are not drawn.
  const Case cases[] = {
      {13, "╔◄ TTTTTTTTTTTTT ►╗   "},
      {16, "╔◄ TTTTTTTTTTTTTTTT ► "},
      {17, "╔═════════════════╗   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    MenuDrive drive;
    std::vector<std::string> lines = GoodMenu();
    lines[7] = std::string(c.length, 'T') + "~";
    lines[3] = "0";
    lines.erase(lines.begin() + 4, lines.begin() + 6);   // no message box in the way
    drive.write("TOP.MNU", lines);
    Headless h;
    h.key(kEsc);
    Popx p("C:\\TOP.MNU");
    ASSERT_EQ(p.file().read_error, 0);
    p.run(1);
    EXPECT_EQ(Text(5, 10, 22), c.row5);
  }
}

struct KeyCase {
  const char* what;
  int start;
  std::vector<int> script;
  int result;
};
std::ostream& operator<<(std::ostream& o, const KeyCase& c) { return o << c.what; }

class PopxKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PopxKeys, Result) {
  const KeyCase& c = GetParam();
  MenuDrive drive;
  drive.write("TOP.MNU", GoodMenu());
  Headless h;
  Script(h, c.script);
  Popx p("C:\\TOP.MNU");
  EXPECT_EQ(p.run(static_cast<int16_t>(c.start)), c.result);
  EXPECT_EQ(h.steps_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PopxKeys,
    ::testing::Values(
        KeyCase{"enter on the start line", 2, {kEnter}, 2},
        KeyCase{"start above the lines is the last", 9, {kEnter}, 4},
        KeyCase{"start 0 is the first", 0, {kEnter}, 1},
        KeyCase{"up from the first goes to the esc line", 1, {Ext(72), kEnter}, 4},
        KeyCase{"down from the esc line goes to the first", 1, {Ext(79), Ext(80), kEnter}, 1},
        KeyCase{"home", 3, {Ext(71), kEnter}, 1},
        KeyCase{"end", 1, {Ext(79), kEnter}, 4},
        KeyCase{"hot letter in lower case", 1, {'m'}, 3},
        KeyCase{"hot letter in upper case", 1, {'S'}, 2},
        KeyCase{"a letter without its line does nothing", 1, {'x', kEnter}, 1},
        KeyCase{"esc", 2, {kEsc}, 0},
        KeyCase{"right button", 2, {kxtest::kRightClick}, 0},
        KeyCase{"left button chooses the bar's line", 1, {Ext(80), kxtest::kLeftClick}, 2},
        KeyCase{"unused extended key ends with its code", 1, {Ext(60)}, 60},
        KeyCase{"F1 ends with its code", 1, {Ext(59)}, 59},
        KeyCase{"scan codes of 26 and below are ignored", 1, {Ext(16), kEnter}, 1},
        KeyCase{"mouse up on the first line stays", 1, {kMouseUp, kEnter}, 1},
        KeyCase{"mouse down moves one line", 1, {kMouseDown, kEnter}, 2},
        KeyCase{"mouse down on the last line stays", 4, {kMouseDown, kEnter}, 4},
        KeyCase{"sideways motion does nothing", 2, {kMouseSideways, kEnter}, 2}));

TEST(Popx, LastLineWithTheHotLetterWins) {
  MenuDrive drive;
  std::vector<std::string> lines = GoodMenu();
  lines[11] = "`Alpha~";
  lines[12] = "`Another~";
  lines[13] = "b`ack~";
  drive.write("TOP.MNU", lines);
  Headless h;
  h.key('a');
  Popx p("C:\\TOP.MNU");
  EXPECT_EQ(p.run(1), 3);   // "b`ack" has its mark before 'a' too
  // The chosen line carries the bar.
  EXPECT_EQ(Headless::attrs(0, 8, 11, 1), "\x70");
}

// A clock that keeps the screen whenever the program pauses.
class PauseShots : public plat::SoundClock {
 public:
  void bell() override { ++bells; }
  void tone(unsigned, unsigned) override {}
  void wait_ms(unsigned ms) override {
    waited.push_back(ms);
    shots.push_back(Headless::screen_utf8(0));
  }
  int64_t now_ms() override { return 0; }
  std::vector<unsigned> waited;
  std::vector<std::string> shots;
  int bells = 0;
};

TEST(RunMenu, StartsTheProgramWithItsVector) {
  MenuDrive drive;
  drive.write("TOP.MNU", GoodMenu());
  ShotScreen h;
  Script(h, {kEnter, kEsc});
  h.count_steps();
  EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 1);
  EXPECT_EQ(drive.runs(), std::vector<std::string>{"stub|stub|alpha"});
  EXPECT_EQ(h.suspends(), 1);
  EXPECT_EQ(h.resumes(), 1);
  EXPECT_EQ(level, -1);
  // The menu screen: banner and help legend in a frame over rows 0-2.
  ShotScreen::Shot first = h.before(0);
  EXPECT_EQ(first.text(0, 0, 3), "╔══");
  EXPECT_EQ(first.text(1, 0, 80), "║  KXPICK 7.3" + std::string(56, ' ') + "<F1>=HELP ║");
  EXPECT_EQ(first.text(2, 77, 3), "══╝");
  // The program starts with the cursor shown in shape 2 over the menu as it was.
  ASSERT_EQ(h.starts(), 1u);
  EXPECT_EQ(h.at_start(0).text(6, 10, 19), "║ Run the stub    ║");
  EXPECT_TRUE(h.cursor_shown_at_start(0));
  // Esc clears the screen in 17h.
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(Headless::text(0, r, 0, 80), std::string(80, ' ')) << r;
    EXPECT_EQ(Headless::attrs(0, r, 0, 80), std::string(80, '\x17')) << r;
  }
  EXPECT_FALSE(Headless::cursor_hidden());
}

TEST(RunMenu, LegendHighlight) {
  MenuDrive drive;
  drive.write("TOP.MNU", GoodMenu());
  ShotScreen h;
  Script(h, {kEsc});
  h.count_steps();
  EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 1);
  EXPECT_EQ(h.before(0).attrs(1, 69, 10), "\x1c\x1c\x1c\x1c\x17\x17\x17\x17\x17\x17");
  EXPECT_EQ(h.before(0).attrs(1, 3, 10), std::string(10, '\x17'));
}

TEST(RunMenu, FailedStartShowsTheReasonForTwoSeconds) {
  MenuDrive drive;
  drive.write("TOP.MNU", GoodMenu());
  Headless h;
  PauseShots clock;
  plat::set_sound_clock(&clock);
  // Option 3 names a program that does not exist; its next option is the ESC line,
  // so Enter then leaves the menu.
  Script(h, {'m', kEnter});
  EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 1);
  EXPECT_EQ(h.steps_left(), 0u);
  plat::set_sound_clock(nullptr);
  ASSERT_EQ(clock.waited, std::vector<unsigned>{2000});
  EXPECT_EQ(Line(clock.shots[0], 24), "No such file or directory" + std::string(55, ' '));
  EXPECT_TRUE(drive.runs().empty());
}

TEST(RunMenu, ErrorTextAttribute) {
  MenuDrive drive;
  drive.write("TOP.MNU", GoodMenu());
  Headless h;
  struct AttrAtPause : PauseShots {
    void wait_ms(unsigned ms) override {
      PauseShots::wait_ms(ms);
      attrs = Headless::attrs(0, 24, 0, 26);
    }
    std::string attrs;
  } clock;
  plat::set_sound_clock(&clock);
  Script(h, {'m', kEnter});
  RunMenu("C:\\TOP.MNU");
  plat::set_sound_clock(nullptr);
  EXPECT_EQ(clock.attrs, std::string(25, '\x47') + "\x17");
}

// Keys after which the menu shows again with the bar on its start line (option 1).
TEST(RunMenu, HelpAndUnusedKeysKeepTheStartLine) {
  const std::vector<std::vector<int>> scripts = {
      {Ext(80), Ext(59), 'x', kEnter, kEsc},   // F1, a key for the help box, Enter
      {Ext(80), Ext(84), 'x', kEnter, kEsc},   // Shift-F1
      {Ext(80), Ext(60), kEnter, kEsc},        // F2
  };
  for (const auto& script : scripts) {
    MenuDrive drive;
    drive.write("TOP.MNU", GoodMenu());
    ShotScreen h;
    Script(h, script);
    h.count_steps();
    EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 1);
    EXPECT_EQ(drive.runs(), std::vector<std::string>{"stub|stub|alpha"});
    EXPECT_EQ(h.steps_left(), 0u);
  }
}

TEST(RunMenu, HelpBox) {
  MenuDrive drive;
  drive.write("TOP.MNU", GoodMenu());
  ShotScreen h;
  Script(h, {Ext(59), 'x', kEsc});
  h.count_steps();
  EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 1);
  ShotScreen::Shot help = h.before(1);
  EXPECT_EQ(help.text(19, 7, 2), "╔═");
  EXPECT_EQ(help.text(19, 72, 2), "═╗");
  EXPECT_EQ(help.text(24, 7, 1), "╚");
  EXPECT_EQ(help.text(20, 6, 68), " ║ Use arrow keys or mouse to highlight an option." + std::string(17, ' ') + "║");
  EXPECT_EQ(help.text(21, 9, 64), "Hit <ENTER>, <LMouse>, or highlighted key to execute the option.");
  EXPECT_EQ(help.text(22, 9, 35), "Hit <ESCape> or <RMouse> to cancel.");
  EXPECT_EQ(help.text(23, 8, 45), " Strike any key or mouse button to continue. ");
  EXPECT_EQ(help.attrs(23, 8, 1), "\x1f");
  // The area comes back after the key: the menu under it is whole again.
  EXPECT_EQ(h.before(2).page, h.before(0).page);
}

TEST(RunMenu, WaysOut) {
  const std::vector<std::vector<int>> scripts = {
      {kEsc}, {kxtest::kRightClick}, {Ext(79), kEnter}, {Ext(72), kxtest::kLeftClick}};
  for (const auto& script : scripts) {
    MenuDrive drive;
    drive.write("TOP.MNU", GoodMenu());
    Headless h;
    Script(h, script);
    EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 1);
    EXPECT_EQ(h.steps_left(), 0u);
    EXPECT_TRUE(drive.runs().empty());
  }
}

TEST(RunMenu, SavedScreenComesBack) {
  for (bool save : {false, true}) {
    SCOPED_TRACE(save);
    MenuDrive drive;
    std::vector<std::string> lines = GoodMenu();
    if (save) lines.push_back("1");
    drive.write("TOP.MNU", lines);
    Headless h;
    SHOWSTR(0, 12, 0, 0x07, "before the menu");
    Script(h, {kEnter, kEsc});
    EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 1);
    EXPECT_EQ(Text(12, 0, 15), save ? "before the menu" : std::string(15, ' '));
    EXPECT_EQ(Headless::attr(0, 12, 0), save ? 0x07 : 0x17);
  }
}

TEST(RunMenu, SubMenuRunsInProcessWithItsOwnEscLine) {
  MenuDrive drive;
  drive.write("TOP.MNU", GoodMenu());
  drive.write("SUB.MNU", SubMenu());
  ShotScreen h;
  // Open the sub-menu, start its first option, leave it, leave the top menu.
  Script(h, {'s', kEnter, kEsc, kEsc});
  h.count_steps();
  EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 1);
  EXPECT_EQ(drive.runs(), std::vector<std::string>{"stub|stub|beta"});
  EXPECT_EQ(h.suspends(), 1);   // only the program, not the sub-menu
  // The sub-menu: no message box, no title (colour word 0), its ESC line.
  ShotScreen::Shot sub = h.before(1);
  // The ESC line's byte 5 counts in the width as a character: the box is 23 wide.
  EXPECT_EQ(sub.text(8, 20, 23), "╔═════════════════════╗");
  EXPECT_EQ(sub.text(11, 20, 23), "║ <ESC> to Prev Menu  ║");
  EXPECT_EQ(sub.text(12, 20, 23), "╚═════════════════════╝");
  EXPECT_EQ(sub.text(3, 0, 80), std::string(80, ' '));
  // Back in the top menu with the bar on the option's next option (2).
  ShotScreen::Shot top = h.before(3);
  EXPECT_EQ(top.text(9, 10, 19), "║ <ESC> to exit   ║");
  EXPECT_EQ(top.attrs(7, 11, 2), "\x70\x7e");
  EXPECT_EQ(h.steps_left(), 0u);
}

TEST(RunMenu, BarReturnsToNextOption) {
  MenuDrive drive;
  std::vector<std::string> lines = GoodMenu();
  lines[15] = "1 3 3";   // after option 1, the bar stands on option 3
  drive.write("TOP.MNU", lines);
  Headless h;
  PauseShots clock;
  plat::set_sound_clock(&clock);
  // Enter starts option 1; the next Enter picks option 3 (a failed start, then the ESC line).
  Script(h, {kEnter, kEnter, kEnter});
  EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 1);
  plat::set_sound_clock(nullptr);
  EXPECT_EQ(drive.runs(), std::vector<std::string>{"stub|stub|alpha"});
  EXPECT_EQ(clock.waited.size(), 1u);
}

TEST(RunMenu, SelfNamingSubMenuNestsOneLevelEachTime) {
  MenuDrive drive;
  drive.write("TOP.MNU", GoodMenu());
  drive.write("SUB.MNU", SubMenu("C:\\SUB.MNU"));
  ShotScreen h;
  // Top -> SUB (level 1) -> SUB again (level 2), run beta there, then one Esc per level.
  Script(h, {'s', 'd', kEnter, kEsc, kEsc, kEsc});
  h.count_steps();
  EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 1);
  EXPECT_EQ(drive.runs(), std::vector<std::string>{"stub|stub|beta"});
  EXPECT_EQ(h.steps_left(), 0u);
  EXPECT_EQ(h.before(4).text(11, 20, 23), "║ <ESC> to Prev Menu  ║");
  EXPECT_EQ(h.before(5).text(9, 10, 19), "║ <ESC> to exit   ║");
  EXPECT_EQ(level, -1);
}

// Sub-menus open 32 levels below the top one; a further one only beeps and the
// menu stays, so one Esc per open level still leads out.
TEST(RunMenu, NestingStopsAt32LevelsWithABeep) {
  MenuDrive drive;
  drive.write("TOP.MNU", GoodMenu());
  drive.write("SUB.MNU", SubMenu("C:\\SUB.MNU"));
  Headless h;
  PauseShots clock;
  plat::set_sound_clock(&clock);
  std::vector<int> script{'s'};
  script.insert(script.end(), 32, 'd');   // levels 2 to 32, then the refused one
  script.insert(script.end(), 33, kEsc);  // levels 32 down to the top
  Script(h, script);
  EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 1);
  plat::set_sound_clock(nullptr);
  EXPECT_EQ(clock.bells, 1);
  EXPECT_EQ(h.steps_left(), 0u);
  EXPECT_EQ(level, -1);
}

TEST(RunMenu, FaultySubMenuReturnsToItsParent) {
  // At level 1 the report shows without waiting; the top menu takes over at once.
  {
    MenuDrive drive;
    drive.write("TOP.MNU", GoodMenu());
    ShotScreen h;
    Script(h, {'s', kEsc});
    h.count_steps();
    EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 1);
    EXPECT_EQ(ret_val, 1);
    EXPECT_EQ(h.before(1).text(9, 10, 19), "║ <ESC> to exit   ║");
  }
  // At level 2 the report waits for a key.
  {
    MenuDrive drive;
    drive.write("TOP.MNU", GoodMenu());
    drive.write("SUB.MNU", SubMenu("C:\\NONE.MNU"));
    ShotScreen h;
    Script(h, {'s', 'd', 'x', kEsc, kEsc});
    h.count_steps();
    EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 1);
    ShotScreen::Shot report = h.before(2);
    EXPECT_EQ(report.text(2, 0, 46), "║    Error reading menu data from C:\\NONE.MNU.");
    EXPECT_EQ(report.text(4, 5, 44), "C:\\NONE.MNU NOT FOUND -- ABORTING KXPICK.EXE");
    EXPECT_EQ(report.text(9, 5, 45), " Strike any key or mouse button to continue. ");
    EXPECT_EQ(report.attrs(9, 5, 1), "\x1f");
    EXPECT_EQ(h.before(3).text(11, 20, 23), "║ <ESC> to Prev Menu  ║");
    EXPECT_EQ(h.steps_left(), 0u);
  }
}

TEST(RunMenu, LauncherNameWithExtensionOrDirectoryIsAProgram) {
  for (const char* name : {"KXPICK.EXE", "C:\\BIN\\KXPICK"}) {
    SCOPED_TRACE(name);
    MenuDrive drive;
    std::vector<std::string> lines = GoodMenu();
    lines[18] = std::string("C:\\BIN\\STUB.EXE,") + name + ",C:\\SUB.MNU,";
    drive.write("TOP.MNU", lines);
    drive.write("SUB.MNU", SubMenu());
    Headless h;
    Script(h, {'s', kEsc});
    EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 1);
    EXPECT_EQ(drive.runs(), std::vector<std::string>{std::string("stub|") + name + "|C:\\SUB.MNU"});
  }
}

}  // namespace
