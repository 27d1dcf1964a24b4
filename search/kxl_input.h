// The input steps the search program's list screens share: a waiting key with
// its extended flag, and the wait for a right-button release, which these
// screens take as Esc only once the button is let go.
#pragma once
#include <cstdint>

#include "KX_TOOLS/kx_tools.h"
#include "platform/keyboard.h"

// Reads a waiting key: extended 1 with the scan code that follows the 0 of an
// extended key, else 0 with the character code. False when no key waits.
inline bool ReadWaitingKey(int& extended, int& code) {
  if (!plat::kb_hit()) return false;
  code = plat::kb_read();
  extended = 0;
  if (code == 0) {
    extended = 1;
    code = plat::kb_read();
  }
  return true;
}

// Waits until the driver counts a release of the right button.
inline void WaitRightRelease() {
  for (;;) {
    int16_t ax = 6, bx = 1, cx = 0, dx = 0;
    M_STATUS(&ax, &bx, &cx, &dx);
    if (bx > 0) break;
  }
}
