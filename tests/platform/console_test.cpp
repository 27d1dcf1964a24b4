// Console line output as plain text: no escape sequences, and a cursor move
// to another row ends the line being written.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "test_support.h"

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

}  // namespace
