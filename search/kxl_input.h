// The input steps the search program's list screens share: a waiting key with
// its extended flag, and the wait for a right-button release, which these
// screens take as Esc only once the button is let go.
#pragma once
#include <cstdint>

#include "KX_TOOLS/kx_tools.h"
#include "platform/keyboard.h"
#include "search/kxlocate.h"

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

// One round of a list screen's input: a waiting key, or a right-button press taken
// as Esc once let go (true, with extended and code). Otherwise false, with the held
// buttons and the pointer's position (0 when there is no mouse) for the caller's
// left-button rules.
inline bool ReadKeyOrEsc(int& extended, int& code, int16_t& buttons, int16_t& x, int16_t& y) {
  buttons = x = y = 0;
  if (ReadWaitingKey(extended, code)) return true;
  if (!Mouse) return false;
  int16_t ax = 3;
  M_STATUS(&ax, &buttons, &x, &y);
  if (buttons & 2) {
    WaitRightRelease();
    extended = 0;
    code = 27;
    return true;
  }
  return false;
}
