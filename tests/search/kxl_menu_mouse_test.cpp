// The main menu with a mouse: sideways moves step through the bar without wrapping,
// the left button chooses, the right one does nothing. A process of its own, since
// the driver's presence is asked once per process.
#include <gtest/gtest.h>

#include "kxl_test_env.h"
#include "platform/headless.h"
#include "search/kxl_main.h"
#include "search/kxlocate.h"

namespace {

using plat::Headless;

constexpr int kLit = 0x47;
const int kOptionCol[7] = {1, 6, 14, 23, 30, 36, 45};

class MenuMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kxltest::Start({"DB", "C"}), -1);
    Mouse = 1;
  }
  void TearDown() override { kxltest::Finish(); }
  static int Lit() {
    for (int o = 0; o < 7; ++o)
      if (Headless::attr(0, 22, kOptionCol[o]) == kLit) return o;
    return -1;
  }
  Headless h{true};
};

TEST_F(MenuMouseTest, SidewaysMovesStopAtTheEndsAndTheLeftButtonChooses) {
  auto run = [] {
    try {
      MainMenu();
    } catch (const plat::ScriptExhausted&) {
    }
  };
  h.move(12, 0);   // to the left edge: Add stays lit, no wrap to Quit
  run();
  EXPECT_EQ(Lit(), 0);

  h.move(12, 0).wait(1).move(12, 79);   // then to the right edge: one step right
  run();
  EXPECT_EQ(Lit(), 1);

  h.ext(75).move(12, 79);   // Quit, then rightwards: Quit stays lit
  run();
  EXPECT_EQ(Lit(), 6);

  // A left click chooses the lit option (Display without hits says so); a right one does nothing.
  h.ext(77).ext(77).click(1, 12, 79).click(0, 12, 79);   // where the pointer is: no motion
  run();
  EXPECT_EQ(Headless::text(0, 0, 27, 25), " NO RECORDS SELECTED YET ");
}

}  // namespace
