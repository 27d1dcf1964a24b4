// The prompts, the menu and the viewer without a mouse driver: they work from
// the keyboard alone and ask the driver nothing beyond the one presence test.
// An executable of its own, because the presence answer is kept per process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KX_TOOLS/kx_tools.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "platform/mouse.h"
#include "tests/support/test_support.h"

namespace {

using plat::Headless;

TEST(NoMouse, KeyboardAloneAndNoDriverCalls) {
  kxtest::TempDir dir;
  kxtest::WriteFile(dir.file("OLD.TXT"), "one\r\ntwo\r\n");
  plat::set_drive_map("T=" + dir.path());
  Headless h(false);
  EXPECT_EQ(M_EXIST(), 0);

  h.keys("X").key(13);
  char buf[20] = "AB";
  EXPECT_EQ(STR_EDIT(0, 0, 0, 0x1F, buf, 2, 10), 1);
  EXPECT_STREQ(buf, "ABX");

  h.key(' ');
  STRK_ANY(0, 5, 5, 0x1F);

  h.key(13).ext(28);
  char name[80] = "T:\\OLD.TXT";
  EXPECT_EQ(F_TSTNAM(0, 21, 0x1F, name, "x", 10, 1, 79), 2);

  pmenu pm;
  std::memset(&pm, 0, sizeof pm);
  pm.mssg_t = -1;
  pm.menu_t = 5;
  pm.menu_l = 10;
  std::strcpy(pm.opts[0], "\x01One");
  std::strcpy(pm.opts[1], "\x01Two");
  h.ext(80).key(13);
  EXPECT_EQ(M_MENU(0, 1, 1, 0, &pm, nullptr), 2);

  h.ext(80).key(27);
  EXPECT_EQ(F_VIEW(1, "T:\\OLD.TXT", 0), 1);

  EXPECT_LE(plat::mouse_driver_calls(), 1u);  // the presence test only
  EXPECT_EQ(h.steps_left(), 0u);
  plat::set_drive_map("");
}

}  // namespace
