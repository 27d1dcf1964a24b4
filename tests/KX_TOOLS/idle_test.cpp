// Waiting for input on the headless screen: a screen with nothing to do sleeps
// until input comes (one wake-up for three idle seconds of virtual time), and only
// a program that may be waiting on a time as well (a held button repeats, the clock
// was read) gets brief, timed waits.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "KX_TOOLS/kx_tools.h"
#include "platform/headless.h"
#include "tests/support/test_support.h"

namespace {

using plat::Headless;

TEST(Idle, ScreensSleepUntilInputComes) {
  kxtest::TempDir dir;
  const std::string file = dir.file("LINES.TXT");
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
  kxtest::WriteFile(file, text);
  const struct {
    const char* what;
    std::function<void()> run;
  } screens[] = {
      {"GETINPUT", [] {
         int16_t key, kind, h, v;
         GETINPUT(&key, &kind, &h, &v, 10);
       }},
      {"STR_EDIT", [] {
         char buf[81] = "ABC";
         STR_EDIT(0, 5, 5, 0x17, buf, 0, 20);
       }},
      {"STRK_ANY", [] { STRK_ANY(0, 5, 5, 0x17); }},
      {"F_VIEW", [&] { F_VIEW(0, file.c_str(), 1); }},
  };
  for (const auto& s : screens) {
    Headless h;
    h.wait(3000).key(27);
    const int64_t start = h.now_ms();
    s.run();
    EXPECT_EQ(h.steps_left(), 0u) << s.what;
    EXPECT_GE(h.now_ms() - start, 3000) << s.what;
    EXPECT_EQ(h.timed_waits(), 0) << s.what;
    EXPECT_LE(h.input_waits(), 3) << s.what << ": wake-ups in three idle seconds";
  }
}

// The viewer repeats Down while the left button is held on the legend's down
// arrow: the program waits on its repeat pause, so its waits for input are timed.
TEST(Idle, AHeldButtonKeepsTheWaitsBrief) {
  kxtest::TempDir dir;
  const std::string file = dir.file("LINES.TXT");
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
  kxtest::WriteFile(file, text);
  Headless h;
  h.press(0, 2, 19).wait(300).release(0, 2, 19).key(27);
  F_VIEW(0, file.c_str(), 1);
  EXPECT_GT(h.timed_waits(), 0);
}

// A reading of the clock makes the next wait a timed one: the program may be
// timing something (a double click); the wait after it sleeps again.
TEST(Idle, AClockReadingMakesTheNextWaitTimed) {
  Headless h;
  h.key('a').key('b');
  EXPECT_TRUE(plat::kb_hit());   // 'a' comes in a wait for input
  EXPECT_EQ(plat::kb_read(), 'a');
  EXPECT_EQ(h.input_waits(), 1);
  GET_TIME();
  EXPECT_TRUE(plat::kb_hit());   // 'b' in a timed wait
  EXPECT_EQ(plat::kb_read(), 'b');
  EXPECT_EQ(h.timed_waits(), 1);
  EXPECT_FALSE(plat::kb_hit());
  EXPECT_EQ(h.input_waits(), 2);
  EXPECT_EQ(h.timed_waits(), 1);
}

}  // namespace

// Mended fault: the reads of a prompt's own loop were counted with the read a
// program makes once the prompt has its Enter (a save prompt drops the mouse
// counts before it writes), so that read waited for the next key and the file was
// written only then. A key taken ends the idle polling; the read after it is one.
TEST(Idle, AReadOfTheMouseAfterAKeyDoesNotWait) {
  Headless h;
  h.key('X').key(13).key(27);
  char buf[81] = "";
  STR_EDIT(0, 5, 5, 0x17, buf, 0, 20);
  EXPECT_STREQ(buf, "X");
  const int waits = h.input_waits() + h.timed_waits();
  for (int i = 0; i < 3; ++i) {  // the prompt's own drop, the caller's, one more
    int16_t left = 0, right = 0, hm = 0, vm = 0;
    M_RETURN(&left, &right, &hm, &vm);
  }
  EXPECT_EQ(h.input_waits() + h.timed_waits(), waits) << "the reads waited for input";
  EXPECT_EQ(h.steps_left(), 1u) << "a read after the prompt took the next key";
}
