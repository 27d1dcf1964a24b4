// Without a terminal: the screen probe reads its keys from standard input through
// the same decoder and leaves its last screen as text on standard output; a
// program still waiting when its input has ended stops with exit code 3.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(PipeBackend, KeysFromStandardInputScreenOnStandardOutput) {
  kxtest::TempDir dir;
  kxtest::RunResult r = kxtest::Run("kx_screen_probe", {}, dir.path(), {}, "ab\x1bOPQ");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("╔══", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n<F1>=HELP  Quit\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\ndone\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n#3 kind=1 key=59 h=0 v=0\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\x1b"), std::string::npos) << "no escape sequences without a terminal";
}

TEST(PipeBackend, InputThatEndsWhileWaitingStopsTheProgram) {
  kxtest::TempDir dir;
  kxtest::RunResult r = kxtest::Run("kx_screen_probe", {}, dir.path(), {}, "x");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_NE(r.err.find("input ended"), std::string::npos);
  EXPECT_NE(r.out.find("#1 kind=0 key=120"), std::string::npos) << "the screen is still written";
}

}  // namespace
