// The console keyboard of the PC stand-in: DOS key codes, the key-waiting test
// and the unechoed key read. An ordinary key is its character code (1-255); an
// extended key reads as 0 followed by its scan code, as the DOS console gives it.
#pragma once
#include <cstdint>

namespace plat {

// One key as the BIOS keeps it: ch != 0 an ordinary key (scan ignored);
// ch == 0 an extended key whose scan code follows.
struct DosKey {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool operator==(const DosKey& o) const { return ch == o.ch && (ch != 0 || scan == o.scan); }
  bool operator!=(const DosKey& o) const { return !(*this == o); }
};
inline DosKey char_key(uint8_t ch) { return DosKey{ch, 0}; }
inline DosKey ext_key(uint8_t scan) { return DosKey{0, scan}; }

// The DOS key-waiting test (kbhit). When no key waits it first shows the screen and
// waits on the terminal for input, so that a program that polls in a loop uses no
// CPU while idle: until input comes, or only briefly while the program may be
// waiting on a time as well (screen_backend.h). An extended key whose 0 has been
// read still waits with its scan code.
bool kb_hit();

// The unechoed key read (getch): waits until a key is there. An extended key gives
// 0 on this call and its scan code on the next.
int kb_read();

// For backends and tests: appends one key to the keyboard buffer.
void kb_push(DosKey key);
void kb_clear();                                 // empties the buffer (and a pending scan code)

}  // namespace plat
