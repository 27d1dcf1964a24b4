// The launcher on a real terminal (a tmux pane): a started program gets the terminal
// in line mode with echo and its own Ctrl-C, and the menu takes it back and draws
// itself again.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/menu/menu_fixture.h"
#include "tmux_pane.h"

namespace {

// The started program is tee, which copies typed lines to a file until Ctrl-D: it
// only ends, with the line in the file, when the terminal is back in line mode.
// A second run of it is ended with Ctrl-C, which leaves the launcher running.
TEST(KxpickTerminal, ProgramGetsLineModeAndMenuComesBack) {
  std::string tmux = kxtest::FindOnPath("tmux"), tee = kxtest::FindOnPath("tee");
  ASSERT_FALSE(tmux.empty()) << "tmux is missing: sudo apt-get install -y tmux";
  ASSERT_FALSE(tee.empty()) << "tee is missing: sudo apt-get install -y coreutils";
  std::string tee_dir = tee.substr(0, tee.rfind('/'));
  kxtest::MenuDrive drive;
  std::vector<std::string> lines = kxtest::GoodMenu();
  lines[16] = "D:\\TEE,tee,typed.txt,";
  drive.write("TOP.MNU", lines);
  kxtest::TmuxPane pane(tmux, 80, 25, {kxtest::BinPath("kxpick"), "C:\\TOP.MNU"},
                        {"KX_DRIVES=C=" + drive.host("") + ";D=" + tee_dir}, drive.host(""));
  ASSERT_TRUE(pane.ok());
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Text().find("Run the stub") != std::string::npos; }))
      << pane.Text();

  pane.Keys({"Enter"});
  // The menu stays on the terminal while tee runs; what is typed is echoed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pane.Keys({"-l", "hello there"});
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Text().find("hello there") != std::string::npos; }))
      << pane.Text();
  pane.Keys({"Enter", "C-d"});
  ASSERT_TRUE(pane.WaitFor([&] { return kxtest::ReadFile(drive.host("typed.txt")) == "hello there\n"; }))
      << kxtest::ReadFile(drive.host("typed.txt"));

  // Back in the menu, drawn in full again (the echoed text is gone).
  ASSERT_TRUE(pane.WaitFor([&] {
    std::string t = pane.Text();
    return t.find("Run the stub") != std::string::npos && t.find("hello there") == std::string::npos;
  })) << pane.Text();

  // Ctrl-C while the program runs ends the program, not the launcher.
  pane.Keys({"Enter"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pane.Keys({"-l", "second"});
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Text().find("second") != std::string::npos; }));
  pane.Keys({"C-c"});
  ASSERT_TRUE(pane.WaitFor([&] {
    std::string t = pane.Text();
    return t.find("Run the stub") != std::string::npos && t.find("second") == std::string::npos;
  })) << pane.Text();
  EXPECT_EQ(pane.Show("#{pane_dead}"), "0");

  pane.Keys({"Escape"});
  // The launcher ends; its exit code is checked where no terminal is in between
  // (a slow exit under the sanitizers can leave tmux without the status).
  EXPECT_TRUE(pane.WaitFor([&] { return pane.Show("#{pane_dead}") == "1"; }));
}

}  // namespace
