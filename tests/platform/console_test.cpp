// Console line output: on a terminal the cursor moves where the program places it;
// as plain text there are no escape sequences, and a move to another row ends the
// line being written.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "test_support.h"
#include "tmux_pane.h"

namespace {

// The writes go to a captured standard output, which is no terminal.
std::string Capture(void (*fn)()) {
  testing::internal::CaptureStdout();
  fn();
  plat::con_flush();
  return testing::internal::GetCapturedStdout();
}

TEST(Console, PlainTextHasNoEscapesAndRowsBecomeLines) {
  ASSERT_FALSE(plat::con_is_terminal());
  std::string out = Capture([] {
    plat::con_clear();
    plat::con_write("\nReading A.SCR.\n");
    plat::con_goto(4, 0);
    plat::con_write("Reading X.TAG.\n");
    plat::con_goto(4, 63);
    plat::con_write("Record ");
    plat::con_goto(4, 70);
    plat::con_write("      0");
    plat::con_goto(4, 70);
    plat::con_write("     12");
    plat::con_goto(5, 0);
  });
  EXPECT_EQ(out, "\nReading A.SCR.\nReading X.TAG.\nRecord       0     12\n");
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

// The same program on a terminal (tmux) and into a pipe.
// The fuzz target of the batch interpreter ends a batch that loops for ever this way.
TEST(Console, HookSeesEachWriteAndAThrowingHookStopsIt) {
  struct Enough {};
  static std::vector<std::string> seen;
  seen.clear();
  plat::set_con_hook([](const std::string& s) {
    seen.push_back(s);
    if (s == "stop") throw Enough{};
  });
  std::string out = Capture([] {
    plat::con_write("one ");
    try {
      plat::con_write("stop");
    } catch (const Enough&) {
    }
    plat::con_write("two");
  });
  plat::set_con_hook(nullptr);
  plat::con_write("");
  EXPECT_EQ(out, "one two");
  EXPECT_EQ(seen, (std::vector<std::string>{"one ", "stop", "two"}));
}

TEST(Console, TerminalGetsCursorMovesPipeGetsLines) {
  kxtest::TempDir dir;
  kxtest::RunResult r = kxtest::Run("kx_console_probe", {}, dir.path(), {}, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Reading A.SCR.\nRecord      0    42\ndone\nCAF\x90.TAG \x1b[31mred\x7f\n");

  std::string tmux = kxtest::FindOnPath("tmux");
  ASSERT_FALSE(tmux.empty()) << "tmux is missing: sudo apt-get install -y tmux";
  kxtest::TmuxPane t(tmux, 80, 25, {kxtest::BinPath("kx_console_probe")});
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("red")) << t.Text();
  std::vector<std::string> rows;
  std::stringstream ss(t.Text());
  for (std::string line; std::getline(ss, line);) rows.push_back(line);
  ASSERT_GE(rows.size(), 7u);
  EXPECT_EQ(rows[0], "Reading A.SCR.");
  EXPECT_EQ(rows[4], "          Record     42");
  EXPECT_EQ(rows[6], "done");
  // On the terminal the bytes show as their glyphs: no raw byte, no colour change.
  ASSERT_GE(rows.size(), 8u);
  EXPECT_EQ(rows[7], "CAFÉ.TAG ←[31mred⌂");
  EXPECT_EQ(t.Colours().find("\x1b[31m"), std::string::npos);
}

}  // namespace
