// The polling steps that the prompts, the menu and the viewer share: a DOS key
// as kind and code, the mouse driver's release counts and held buttons, and the
// millisecond pause. Private to KX_TOOLS.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "KX_TOOLS/kx_tools.h"
#include "platform/keyboard.h"
#include "platform/sound.h"

namespace kx {

inline bool key_waiting() { return plat::kb_hit(); }

// Reads a key: kind 0 with its character code, or kind 1 with the scan code
// that follows the 0 of an extended key. Waits when none is there.
inline void read_key(int& kind, int& key) {
  int c = plat::kb_read();
  if (c == 0) {
    kind = 1;
    key = plat::kb_read();
  } else {
    kind = 0;
    key = c;
  }
}

// Reads and drops the driver's release and motion counts.
inline void discard_mouse_counts() {
  int16_t left = 0, right = 0, h = 0, v = 0;
  M_RETURN(&left, &right, &h, &v);
}

// The buttons still held when a prompt opens: they belong to the press that opened
// it (a click on a legend acted on while the button was down), and their releases
// are not the prompt's Enter or Esc.
struct OpeningPress {
  bool left = false, right = false;
};

// Drops the driver's counts, as discard_mouse_counts, and notes which buttons are
// held. Each 06h call gives a button's count and the buttons held at one moment, so
// a release never falls between the two readings.
inline OpeningPress discard_mouse_counts_at_open() {
  OpeningPress held;
  int16_t ax = 6, bx = 0, cx = 0, dx = 0;
  M_STATUS(&ax, &bx, &cx, &dx);
  held.left = (ax & 1) != 0;
  ax = 6;
  bx = 1;
  M_STATUS(&ax, &bx, &cx, &dx);
  held.right = (ax & 2) != 0;
  ax = 0x0B;
  M_STATUS(&ax, &bx, &cx, &dx);
  return held;
}

// One round of the prompts' loop: with a mouse, a left release is Enter and a
// right release Esc, except the first release of a button held at the opening;
// otherwise a waiting key. False when there was nothing.
inline bool next_prompt_key(bool mouse, int& kind, int& key, OpeningPress* opening = nullptr) {
  if (mouse) {
    int16_t left = 0, right = 0, h = 0, v = 0;
    M_RETURN(&left, &right, &h, &v);
    if (opening && opening->left && left > 0) {
      --left;
      opening->left = false;
    }
    if (opening && opening->right && right > 0) {
      --right;
      opening->right = false;
    }
    if (left > 0 || right > 0) {
      kind = 0;
      key = left > 0 ? 13 : 27;
      return true;
    }
  }
  if (!key_waiting()) return false;
  read_key(kind, key);
  return true;
}

// Waits until the driver counts a release of the button (0 left, 1 right) and
// gives the position of that release.
inline void wait_release(int button, int16_t* x = nullptr, int16_t* y = nullptr) {
  for (;;) {
    int16_t ax = 6, bx = static_cast<int16_t>(button), cx = 0, dx = 0;
    M_STATUS(&ax, &bx, &cx, &dx);
    if (bx > 0) {
      if (x) *x = cx;
      if (y) *y = dx;
      return;
    }
  }
}

// Waits until no button is held.
inline void wait_buttons_up() {
  for (;;) {
    int16_t ax = 3, bx = 0, cx = 0, dx = 0;
    M_STATUS(&ax, &bx, &cx, &dx);
    if ((bx & 3) == 0) return;
  }
}

inline void pause_ms(unsigned ms) { plat::sound_clock().wait_ms(ms); }

// A save buffer of W_SAVE or L_SAVE that is freed if the routine never gets to
// restore it (a test's script that runs out ends a routine by throwing).
class SavedCells {
 public:
  explicit SavedCells(char* buf = nullptr) : buf_(buf) {}
  ~SavedCells() { std::free(buf_); }
  SavedCells(const SavedCells&) = delete;
  SavedCells& operator=(const SavedCells&) = delete;
  void reset(char* buf) {
    std::free(buf_);
    buf_ = buf;
  }
  bool held() const { return buf_ != nullptr; }
  // Hands the buffer to a restore call that releases it.
  char* release() {
    char* b = buf_;
    buf_ = nullptr;
    return b;
  }

 private:
  char* buf_;
};

}  // namespace kx
