// GETINPUT without a mouse driver: only key events, and the driver is never
// called again after the first presence test. Its own executable, because the
// presence answer is kept once per process.
#include <gtest/gtest.h>

#include "KX_TOOLS/kx_tools.h"
#include "platform/headless.h"
#include "platform/mouse.h"

namespace {

TEST(GetInputWithoutMouse, KeysOnlyAndOneDriverCall) {
  plat::Headless h(false);
  h.keys("a").click(0, 3, 3).ext(59).move(9, 9).key(13).click(1, 3, 3).ext(83);
  struct Expect {
    int kind, key;
  } expect[] = {{0, 'a'}, {1, 59}, {0, 13}, {1, 83}};
  for (const Expect& e : expect) {
    int16_t key = -1, kind = -1, hm = -1, vm = -1;
    GETINPUT(&key, &kind, &hm, &vm, 10);
    EXPECT_EQ(kind, e.kind);
    EXPECT_EQ(key, e.key);
    EXPECT_EQ(hm, 0);
    EXPECT_EQ(vm, 0);
  }
  EXPECT_EQ(plat::mouse_driver_calls(), 1u);
  EXPECT_EQ(M_EXIST(), 0);
  EXPECT_EQ(plat::mouse_driver_calls(), 1u);
}

}  // namespace
