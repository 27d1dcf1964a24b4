// The launcher on a real terminal (a tmux pane): a started program gets the terminal
// in line mode with echo and its own Ctrl-C, and the menu takes it back and draws
// itself again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/menu/menu_fixture.h"

namespace {

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string p = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

class Pane {
 public:
  Pane(const std::string& tmux, const std::string& cwd, const std::vector<std::string>& env,
       const std::vector<std::string>& command)
      : tmux_(tmux), socket_("kxpick" + std::to_string(::getpid())) {
    std::vector<std::string> args = {"-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", "80",
                                     "-y", "25", "-c", cwd};
    for (const std::string& e : env) {
      args.push_back("-e");
      args.push_back(e);
    }
    args.insert(args.end(), command.begin(), command.end());
    ok_ = Cmd(args).exit_code == 0;
    Cmd({"set-option", "-t", "t", "remain-on-exit", "on"});
  }
  ~Pane() { Cmd({"kill-server"}); }
  bool ok() const { return ok_; }
  kxtest::RunResult Cmd(std::vector<std::string> args) {
    args.insert(args.begin(), {"-L", socket_});
    return kxtest::Run(tmux_, args, "", {{"TERM", "xterm"}});
  }
  std::string Text() { return Cmd({"capture-pane", "-p", "-t", "t"}).out; }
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
  template <class Cond>
  bool WaitFor(Cond cond) {
    for (int i = 0; i < 500; ++i) {
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
  }

 private:
  std::string tmux_, socket_;
  bool ok_ = false;
};

// The started program is tee, which copies typed lines to a file until Ctrl-D: it
// only ends, with the line in the file, when the terminal is back in line mode.
// A second run of it is ended with Ctrl-C, which leaves the launcher running.
TEST(KxpickTerminal, ProgramGetsLineModeAndMenuComesBack) {
  std::string tmux = FindOnPath("tmux"), tee = FindOnPath("tee");
  if (tmux.empty() || tee.empty()) GTEST_SKIP() << "tmux or tee is not installed";
  std::string tee_dir = tee.substr(0, tee.rfind('/'));
  kxtest::MenuDrive drive;
  std::vector<std::string> lines = kxtest::GoodMenu();
  lines[16] = "D:\\TEE,tee,typed.txt,";
  drive.write("TOP.MNU", lines);
  Pane pane(tmux, drive.host(""), {"KX_DRIVES=C=" + drive.host("") + ";D=" + tee_dir},
            {kxtest::BinPath("kxpick"), "C:\\TOP.MNU"});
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
