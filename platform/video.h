// The colour text screen of the PC stand-in: 16 KB of video memory at B800h
// (four pages of 4096 bytes), the displayed page, one cursor per page, the cursor
// shape, mode 3 and the BIOS video services the toolkit calls (interrupt 10h).
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

constexpr int kVideoPages = 4;
constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kPageBytes = 4096;                      // page p starts at p * 4096
constexpr int kRowBytes = kScreenCols * 2;            // 160
constexpr int kVideoBytes = kVideoPages * kPageBytes; // 16384
constexpr uint8_t kBlankAttr = 0x07;                  // what mode 3 and the BIOS fill with

// Byte offset of the cell (page, row, column): page * 4096 + row * 160 + column * 2,
// character byte first, attribute byte second. Rows and columns are not checked:
// a run that passes column 79 goes on at column 0 of the next row, as on DOS.
inline long cell_offset(int page, int row, int col) {
  return static_cast<long>(page) * kPageBytes + static_cast<long>(row) * kRowBytes +
         static_cast<long>(col) * 2;
}

// The 16384 bytes of video memory. Direct writers keep every byte offset inside
// 0..16383 themselves (see cell_in_video). The first call starts the screen
// backend (terminal, pipe or the test's headless one).
uint8_t* video_memory();
inline bool cell_in_video(long offset) { return offset >= 0 && offset + 1 < kVideoBytes; }
// True once the program has used the video memory: the screen is then its own, and
// its console line output goes through the screen too (console.h).
bool video_in_use();

// ---- BIOS video services (int 10h) ------------------------------------------
// 00h. Mode 3 (80x25 colour text) fills every page with blanks in 07h, shows page 0,
// homes every page's cursor and sets the cursor to scan lines 6-7. Modes other than
// 3 are remembered but change nothing else: the system draws in mode 3 only.
void bios_set_mode(int mode);
int bios_get_mode();                                    // 0Fh (AL)

void bios_set_page(int page);                           // 05h; a page outside 0-3 is ignored
int bios_active_page();                                 // the displayed page

void bios_set_cursor(int page, int row, int col);       // 02h; page outside 0-3 ignored
void bios_get_cursor(int page, int& row, int& col);     // 03h; (0, 0) for a bad page

// 01h. One shape for the whole screen (the CRT controller has one): start and end
// scan line of a 16-line cell; bit 5 of the start line hides the cursor.
void bios_set_cursor_shape(uint8_t start, uint8_t end);
void bios_get_cursor_shape(uint8_t& start, uint8_t& end);

// 06h / 07h: scroll the rectangle (inclusive) of the DISPLAYED page up or down by
// `lines`; new lines are blanks in `attr`; lines 0 (or more lines than the window
// has) blanks the whole rectangle. Coordinates are clamped to the screen.
void bios_scroll_up(int lines, uint8_t attr, int top, int left, int bottom, int right);
void bios_scroll_down(int lines, uint8_t attr, int top, int left, int bottom, int right);

// 09h / 0Ah: write the character `count` times from the page's cursor on (the cursor
// does not move), with the attribute (09h) or keeping each cell's attribute (0Ah).
// Cells past the end of the page are not written.
void bios_write_char_attr(int page, uint8_t ch, uint8_t attr, int count);
void bios_write_char(int page, uint8_t ch, int count);

// 0Eh: teletype output on the displayed page at its cursor: CR, LF, BS and BEL
// (the bell through the sound seam) act, every other byte is written keeping the
// cell's attribute; the cursor wraps at column 80 and row 25 scrolls the page up
// (the new line keeps the attribute of the cell at the cursor, as the BIOS does).
void bios_teletype(uint8_t ch);
void bios_teletype_text(const char* text);             // each byte through bios_teletype

// ---- Presentation ------------------------------------------------------------
// Shows the displayed page now. Backends call it themselves whenever the program
// waits (key-waiting test, key read, a delay) and when it exits, so drawing code
// never needs it; it is here for the rare caller that must show a frame at once.
void video_present();

// For a long loop that draws nothing (a merge of work files, say): lets the backend
// show what the program drew before it, and note when keys typed meanwhile arrived,
// as every access to video memory does. Costs a clock reading when nothing is due.
void video_keep_current();

}  // namespace plat
