// Line output of the kit programs: clear the screen, place the page-0 cursor,
// write text at it. ANSI on a terminal; plain text (no escape sequences) when
// standard output is not a terminal. A program that also draws in the video memory
// has one screen only: its line output then goes through that screen (cleared as
// the BIOS clears, text by the teletype at the page's cursor), so that what it
// shows stays as it was once it ends, on a terminal and through a pipe alike.
#pragma once
#include <functional>
#include <string>

namespace plat {

void con_clear();                       // clears the screen and homes the cursor
void con_goto(int row, int col);        // 0-based, page 0
void con_write(const std::string& s);   // raw bytes at the cursor; '\n' starts a new line
void con_flush();
bool con_is_terminal();
// Waits for one key on standard input, unechoed and without taking the screen, so
// that what the line output left on it stays in view (a batch file's PAUSE). On a
// terminal the key needs no Enter; from a file or a pipe one byte is read, and the
// end of the input ends the wait.
void con_wait_key();
// A test may watch what is written; when the hook throws, the write does not happen
// (a fuzz target ends a batch file that loops forever this way). nullptr removes it.
void set_con_hook(std::function<void(const std::string&)> hook);

}  // namespace plat
