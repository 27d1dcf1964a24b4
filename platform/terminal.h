// The terminal backends: the real terminal (raw mode, lazy frame diffs in ANSI,
// code page 437 as UTF-8, xterm mouse reports) and the pipe backend used when
// standard input or output is not a terminal. Also the frame encoder they share.
#pragma once
#include <cstdint>
#include <string>

#include "platform/screen_backend.h"

namespace plat {

// The terminal backend (one per process). start() puts the terminal in raw mode
// and turns on mouse reports (SGR 1006 with any-motion tracking 1003) unless the
// mouse is off; the terminal is given back on every exit path: return from main,
// exit_process, and the signals SIGINT, SIGTERM, SIGHUP and SIGQUIT. Nothing uses
// the alternate screen, so the last frame stays on the terminal after the end.
ScreenBackend& terminal_backend();
// When standard input or output is not a terminal: keys come from standard input
// through the same decoder, there is no mouse, and at exit the displayed page is
// written to standard output as UTF-8 text (trailing blanks cut). A program that
// waits for a key after its input has ended is ended with exit code 3.
ScreenBackend& pipe_backend();

// What one frame looks like on the terminal: the 2000 cells (char, attribute) of
// the displayed page, the cursor, and the mouse pointer drawn over one cell.
struct Frame {
  uint8_t cells[4000];
  int cursor_row = 0, cursor_col = 0;
  bool cursor_visible = false;
  bool cursor_block = false;         // else an underline
  int pointer_row = -1, pointer_col = -1;   // -1: no pointer shown
};

// The frame the program shows now: the displayed page, its cursor (hidden when the
// shape's start line has bit 5 set, a block when it spans 5 scan lines or more, else
// an underline) and the pointer when the mouse driver shows it.
void capture_frame(Frame& f);

// Turns frames into terminal output: the first frame (or after invalidate) in full,
// later ones only the cells that changed, each run with one cursor move; colours as
// SGR codes (16 foreground colours with intensity as the bright range, 8 background
// colours, bit 7 as blink); every byte through the code page 437 table.
class FrameEncoder {
 public:
  std::string encode(const Frame& f);
  void invalidate() { have_last_ = false; }
 private:
  Frame last_{};
  bool have_last_ = false;
};

// The attribute a cell shows with the pointer over it: the driver's default text
// pointer (screen mask 77FFh, cursor mask 7700h) inverts both colours.
inline uint8_t pointer_attr(uint8_t attr) { return static_cast<uint8_t>(attr ^ 0x77); }

// SGR parameters for an attribute, e.g. "0;97;44" for 1Fh, "0;30;47;5" for F0h.
std::string sgr_for_attr(uint8_t attr);

}  // namespace plat
