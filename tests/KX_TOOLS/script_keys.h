// Key scripts as lists of numbers for table-driven toolkit tests: a character
// code, an extended key (Ext(scan)), or a click of the left or right button.
#pragma once
#include <vector>

#include "platform/headless.h"

namespace kxtest {

constexpr int Ext(int scan) { return 0x10000 | scan; }
constexpr int kLeftClick = -1;    // a left click on cell (10, 10)
constexpr int kRightClick = -2;   // a right click on cell (10, 10)

inline void Play(plat::Headless& h, const std::vector<int>& script) {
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
