// The real terminal: the screen probe runs in a tmux pane; the test reads the
// pane's text and colours back, types keys and mouse reports into it and checks
// the codes it echoes, shows the screen while the program works, and checks that
// the terminal is given back at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "tmux_pane.h"

namespace {

using kxtest::Lines;

// The pane's cells as capture-pane -e shows them: each cell's character (UTF-8)
// and its colours, read back into a DOS attribute (bright foreground as the
// intensity bit, blink as bit 7).
struct Cell {
  std::string ch;
  int attr = -1;
};
std::vector<std::vector<Cell>> ParseColours(const std::string& capture) {
  static const int kDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};   // ANSI colour to DOS colour
  std::vector<std::vector<Cell>> rows;
  int fg = 7, bg = 0, blink = 0;
  for (const std::string& line : Lines(capture)) {
    std::vector<Cell> cells;
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        size_t end = line.find('m', i);
        std::stringstream ps(line.substr(i + 2, end - i - 2));
        std::string p;
        bool any = false;
        while (std::getline(ps, p, ';')) {
          any = true;
          int n = p.empty() ? 0 : std::atoi(p.c_str());
          if (n == 0) fg = 7, bg = 0, blink = 0;
          else if (n == 5) blink = 1;
          else if (n == 25) blink = 0;
          else if (n >= 30 && n <= 37) fg = kDos[n - 30];
          else if (n == 39) fg = 7;
          else if (n >= 90 && n <= 97) fg = 8 + kDos[n - 90];
          else if (n >= 40 && n <= 47) bg = kDos[n - 40];
          else if (n == 49) bg = 0;
        }
        if (!any) fg = 7, bg = 0, blink = 0;
        i = end + 1;
        continue;
      }
      size_t len = 1;
      unsigned char c = static_cast<unsigned char>(line[i]);
      if (c >= 0xF0) len = 4;
      else if (c >= 0xE0) len = 3;
      else if (c >= 0xC0) len = 2;
      cells.push_back({line.substr(i, len), fg + 16 * bg + 128 * blink});
      i += len;
    }
    rows.push_back(cells);
  }
  return rows;
}

class RealTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    tmux_ = kxtest::FindOnPath("tmux");
    ASSERT_FALSE(tmux_.empty()) << "tmux is missing: sudo apt-get install -y tmux";
  }
  std::string tmux_;
};

TEST_F(RealTerminal, DrawsBoxesColoursAndHighlights) {
  kxtest::TmuxPane t(tmux_, 100, 30, {kxtest::BinPath("kx_screen_probe")});
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("ready")) << t.Text();
  std::vector<std::string> rows = Lines(t.Text());
  ASSERT_GE(rows.size(), 16u);
  EXPECT_EQ(rows[0].rfind("╔══", 0), 0u) << rows[0];
  EXPECT_NE(rows[0].find("═╗ ┌─"), std::string::npos) << rows[0];
  EXPECT_EQ(rows[4].rfind("╟──", 0), 0u) << rows[4];
  EXPECT_NE(rows[4].find("─╢"), std::string::npos) << rows[4];
  EXPECT_EQ(rows[9].rfind("╚══", 0), 0u) << rows[9];
  EXPECT_NE(rows[6].find("┘"), std::string::npos);
  EXPECT_EQ(rows[15], "<F1>=HELP  Quit");
  EXPECT_EQ(rows[13], "reverse");

  auto cells = ParseColours(t.Colours());
  ASSERT_GE(cells.size(), 16u);
  ASSERT_GE(cells[12].size(), 80u);
  struct Expect {
    int row, col;
    const char* ch;
    int attr;
  } expect[] = {
      {0, 0, "╔", 0x1F},  {2, 3, "P", 0x1E},  {2, 10, " ", 0x1F}, {0, 41, "┌", 0x4F},
      {3, 44, "b", 0xCF}, {13, 0, "r", 0x07}, {15, 0, "<", 0x1E}, {15, 3, ">", 0x1E},
      {15, 4, "=", 0x17}, {15, 11, "Q", 0x1E}, {15, 12, "u", 0x17}, {1, 40, " ", 0x07},
  };
  for (const Expect& e : expect) {
    EXPECT_EQ(cells[e.row][e.col].ch, e.ch) << e.row << "," << e.col;
    EXPECT_EQ(cells[e.row][e.col].attr, e.attr) << e.row << "," << e.col;
  }
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(cells[12][c * 2].ch, "█");
    EXPECT_EQ(cells[12][c * 2].attr & 0x0F, c) << "colour " << c;
  }
  // The mouse pointer (shown, at the screen centre after the reset) inverts its cell.
  EXPECT_EQ(cells[12][40].attr, 0x70);
  EXPECT_EQ(t.Show("#{mouse_any_flag}#{mouse_sgr_flag}#{alternate_on}"), "110");
}

TEST_F(RealTerminal, EchoesKeyCodesAndMouseEvents) {
  kxtest::TmuxPane t(tmux_, 100, 30, {kxtest::BinPath("kx_screen_probe")});
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("ready")) << t.Text();
  struct Step {
    std::vector<std::string> keys;   // tmux key names, or raw bytes when raw is set
    std::string raw;
    const char* echo;
  } steps[] = {
      {{"F1"}, "", "kind=1 key=59 h=0 v=0"},
      {{"Enter"}, "", "kind=0 key=13 h=0 v=0"},
      {{"C-j"}, "", "kind=0 key=10 h=0 v=0"},
      {{"Escape"}, "", "kind=0 key=27 h=0 v=0"},
      {{"a"}, "", "kind=0 key=97 h=0 v=0"},
      {{"BSpace"}, "", "kind=0 key=8 h=0 v=0"},
      {{"Up"}, "", "kind=1 key=72 h=0 v=0"},
      {{"PPage"}, "", "kind=1 key=73 h=0 v=0"},
      {{"End"}, "", "kind=1 key=79 h=0 v=0"},
      {{"Home"}, "", "kind=1 key=71 h=0 v=0"},
      {{"IC"}, "", "kind=1 key=82 h=0 v=0"},
      {{"DC"}, "", "kind=1 key=83 h=0 v=0"},
      {{"C-Left"}, "", "kind=1 key=115 h=0 v=0"},
      {{"C-Home"}, "", "kind=1 key=119 h=0 v=0"},
      {{"C-Up"}, "", "kind=1 key=141 h=0 v=0"},
      {{"C-DC"}, "", "kind=1 key=147 h=0 v=0"},
      {{"S-F1"}, "", "kind=1 key=84 h=0 v=0"},
      {{"C-F1"}, "", "kind=1 key=94 h=0 v=0"},
      {{"M-F1"}, "", "kind=1 key=104 h=0 v=0"},
      {{"BTab"}, "", "kind=1 key=15 h=0 v=0"},
      {{"M-s"}, "", "kind=1 key=31 h=0 v=0"},
      {{"M-Enter"}, "", "kind=1 key=28 h=0 v=0"},
      {{"M-,"}, "", "kind=1 key=51 h=0 v=0"},
      {{"é"}, "", "kind=0 key=130 h=0 v=0"},
      {{}, "\x1b[<0;5;3M\x1b[<0;5;3m", "kind=2 key=0 h=0 v=0"},
      {{}, "\x1b[<2;5;3M\x1b[<2;5;3m", "kind=2 key=1 h=0 v=0"},
      {{}, "\x1b[<35;16;3M", "kind=0 key=0 h=1 v=0"},   // 11 cells right of the last report
      {{}, "\x1b[<35;16;1M", "kind=0 key=0 h=0 v=-1"},  // 2 rows up: 32 mickeys
  };
  int n = 0;
  for (const Step& s : steps) {
    if (s.raw.empty()) t.Keys(s.keys);
    else t.Bytes(s.raw);
    std::string want = "#" + std::to_string(++n) + " " + s.echo;
    EXPECT_TRUE(t.WaitForText(want)) << want << "\n" << Lines(t.Text())[20];
  }
  t.Keys({"Q"});
  ASSERT_TRUE(t.WaitFor([&] { return t.Show("#{pane_dead}") == "1"; }));
  // The status is there once tmux has reaped the program, which it may put off.
  std::string status = t.Show("#{pane_dead_status}");
  if (!status.empty()) {
    EXPECT_EQ(status, "0");
  }
  EXPECT_EQ(t.Show("#{mouse_any_flag}#{mouse_sgr_flag}"), "00") << "mouse reports turned off";
  // No alternate screen: the program's last screen is still there after it ended.
  std::string after = t.TextWithHistory();
  EXPECT_NE(after.find("╔══"), std::string::npos) << after;
  EXPECT_NE(after.find("done"), std::string::npos) << after;
}

// Keys typed while the notice shows wait for the screen: 'Q' does not end the probe
// unseen, and the keys come, in order, once the terminal is large enough; a click
// on the notice is no click on the hidden screen and never arrives.
TEST_F(RealTerminal, KeysTypedOnTheNoticeWaitUntilTheScreenShows) {
  kxtest::TmuxPane t(tmux_, 70, 20, {kxtest::BinPath("kx_screen_probe")});
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("80 x 25")) << t.Text();
  t.Keys({"a"});
  t.Bytes("\x1b[<0;5;3M\x1b[<0;5;3m");
  t.Keys({"b"});
  t.Keys({"Q"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(t.Show("#{pane_dead}"), "0") << "Q was taken unseen";
  EXPECT_NE(t.Text().find("80 x 25"), std::string::npos) << t.Text();
  t.Cmd({"resize-window", "-t", "t", "-x", "90", "-y", "28"});
  ASSERT_TRUE(t.WaitFor([&] { return t.Show("#{pane_dead}") == "1"; })) << t.Text();
  std::string after = t.Text();
  EXPECT_NE(after.find("#2 kind=0 key=98"), std::string::npos) << after;
  EXPECT_NE(after.find("done"), std::string::npos) << after;
}

// On a terminal larger than 80 x 25 a press beside or below the screen, and its
// release, are not taken (they used to land on the edge cells and act there); a
// click on the screen's last cell still is.
TEST_F(RealTerminal, PressesOutsideTheScreenAreIgnored) {
  kxtest::TmuxPane t(tmux_, 110, 35, {kxtest::BinPath("kx_screen_probe")});
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("ready")) << t.Text();
  t.Bytes("\x1b[<0;100;3M\x1b[<0;100;3m");   // column 99, beside the screen
  t.Bytes("\x1b[<2;5;34M\x1b[<2;5;34m");     // row 33, below it
  t.Bytes("\x1b[<0;81;26M\x1b[<0;40;10m");   // the first cell past the corner, let go on the screen
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(t.Text().find("#1 "), std::string::npos) << t.Text();
  t.Bytes("\x1b[<0;80;25M\x1b[<0;80;25m");   // the corner cell itself
  EXPECT_TRUE(t.WaitForText("#1 kind=2 key=0 h=0 v=0")) << t.Text();
  t.Keys({"z"});
  EXPECT_TRUE(t.WaitForText("#2 kind=0 key=122")) << t.Text();
}

// An idle screen sleeps until input comes: over two seconds the probe, waiting in
// GETINPUT with the mouse on, is woken a handful of times at most (it used to poll
// every 10 ms, some hundred wake-ups a second).
TEST_F(RealTerminal, AnIdleScreenSleeps) {
  kxtest::TmuxPane t(tmux_, 100, 30, {kxtest::BinPath("kx_screen_probe")});
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("ready")) << t.Text();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long before = t.Wakeups();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const long idle = t.Wakeups() - before;
  EXPECT_LE(idle, 10) << "wake-ups in two idle seconds";
  // It still wakes for input at once.
  t.Keys({"F1"});
  EXPECT_TRUE(t.WaitForText("#1 kind=1 key=59")) << t.Text();
}

TEST_F(RealTerminal, SmallTerminalGetsAMessageUntilItGrows) {
  kxtest::TmuxPane t(tmux_, 70, 20, {kxtest::BinPath("kx_screen_probe")});
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("80 x 25")) << t.Text();
  EXPECT_EQ(t.Text().find("╔"), std::string::npos);
  t.Cmd({"resize-window", "-t", "t", "-x", "90", "-y", "28"});
  ASSERT_TRUE(t.WaitForText("ready")) << t.Text();
  EXPECT_EQ(Lines(t.Text())[0].rfind("╔══", 0), 0u);
  EXPECT_EQ(t.Text().find("80 x 25"), std::string::npos);
}

// However the program ends early, the terminal is given back with mouse reports off.
TEST_F(RealTerminal, SignalOrFatalExitGivesTheTerminalBack) {
  struct Case {
    const char* name;
    int signal;        // 0: the fatal exit key instead
    const char* status;
  } cases[] = {
      {"SIGTERM", SIGTERM, ""}, {"SIGINT", SIGINT, ""}, {"SIGHUP", SIGHUP, ""},
      {"fatal exit", 0, "4"},
  };
  for (const Case& c : cases) {
    kxtest::TmuxPane t(tmux_, 100, 30, {kxtest::BinPath("kx_screen_probe")});
    ASSERT_TRUE(t.ok()) << c.name;
    ASSERT_TRUE(t.WaitForText("ready")) << c.name << "\n" << t.Text();
    EXPECT_EQ(t.Show("#{mouse_any_flag}#{mouse_sgr_flag}"), "11") << c.name;
    if (c.signal) {
      int pid = std::atoi(t.Show("#{pane_pid}").c_str());
      ASSERT_GT(pid, 0);
      ASSERT_EQ(::kill(pid, c.signal), 0);
    } else {
      t.Keys({"!"});
    }
    ASSERT_TRUE(t.WaitFor([&] { return t.Show("#{pane_dead}") == "1"; })) << c.name;
    EXPECT_EQ(t.Show("#{mouse_any_flag}#{mouse_sgr_flag}"), "00") << c.name;

    // tmux records how the program ended only once it has reaped it, and now and
    // then leaves it unreaped for a long while: the ending is checked when known.
    std::string ending = t.Show("#{pane_dead_status}#{pane_dead_signal}");
    if (ending.empty()) continue;
    if (*c.status) EXPECT_EQ(t.Show("#{pane_dead_status}"), c.status) << c.name;
    else EXPECT_EQ(t.Show("#{pane_dead_signal}"), std::to_string(c.signal)) << c.name;
  }
}

// The pid of the process whose parent is `parent`, 0 when there is none.
int ChildOf(int parent) {
  for (int pid = 2; pid < 4194304; ++pid) {
    std::string stat = kxtest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) continue;
    size_t close = stat.rfind(')');
    int ppid = 0;
    if (close != std::string::npos && std::sscanf(stat.c_str() + close + 1, " %*c %d", &ppid) == 1 &&
        ppid == parent)
      return pid;
  }
  return 0;
}

// After a signal, what the shell writes next starts on a clean line below the
// screen, not in the middle of the last screen where the program's cursor was.
TEST_F(RealTerminal, AfterASignalTheShellGoesOnBelowTheScreen) {
  for (int sig : {SIGINT, SIGTERM}) {
    kxtest::TmuxPane t(tmux_, 100, 30,
                       {"/bin/sh", "-c", kxtest::BinPath("kx_screen_probe") + " 2>/dev/null; echo AFTER; sleep 5"});
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.WaitForText("ready")) << t.Text();
    t.Keys({"a"});   // the probe's cursor stays on row 0, where a prompt would land
    ASSERT_TRUE(t.WaitForText("#1 kind=0 key=97")) << t.Text();
    int probe = ChildOf(std::atoi(t.Show("#{pane_pid}").c_str()));
    ASSERT_GT(probe, 0);
    ASSERT_EQ(::kill(probe, sig), 0);
    ASSERT_TRUE(t.WaitForText("AFTER")) << t.Text();
    std::vector<std::string> rows = Lines(t.Text());
    size_t at = 0;
    while (at < rows.size() && rows[at].find("AFTER") == std::string::npos) ++at;
    EXPECT_GE(at, 25u) << sig << "\n" << t.Text();
    EXPECT_EQ(rows[at].find("AFTER"), 0u) << rows[at];
    ASSERT_GE(rows.size(), 21u);
    EXPECT_EQ(rows[18], "ready") << "the last screen stays as it was";
    EXPECT_EQ(rows[0].rfind("╔══", 0), 0u) << rows[0];
  }
}

// What the program drew shows while it waits on the clock, not only once it reads
// keys again (the wait is longer than the test waits for the text).
TEST_F(RealTerminal, ScreenShowsDuringASleep) {
  kxtest::TmuxPane t(tmux_, 100, 30, {kxtest::BinPath("kx_screen_probe")});
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("ready")) << t.Text();
  t.Keys({"~"});
  EXPECT_TRUE(t.WaitForText("sleeping")) << t.Text();
}

// What the program draws while it works, without waiting for input, reaches the
// terminal (it used to show only once the program waited); an Esc and a letter typed
// apart meanwhile stay two keys, not Alt and the letter, though both are decoded
// only after the work.
TEST_F(RealTerminal, WorkShowsAndKeysTypedMeanwhileStayApart) {
  kxtest::TmuxPane t(tmux_, 100, 30, {kxtest::BinPath("kx_screen_probe")});
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("ready")) << t.Text();
  t.Keys({"%"});
  ASSERT_TRUE(t.WaitForText("working")) << t.Text();
  t.Keys({"Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  t.Keys({"x"});
  ASSERT_TRUE(t.WaitForText("worked")) << t.Text();
  EXPECT_TRUE(t.WaitForText("#3 kind=0 key=120")) << t.Text();
  EXPECT_EQ(t.Text().find("key=45"), std::string::npos) << "Alt-X came\n" << t.Text();
}

TEST_F(RealTerminal, MouseSettingOff) {
  kxtest::TmuxPane t(tmux_, 100, 30, {kxtest::BinPath("kx_screen_probe")}, {"KX_MOUSE=off"});
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("ready")) << t.Text();
  EXPECT_EQ(t.Show("#{mouse_any_flag}#{mouse_sgr_flag}"), "00");
  auto cells = ParseColours(t.Colours());
  ASSERT_GE(cells.size(), 13u);
  ASSERT_GE(cells[12].size(), 41u);
  EXPECT_EQ(cells[12][40].attr, 0x07) << "no pointer drawn";
  t.Keys({"F1"});
  EXPECT_TRUE(t.WaitForText("#1 kind=1 key=59"));
}

}  // namespace
