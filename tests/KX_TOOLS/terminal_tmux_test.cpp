// The real terminal: the screen probe runs in a tmux pane; the test reads the
// pane's text and colours back, types keys and mouse reports into it and checks
// the codes it echoes, and checks that the terminal is given back at the end.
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

namespace {

std::string FindTmux() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string p = (dir.empty() ? "." : dir) + "/tmux";
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// One tmux server of our own, with one pane running a program.
class Tmux {
 public:
  Tmux(const std::string& tmux, int cols, int rows, const std::vector<std::string>& env = {})
      : tmux_(tmux), socket_("kxprobe" + std::to_string(::getpid()) + "_" + std::to_string(++serial_)) {
    std::vector<std::string> args = {"-f", "/dev/null", "new-session", "-d", "-s", "t",
                                     "-x", std::to_string(cols), "-y", std::to_string(rows)};
    for (const std::string& e : env) {
      args.push_back("-e");
      args.push_back(e);
    }
    args.push_back(kxtest::BinPath("kx_screen_probe"));
    ok_ = Cmd(args).exit_code == 0;
    Cmd({"set-option", "-t", "t", "remain-on-exit", "on"});
  }
  ~Tmux() { Cmd({"kill-server"}); }
  bool ok() const { return ok_; }

  kxtest::RunResult Cmd(std::vector<std::string> args) {
    args.insert(args.begin(), {"-L", socket_});
    return kxtest::Run(tmux_, args, "", {{"TERM", "xterm"}});
  }
  std::string Text() { return Cmd({"capture-pane", "-p", "-t", "t"}).out; }
  std::string TextWithHistory() { return Cmd({"capture-pane", "-p", "-S", "-30", "-t", "t"}).out; }
  std::string Colours() { return Cmd({"capture-pane", "-p", "-e", "-N", "-t", "t"}).out; }
  std::string Show(const std::string& format) {
    std::string s = Cmd({"display-message", "-p", "-t", "t", format}).out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), keys.begin(), keys.end());
    Cmd(args);
  }
  void Bytes(const std::string& raw) {
    std::vector<std::string> args = {"send-keys", "-t", "t", "-H"};
    char hex[4];
    for (unsigned char c : raw) {
      std::snprintf(hex, sizeof hex, "%02x", c);
      args.push_back(hex);
    }
    Cmd(args);
  }
  // Polls the pane until the condition holds (a real terminal takes its time).
  bool WaitFor(const std::function<bool()>& cond) {
    for (int i = 0; i < 500; ++i) {
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
  }
  bool WaitForText(const std::string& s) {
    return WaitFor([&] { return Text().find(s) != std::string::npos; });
  }

 private:
  std::string tmux_, socket_;
  bool ok_ = false;
  static int serial_;
};
int Tmux::serial_ = 0;

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> v;
  std::stringstream ss(s);
  std::string line;
  while (std::getline(ss, line)) v.push_back(line);
  return v;
}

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
    tmux_ = FindTmux();
    if (tmux_.empty()) GTEST_SKIP() << "tmux is not installed (make deps installs it)";
  }
  std::string tmux_;
};

TEST_F(RealTerminal, DrawsBoxesColoursAndHighlights) {
  Tmux t(tmux_, 100, 30);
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
  Tmux t(tmux_, 100, 30);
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
  ASSERT_TRUE(t.WaitFor([&] { return !t.Show("#{pane_dead_status}").empty(); }));
  EXPECT_EQ(t.Show("#{pane_dead_status}"), "0");
  EXPECT_EQ(t.Show("#{mouse_any_flag}#{mouse_sgr_flag}"), "00") << "mouse reports turned off";
  // No alternate screen: the program's last screen is still there after it ended.
  std::string after = t.TextWithHistory();
  EXPECT_NE(after.find("╔══"), std::string::npos) << after;
  EXPECT_NE(after.find("done"), std::string::npos) << after;
}

TEST_F(RealTerminal, SmallTerminalGetsAMessageUntilItGrows) {
  Tmux t(tmux_, 70, 20);
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("80 x 25")) << t.Text();
  EXPECT_EQ(t.Text().find("╔"), std::string::npos);
  t.Cmd({"resize-window", "-t", "t", "-x", "90", "-y", "28"});
  ASSERT_TRUE(t.WaitForText("ready")) << t.Text();
  EXPECT_EQ(Lines(t.Text())[0].rfind("╔══", 0), 0u);
  EXPECT_EQ(t.Text().find("80 x 25"), std::string::npos);
}

TEST_F(RealTerminal, SignalGivesTheTerminalBack) {
  Tmux t(tmux_, 100, 30);
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("ready")) << t.Text();
  EXPECT_EQ(t.Show("#{mouse_any_flag}"), "1");
  int pid = std::atoi(t.Show("#{pane_pid}").c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(t.WaitFor([&] { return t.Show("#{pane_dead}") == "1"; }));
  EXPECT_EQ(t.Show("#{mouse_any_flag}#{mouse_sgr_flag}"), "00");
}

TEST_F(RealTerminal, MouseSettingOff) {
  Tmux t(tmux_, 100, 30, {"KX_MOUSE=off"});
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
