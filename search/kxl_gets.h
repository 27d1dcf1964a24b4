// KXL_GETS inside: the input steps that the logic, index and term dialogs and the
// query editor share (a key or the held mouse button, hot zones of the legends,
// the repeat pause of a held button, the second-press test) and the test reset.
#pragma once
#include <cstdint>

namespace kxl_gets {

// 80 blanks for clearing text fields (the shared Blank doubles as a message buffer).
extern const char kBlanks[81];

// One hot zone of a legend: columns x1..x2 of one row give a key (ext 1: scan code).
struct Zone {
  int16_t x1, x2, row;
  int16_t ext, key;
};

// One input of a dialog loop. kind 0 a character, 1 an extended key, 2 the left
// button held on (row, col) outside every zone, -1 nothing happened this round.
struct Input {
  int kind = -1;
  int key = 0;
  int row = 0, col = 0;
  bool mouse = false;   // from the left button (a zone's key or kind 2)
  bool fresh = false;   // the button went down in this round (a new press)
};

// Polls the keyboard and, with a mouse, the driver once. A held right button is
// waited out and gives Esc; a held left button on a zone gives the zone's key; any
// other held left position comes back as kind 2. Before every held-button result
// the loop pauses: `delay` starts at MouseDelay and shrinks by MouseDelayDec while
// the pointer stays on one cell (down to `floor_ms`). The pointer position is kept
// in (*c_line, *c_elem) so that the next opening puts it back.
class Poller {
 public:
  Poller(const Zone* zones, int nzones, int floor_ms, int* c_line, int* c_elem);
  Input next();
  void forget_press() { down_ = false; }   // after a reset of the driver
 private:
  const Zone* zones_;
  int nzones_;
  int floor_;
  int* c_line_;
  int* c_elem_;
  int delay_;
  int last_row_ = -1, last_col_ = -1;
  bool down_ = false;
};

// The second press on one cell within 150 hundredths of a second acts as Enter.
class SecondPress {
 public:
  bool test(int row, int col);   // notes this press; true when it completes a pair
 private:
  int row_ = -1, col_ = -1;
  int32_t time_ = 0;
};

// Mouse set-up of a dialog: reset, limits (columns 0-79, rows first_row..24),
// position and pointer shown. Does nothing without a mouse.
void MouseOpen(int first_row, int c_line, int c_elem);
// Pause before a help screen or query view returns: 200 ms, then MouseOpen again.
void MouseAfterPopup(int first_row, int c_line, int c_elem);
// Pointer hidden, then the driver reset (so that the pointer counter stays at -1).
void MouseClose();

// Program start state of every static of the dialogs, for tests.
void ResetForTest();
void ResetTermState();   // the term dialog's (kxl_gets_term.cpp)
void ResetEditState();   // the query editor's (kxl_gets_edit.cpp)

}  // namespace kxl_gets
