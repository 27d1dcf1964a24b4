// The toolkit's input layer: GETINPUT, the combined wait for a key, a button
// release or a mouse movement, and the thin wrappers of the mouse driver.
#include <cstdlib>

#include "KX_TOOLS/kx_tools.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace {

uint16_t u16(int v) { return static_cast<uint16_t>(v); }
int16_t s16(int v) { return static_cast<int16_t>(v); }

plat::MouseRegs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  plat::MouseRegs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  plat::mouse_int33(r);
  return r;
}

// Adds a motion count to its sum; returns +1 or -1 (and clears the sum) once the
// sum passes the sensitivity either way, else 0.
int16_t step(int16_t& sum, int16_t motion, int s) {
  sum = s16(sum + motion);
  if (sum > s) {
    sum = 0;
    return 1;
  }
  if (sum < -s) {
    sum = 0;
    return -1;
  }
  return 0;
}

}  // namespace

int16_t M_EXIST() {
  static int16_t present = -1;
  if (present == -1) present = call(0x00).ax != 0 ? 1 : 0;
  return present;
}

void M_RESET() { call(0x21); }

void M_CURSET(int16_t col, int16_t row) { call(0x04, 0, u16(col * 8), u16(row * 8)); }

// Flags other than 0 and 1 do nothing (no caller passes them).
void M_CURSHO(int16_t flag) {
  if (flag == 1) call(0x01);
  else if (flag == 0) call(0x02);
}

void M_SETLIM(int16_t first_col, int16_t last_col, int16_t first_row, int16_t last_row) {
  call(0x07, 0, u16(first_col * 8), u16(last_col * 8));
  call(0x08, 0, u16(first_row * 8), u16(last_row * 8));
}

void M_STATUS(int16_t* ax, int16_t* bx, int16_t* cx, int16_t* dx) {
  plat::MouseRegs r = call(u16(*ax), u16(*bx), u16(*cx), u16(*dx));
  *ax = s16(r.ax);
  *bx = s16(r.bx);
  *cx = s16(r.cx);
  *dx = s16(r.dx);
}

void M_RETURN(int16_t* left, int16_t* right, int16_t* hmotion, int16_t* vmotion) {
  *left = s16(call(0x06, 0).bx);
  *right = s16(call(0x06, 1).bx);
  plat::MouseRegs r = call(0x0B);
  *hmotion = s16(r.cx);
  *vmotion = s16(r.dx);
}

void GETINPUT(int16_t* key, int16_t* kind, int16_t* hmove, int16_t* vmove, int16_t sensitivity) {
  static int16_t mouse = -1;
  static int16_t hsum = 0, vsum = 0;
  // Mended fault: the driver clears its release counts when they are read, so a
  // release read in the same round as a motion that returns used to be lost. It
  // is kept here and reported by the next call instead.
  static bool kept_left = false, kept_right = false;

  int s = std::abs(static_cast<int>(sensitivity));
  if (mouse == -1) mouse = M_EXIST();
  *key = *kind = *hmove = *vmove = 0;
  for (;;) {
    if (mouse == 1) {
      int16_t left, right, h, v;
      M_RETURN(&left, &right, &h, &v);
      kept_left = kept_left || left > 0;
      kept_right = kept_right || right > 0;
      if (h != 0 || v != 0) {
        if (h != 0 && (*hmove = step(hsum, h, s)) != 0) return;
        if (v != 0 && (*vmove = step(vsum, v, s)) != 0) return;
      }
      if (kept_left || kept_right) {
        *kind = 2;
        *key = kept_left ? 0 : 1;
        kept_left = kept_right = false;   // one release a call; a right one beside a left is dropped, as always
        return;
      }
    }
    if (plat::kb_hit()) {
      int c = plat::kb_read();
      if (c != 0) {
        *kind = 0;
        *key = s16(c);
      } else {
        *kind = 1;
        *key = s16(plat::kb_read());
      }
      return;
    }
  }
}
