// Key scripts as lists of numbers for table-driven toolkit tests: a character
// code, an extended key (Ext(scan)), or a click of the left or right button.
#pragma once
#include <vector>

#include "platform/headless.h"

namespace kxtest {

constexpr int Ext(int scan) { return 0x10000 | scan; }
constexpr int kLeftClick = -1;    // a left click on cell (10, 10)
constexpr int kRightClick = -2;   // a right click on cell (10, 10)

// The driver calls with which a routine sets its pointer up (reset, limits,
// position, show) are read by the headless driver as a wait and take one script
// step; a leading wait step absorbs that, so that a first click reaches the
// routine's polling loop. Anywhere else a wait step is only a pause.
inline plat::Headless& Settle(plat::Headless& h) { return h.wait(0); }

inline void Play(plat::Headless& h, const std::vector<int>& script) {
  Settle(h);
  for (int k : script) {
    if (k == kLeftClick)
      h.click(0, 10, 10);
    else if (k == kRightClick)
      h.click(1, 10, 10);
    else if (k & 0x10000)
      h.ext(k & 0xFF);
    else
      h.key(k);
  }
}

}  // namespace kxtest
