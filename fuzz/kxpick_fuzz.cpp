// The menu data file: read, drawn and left with Esc (a faulty one's report waits for
// a key, then the launcher ends).
#include <string>

#include "harness.h"
#include "menu/kxpick.h"
#include "platform/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::PutParts(data, size, {"MENU.MNU"});
  plat::Headless screen(false);
  screen.ext(80).ext(72).key(27).key(27);
  level = -1;
  kxfuzz::RunMain(kxpick_main, {"kxpick", "MENU.MNU"});
  return 0;
}
