// The help viewer on the headless screen over help files made by the real
// KXAIDGEN: the choice between the two files and its memory, the messages,
// scrolling and the scroll bar, highlight counts in a text and the mouse.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>
#include <string>

#include "platform/dosfs.h"
#include "platform/headless.h"
#include "search/kxlocate.h"
#include "test_support.h"

namespace {

using plat::Headless;

enum : int { kHome = 71, kUp = 72, kPgUp = 73, kEnd = 79, kDown = 80, kPgDn = 81, kAltS = 31 };

// "<name> line 0" .. "<name> line n-1", CR LF ended.
std::string Lines(const std::string& name, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += name + " line " + std::to_string(i) + "\r\n";
  return s;
}

class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    kxtest::MakeDirs(dir_.file("DB"));
    kxtest::MakeDirs(dir_.file("KX"));
    // Database help: general text, field 0 (topic 1), field 2 (topic 3).
    kxtest::WriteFile(dir_.file("DB/D.TXT"), "General database help\r\n");
    kxtest::WriteFile(dir_.file("DB/D0.TXT"), "Help on field zero\r\n");
    kxtest::WriteFile(dir_.file("DB/D2.TXT"), Lines("Field two", 100));
    // Program help: topics 1, 2, 3, 4 and 5 (no topic 6).
    kxtest::WriteFile(dir_.file("KX/K0.TXT"), "Usage text\r\n");
    kxtest::WriteFile(dir_.file("KX/K1.TXT"), "Main menu help\r\nPress \x05<ESC> to leave\r\n");
    kxtest::WriteFile(dir_.file("KX/K2.TXT"), Lines("Twenty", 20));
    kxtest::WriteFile(dir_.file("KX/K3.TXT"), Lines("TwentyOne", 21));
    kxtest::WriteFile(dir_.file("KX/K4.TXT"), "Logic help\r\n");
    kxtest::WriteFile(dir_.file("KX/K5.TXT"), Lines("Browse", 100));
    const std::map<std::string, std::string> env = {{"KX_DRIVES", "C=" + dir_.path()}};
    ASSERT_EQ(kxtest::Run("kxaidgen", {"C:\\DB\\D", "C:\\DB\\DB.HLP"}, dir_.path(), env).exit_code, 0);
    ASSERT_EQ(kxtest::Run("kxaidgen", {"C:\\KX\\K", "C:\\KX\\KXLOCATE.HLP"}, dir_.path(), env).exit_code, 0);
    plat::set_drive_map("C=" + dir_.path());
    std::strcpy(DBHelp, "C:\\DB\\DB.HLP");
    std::strcpy(KXHelp, "C:\\KX\\KXLOCATE.HLP");
    Mouse = 1;
    MouseDelay = 100;
    MouseDelayDec = 4;
  }
  void TearDown() override { plat::set_drive_map(""); }

  static std::string Row(int page, int row) { return Headless::text(page, row, 2, 40); }
  static bool StartsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

  kxtest::TempDir dir_;
};

TEST_F(Help, MenuChoiceIsRememberedAndEscInTheMenuDrawsNoHelp) {
  {  // first time: "Database info" preselected
    Headless h;
    h.key(13).key(27);
    HelpScreens(1, 0);
    EXPECT_TRUE(StartsWith(Row(1, 4), "General database help"));
    EXPECT_EQ(Headless::shown_page(), 0);
  }
  {  // Program info by its hot letter
    Headless h;
    h.key('p').key(27);
    HelpScreens(1, 0);
    EXPECT_TRUE(StartsWith(Row(1, 4), "Main menu help"));
  }
  {  // the next menu starts on Program info
    Headless h;
    h.key(13).key(27);
    HelpScreens(3, 3);
    EXPECT_TRUE(StartsWith(Row(1, 4), "TwentyOne line 0"));
  }
  {  // Esc in the menu: back with page 0 shown, the text area blank, no head
    Headless h;
    h.key(27);
    HelpScreens(2, 1);
    EXPECT_EQ(Headless::shown_page(), 0);
    EXPECT_EQ(Headless::text(1, 4, 1, 78), std::string(78, ' '));
    EXPECT_EQ(Headless::text(1, 0, 31, 13), std::string(13, ' '));
  }
}

TEST_F(Help, NoDatabaseTopicOpensTheProgramTopicAtOnce) {
  Headless h;
  h.key(27);
  HelpScreens(4, -1);
  EXPECT_TRUE(StartsWith(Row(1, 4), "Logic help"));
  EXPECT_EQ(Headless::text(1, 0, 31, 13), "KXLOCATE HELP");
  EXPECT_EQ(Headless::text(1, 1, 4, 68),
            "SCROLL:  MOUSE, or \x18 <PgUp> <HOME>       <ESC>,<RMouse> - exit HELP ");
  EXPECT_EQ(Headless::attrs(1, 1, 25, 6), std::string(6, static_cast<char>(Color11)));
  EXPECT_EQ(Headless::text(1, 2, 4, 34), "INFO  :            \x19 <PgDn> <END> ");
  EXPECT_EQ(Headless::text(1, 2, 45, 25), "<@S>    - exchange Screen");
  EXPECT_EQ(Headless::shown_page(), 0);
  EXPECT_TRUE(Headless::cursor_hidden());
}

TEST_F(Help, UsageAtStartUpIsDrawnOnPageZero) {
  Headless h;
  h.key(27);
  HelpScreens(0, 0);
  EXPECT_TRUE(StartsWith(Row(0, 4), "Usage text"));
  EXPECT_EQ(Headless::text(0, 2, 45, 4), "    ") << "no Alt-S legend on page 0";
}

TEST_F(Help, MessagesOfMissingFilesAndTopics) {
  struct Case {
    const char* db_help;
    int kx, db;
    const char* message;
  };
  const Case cases[] = {
      {"C:\\DB\\NONE.HLP", 1, 0, " NO HELP FILE AVAILABLE FOR THIS DATABASE."},
      {"C:\\DB\\DB.HLP", 2, 2, " NO HELP INFORMATION FOR THIS TOPIC."},  // field 1 has no text
  };
  for (const Case& c : cases) {
    std::strcpy(DBHelp, c.db_help);
    Headless h;
    // The menu (Database info), the message's any-key wait.
    h.key('d').key(' ');
    HelpScreens(c.kx, c.db);
    EXPECT_EQ(Headless::text(1, 7, 4, static_cast<int>(std::strlen(c.message))), c.message);
    EXPECT_EQ(Headless::attr(1, 7, 4), Color13);
    EXPECT_EQ(h.steps_left(), 0u);
    EXPECT_EQ(Headless::shown_page(), 0);
  }
  std::strcpy(KXHelp, "C:\\KX\\NONE.HLP");
  Headless h;
  h.key(' ');
  HelpScreens(7, -1);
  EXPECT_EQ(Headless::text(1, 7, 4, 42), " NO HELP FILE AVAILABLE FOR THIS DATABASE.");
}

TEST_F(Help, ScrollingAndTheScrollBar) {
  struct Case {
    int kx;
    std::vector<int> keys;   // extended keys before Esc
    const char* top;         // first line shown at row 4
    int thumb;               // row of the thumb in column 79, 0: no scroll bar
  };
  const Case cases[] = {
      {2, {kDown, kPgDn, kEnd}, "Twenty line 0", 0},
      {3, {kPgDn}, "TwentyOne line 1", 23},
      {3, {kPgDn, kUp}, "TwentyOne line 0", 4},
      {5, {kEnd}, "Browse line 80", 23},
      {5, {kEnd, kHome}, "Browse line 0", 4},
      {5, {kPgDn, kPgDn, kDown}, "Browse line 41", 5 + 41 * 18 / 80},
      {5, {kEnd, kPgUp}, "Browse line 60", 5 + 60 * 18 / 80},
  };
  for (const Case& c : cases) {
    Headless h(false);
    Mouse = 0;
    for (int k : c.keys) h.ext(k);
    h.key(27);
    HelpScreens(c.kx, -1);
    EXPECT_TRUE(StartsWith(Row(1, 4), c.top)) << c.kx << ": " << Row(1, 4);
    if (c.thumb == 0) {
      for (int r = 4; r <= 23; ++r) EXPECT_EQ(Headless::ch(1, r, 79), 186) << r;
    } else {
      EXPECT_EQ(Headless::ch(1, c.thumb, 79), 219) << c.kx << " " << c.top;
      EXPECT_EQ(Headless::ch(1, 4, 79), c.thumb == 4 ? 219 : 30);
      EXPECT_EQ(Headless::ch(1, 23, 79), c.thumb == 23 ? 219 : 31);
    }
  }
}

TEST_F(Help, EndShowsTheLastTwentyLines) {
  Headless h(false);
  Mouse = 0;
  h.ext(kEnd).key(27);
  HelpScreens(5, -1);
  for (int r = 4; r <= 23; ++r)
    EXPECT_TRUE(StartsWith(Row(1, r), "Browse line " + std::to_string(76 + r))) << Row(1, r);
}

TEST_F(Help, HighlightCountsOfTheText) {
  Headless h;
  h.key('p').key(27);
  HelpScreens(1, 0);
  EXPECT_TRUE(StartsWith(Row(1, 5), "Press <ESC> to leave"));
  EXPECT_EQ(Headless::attrs(1, 5, 8, 5), std::string(5, static_cast<char>(Color13)));
  EXPECT_EQ(Headless::attr(1, 5, 2), Color12);
}

TEST_F(Help, MouseLegendZonesAndTheRightButton) {
  struct Case {
    int row, col;
    const char* top;
  };
  const Case cases[] = {
      {2, 25, "Browse line 20"},  // PgDn
      {2, 36, "Browse line 80"},  // End
      {2, 23, "Browse line 1"},   // Down arrow of the legend
      {2, 37, "Browse line 0"},   // beside End: nothing
      {12, 79, "Browse line 20"}, // scroll bar below the thumb: PgDn
  };
  for (const Case& c : cases) {
    Headless h;
    h.click(0, c.row, c.col).click(1, 10, 10);
    HelpScreens(5, -1);
    EXPECT_TRUE(StartsWith(Row(1, 4), c.top)) << c.row << "," << c.col << ": " << Row(1, 4);
    EXPECT_EQ(Headless::shown_page(), 0);
  }
  Headless h;  // Esc by its legend zone, on the press
  h.press(0, 1, 47);
  HelpScreens(5, -1);
  EXPECT_EQ(h.steps_left(), 0u);
}

TEST_F(Help, HeldButtonRepeatsWithAShrinkingPause) {
  Headless h;
  h.press(0, 23, 79);
  for (int i = 0; i < 5; ++i) h.wait(0);
  h.release(0, 23, 79).click(1, 10, 10);
  int64_t t0 = h.now_ms();
  HelpScreens(5, -1);
  // Down on every round the button was held, each after its pause: 100, 96, 92 ...
  int64_t elapsed = h.now_ms() - t0;
  std::string top = Row(1, 4);
  ASSERT_TRUE(StartsWith(top, "Browse line ")) << top;
  int repeats = std::stoi(top.substr(12));
  ASSERT_GE(repeats, 3);
  int64_t pauses = 0;
  for (int i = 0; i < repeats; ++i) pauses += 100 - 4 * i;
  EXPECT_EQ(elapsed, pauses);
}

TEST_F(Help, AltSShowsTheScreenBehindUntilAKey) {
  Headless h(false);
  Mouse = 0;
  SHOWSTR(0, 10, 10, 0x07, "behind the help");
  h.ext(kAltS).key(' ').key(27);
  HelpScreens(4, -1);
  EXPECT_EQ(Headless::text(0, 10, 10, 15), "behind the help");
  EXPECT_EQ(h.steps_left(), 0u);
}

}  // namespace
