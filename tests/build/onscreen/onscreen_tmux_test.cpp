// Every kit program that clears the screen, run on a real terminal (a tmux pane)
// and into a pipe: the lines it shows, results and error messages alike, are still
// there once it has ended. The line programs write to the terminal as they go; the
// ones that also draw in the video memory show their lines through that screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "tmux_pane.h"

namespace {

using kxtest::RunResult;
using kxtest::TempDir;
using kxtest::WriteFile;

struct Case {
  const char* what;
  std::vector<std::string> args;   // the program, then its arguments
  std::string typed;               // keys for a program that asks (tmux key names, one each)
  std::vector<std::string> shown;  // texts that stay on the screen
};

class OnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.file("IN.TAG"), "{TITLE}Salt marsh\r\n{BODY}a } b\r\n{EOR}\r\n");
    // One term record and a year line with a character that is neither '*' nor '.'.
    WriteFile(dir_.file("XTRACTED.TXT"), std::string(40, '\0'));
    WriteFile(dir_.file("YEARS.DAT"), "1 4 1990\r\n**x*\r\n");
  }
  std::vector<Case> Cases() const {
    const std::vector<std::string> five = {"A", "B", "C", "D", "E"};
    auto with = [](std::string prog, std::vector<std::string> args) {
      args.insert(args.begin(), std::move(prog));
      return args;
    };
    return {
        {"vjverify's results", {"vjverify", "IN.TAG", "OUT.LST"}, "", {"Data field tags:  3", "ERROR FOUND."}},
        {"vjverify's missing input", {"vjverify", "NONE.TAG", "OUT.LST"}, "", {"Input file not found."}},
        {"vjlabelr's missing input", {"vjlabelr", "NONE.DBF", "OUT.TAG"}, "", {"ERROR IN VJLABELR.EXE:"}},
        {"kxaidgen's usage", {"kxaidgen"}, "", {"KXAIDGEN"}},
        {"kxannual's fault", {"kxannual"}, "Y", {"ERROR:  Bad character at line 1, position 2.  120"}},
        {"vj_chain", with("vj_chain", five), "", {"ERROR IN VJ_CHAIN.EXE", "COMMAND LINE ERROR."}},
        {"vjjobgen", with("vjjobgen", five), "", {"ERROR IN VJJOBGEN.EXE", "COMMAND LINE ERROR."}},
        {"vjpacker", with("vjpacker", five), "", {"ERROR IN VJPACKER.EXE", "COMMAND LINE ERROR."}},
        {"vjpluck", {"vjpluck", "A", "B"}, "", {"ERROR IN VJPLUCK.EXE", "COMMAND LINE ERROR."}},
        {"vjwhere", with("vjwhere", five), "", {"ERROR IN VJWHERE.EXE", "COMMAND LINE ERROR."}},
        {"vjsetup", with("vjsetup", five), "", {"ERROR IN VJSETUP.EXE:  COMMAND LINE ERROR."}},
    };
  }
  TempDir dir_;
};

TEST_F(OnScreen, WhatAKitProgramShowsStaysAfterItEnds) {
  const std::string tmux = kxtest::FindOnPath("tmux");
  ASSERT_FALSE(tmux.empty()) << "tmux is missing: sudo apt-get install -y tmux";
  for (const Case& c : Cases()) {
    // Run by a shell that then writes a line of its own, as the shell's prompt would
    // come: the screen is read as the user sees it then (tmux's notice of a dead pane
    // would move it).
    std::string line = kxtest::BinPath(c.args[0]);
    for (size_t i = 1; i < c.args.size(); ++i) line += " " + c.args[i];
    kxtest::TmuxPane t(tmux, 80, 25, {"/bin/sh", "-c", line + "; echo END-OF-RUN; sleep 5"},
                       {"KX_DRIVES=C=" + dir_.path()}, dir_.path());
    ASSERT_TRUE(t.ok()) << c.what;
    if (!c.typed.empty()) {
      ASSERT_TRUE(t.WaitForText("prefix")) << c.what << "\n" << t.Text();
      t.Keys({"-l", c.typed});
      t.Keys({"Enter"});
    }
    ASSERT_TRUE(t.WaitForText("END-OF-RUN")) << c.what << "\n" << t.Text();
    const std::string text = t.Text();
    for (const std::string& s : c.shown) EXPECT_NE(text.find(s), std::string::npos) << c.what << ": " << s << "\n" << text;

    RunResult r = kxtest::Run(c.args[0], {c.args.begin() + 1, c.args.end()}, dir_.path(),
                              {{"KX_DRIVES", "C=" + dir_.path()}}, c.typed.empty() ? "" : c.typed + "\r");
    for (const std::string& s : c.shown) EXPECT_NE(r.out.find(s), std::string::npos) << c.what << " piped: " << s << "\n" << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << c.what << ": no escape sequences into a pipe";
  }
}

}  // namespace
