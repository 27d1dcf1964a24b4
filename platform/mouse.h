// The mouse driver of the PC stand-in: a Microsoft-compatible interrupt 33h over
// the terminal's mouse reports. Owns the driver state (presence, pointer counter,
// position, limits, buttons, release counts, motion counters) and its event queue.
#pragma once
#include <cstdint>
#include <functional>

namespace plat {

// Registers in and out of one driver call.
struct MouseRegs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// int 33h. Functions served (AX in):
//   00h reset and status: AX = FFFFh and BX = 2 when a mouse is present, AX = 0 when not;
//       pointer hidden (counter -1), at the screen centre (320, 96), limits the whole
//       screen (0-639, 0-199), buttons, release counts and motion counters cleared.
//   21h software reset: the same state; AX = FFFFh, BX = 2 (AX = 21h when absent).
//   01h show (counter + 1, at most 0) / 02h hide (counter - 1); visible at counter 0.
//   03h BX = buttons held (bit 0 left, bit 1 right), CX, DX = position.
//   04h set position to CX, DX (kept inside the limits; text mode keeps whole cells).
//   06h BX = button (0 left, 1 right): AX = buttons held, BX = releases of that button
//       since its last 06h call, CX, DX = position of its last release; the count clears.
//       A release counts only for a press the driver holds: a reset (00h, 21h) under a
//       held button forgets the press, and its release then counts for nothing.
//   07h / 08h horizontal / vertical limits CX (minimum) to DX (maximum), swapped when
//       reversed; the position is moved inside them.
//   0Bh CX, DX = motion since the last 0Bh call in mickeys (signed, right and down
//       positive), then cleared. A move of one text cell counts 8 mickeys horizontally
//       and 16 vertically, the default ratio of the driver (8 mickeys per 8 pixels
//       across, 16 per 8 pixels down).
// Positions are in the driver's virtual screen of 640 x 200: 8 units per text cell
// both ways (column * 8, row * 8). Other functions, and every function when no
// mouse is present, leave the registers as they were.
// Each call first applies at most one pending terminal event, so that a press and
// its release that arrive together are still seen as held for one call.
void mouse_int33(MouseRegs& regs);

// Presence: the setting KX_MOUSE=off (also 0, no, none) turns the mouse off, as
// does a terminal without mouse reports; tests set it directly.
bool mouse_present();
void mouse_set_present(bool present);

// Events from the backend. Buttons: 0 left, 1 right. Cells are screen cells.
struct MouseEvent {
  enum Type : uint8_t { Move, Press, Release } type = Move;
  uint8_t button = 0;
  int16_t row = 0, col = 0;
};
// Queued; applied one per driver call. A press outside the 80 x 25 screen, or any
// press while the screen is not shown (screen_shown false: the terminal is too
// small), is dropped together with its release; moves are dropped while not shown.
void mouse_feed(const MouseEvent& ev, bool screen_shown = true);
int mouse_pending();                     // events not yet applied

// The pointer as the screen shows it: visible when the counter is 0.
bool mouse_pointer_visible();
void mouse_pointer_cell(int& row, int& col);

// Driver state for tests.
uint64_t mouse_driver_calls();           // int 33h calls since start (or mouse_reset_model)
void mouse_reset_model();                // power-on state: no events, counters 0, hidden
// Test seam: a stand-in driver that answers every int 33h call instead of the
// model (to script exact counts); nullptr puts the model back.
void set_mouse_driver(std::function<void(MouseRegs&)> driver);

}  // namespace plat
