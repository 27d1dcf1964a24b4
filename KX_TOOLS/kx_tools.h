// KX_TOOLS, the console toolkit: the one header that declares every toolkit
// routine and the records mousemap, mmenu and pmenu. Each routine family has its
// own section; the families that live in headers of their own are included here.
#pragma once
#include <cstdint>

// ============================================================================
// Beep, tone and clock: BEEP, BOOP, GET_TIME
// ============================================================================
#if __has_include("KX_TOOLS/kx_sound.h")
#include "KX_TOOLS/kx_sound.h"
#endif

// ============================================================================
// Records of mouse hot zones and pop-up menus
// ============================================================================

// One mouse hot zone: a click in columns x_min..x_max, rows y_min..y_max stands
// for a key (ext 1: the scan code `key` of an extended key; ext 0: the character `key`).
struct mousemap {
  uint8_t x_min, x_max;
  uint8_t y_min, y_max;
  uint8_t ext;
  uint8_t key;
};

// Mouse data of a menu: the rectangle the pointer is kept in while the menu runs,
// and up to 20 hot zones outside the menu; a click in one ends the menu with
// (ext + 1) * 1000 + key.
struct mmenu {
  int16_t x_min, x_max, y_min, y_max;
  int16_t numkeys;                 // entries of keymap in use, 0 to 20
  struct zone {
    int16_t x1, x2;                // first and last column
    int16_t y1, y2;                // first and last row
    int16_t ext;                   // 0 or 1
    int16_t key;
  } keymap[20];
};

// Content of a pop-up menu. Texts are zero-terminated; the message lines end at the
// first empty one (at most 4 used), the options at the first empty one (at most 19
// used). A byte 1 in an option marks the next character as its hot letter.
struct pmenu {
  int16_t mssg_t, mssg_l;          // message box top row and left column; mssg_t < 0: none
  int16_t attr_mssgbox, attr_mssglin;
  char msgs[5][76];
  int16_t menu_t, menu_l;          // menu box top row and left column
  int16_t attr_menubox;            // frame and the title's triangles
  int16_t attr_menuopt;            // option texts and the box interior
  int16_t attr_menultr;            // hot letters
  int16_t attr_menubar;            // the highlight bar
  char opts[21][76];
  int16_t attr_title;
  char title[76];                  // empty: no title
};

// ============================================================================
// Text screen and drawing
// ============================================================================
// Screen: mode 3, 80 x 25, pages 0-3 at B800h, page p at byte p * 4096, the cell
// (p, r, c) at p * 4096 + r * 160 + c * 2 (character, then attribute). Attribute:
// bits 0-2 foreground, bit 3 intensity, bits 4-6 background, bit 7 blink; an
// attribute of -1 keeps the cell's attribute wherever characters are written.
// Every routine that takes a page first tests 0 <= page <= 3 and otherwise does
// nothing (the buffer routines return null). Rows and columns are not checked:
// runs go on from column 79 to column 0 of the next row; a cell that would fall
// outside the 16 KB of video memory is left out (writes) or reads as a blank in
// 07h (saves), so nothing outside the four pages is ever touched.

// ---- BIOS-based --------------------------------------------------------------
void SETVMODE(int16_t mode);                              // set video mode (no page check)
void SETVPAGE(int16_t page);                              // make the page the displayed page
void CUR_SET(int16_t page, int16_t row, int16_t col);     // move that page's cursor
// Cursor shape: 0 hidden (start 20h, end 7), 1 scan lines 0-10, 2 and any other
// value scan lines 2-4. The page is only tested for its range (one shape for all).
void CUR_TYPE(int16_t page, int16_t shape);
// Selects the page as displayed page, then scrolls the rectangle up by `lines`
// when lines > 0, down by -lines when lines <= 0 (lines 0 blanks it all); new
// lines get the attribute.
void W_SCROLL(int16_t page, int16_t top, int16_t left, int16_t bottom, int16_t right,
              int16_t attr, int16_t lines);
// attr != -1: selects the page as displayed page and blanks the rectangle in attr.
// attr == -1: writes a blank into every character byte, attributes untouched,
// displayed page unchanged.
void W_CLEAR(int16_t page, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attr);
// Moves that page's cursor to the cell and writes the character there with the
// attribute (or keeping the cell's, -1). The cursor stays on the cell.
void SHOWCHAR(int16_t page, int16_t row, int16_t col, int16_t attr, int16_t ch);
// Clears the rectangle with W_CLEAR and frames its outer cells. A style of 1 is a
// single line, any other value a double line. The cursor ends on the bottom-right corner.
void SHOWBOX(int16_t page, int16_t top, int16_t left, int16_t bottom, int16_t right,
             int16_t attr, int16_t hstyle, int16_t vstyle);
// Horizontal line on columns first..last with tee ends; an end code says what the
// end meets: 1 a single-line frame, 2 a double-line frame, other nothing.
void SHOWLINH(int16_t page, int16_t row, int16_t first, int16_t last, int16_t attr,
              int16_t style, int16_t left_end, int16_t right_end);
// Vertical line on rows first..last of the column, ends as SHOWLINH.
void SHOWLINV(int16_t page, int16_t col, int16_t first, int16_t last, int16_t attr,
              int16_t style, int16_t top_end, int16_t bottom_end);

// ---- Direct video memory (neither the cursor nor the displayed page changes) -----
void SHOWSTR(int16_t page, int16_t row, int16_t col, int16_t attr, const char* text);   // at most 80
void SHOWSTRI(int16_t page, int16_t row, int16_t col, int16_t attr, const char* text,
              int16_t n);                                                              // at most n, at most 80
// A byte 1 to 7 is not shown: it makes the next that many characters use the
// highlight attribute. No length limit; either attribute may be -1.
void SHOWSTRH(int16_t page, int16_t row, int16_t col, int16_t attr, const char* text,
              int16_t hilite);
void L_ATTRIB(int16_t page, int16_t row, int16_t col, int16_t n, int16_t attr);   // attribute bytes of n cells
void L_REVVID(int16_t page, int16_t row, int16_t col, int16_t n);  // swap fore- and background; blink, intensity stay

// Save buffers: malloc'ed, 2 bytes a cell (character, attribute), a rectangle row
// after row; no header. The caller releases a buffer it keeps with free().
char* L_SAVE(int16_t page, int16_t row, int16_t col, int16_t n);            // null: bad page, no memory
// Copies n cells back. release != 0: frees the buffer and returns null; otherwise
// returns the buffer. A null buffer or a bad page: nothing, null (nothing freed).
char* L_RESTOR(int16_t page, int16_t row, int16_t col, int16_t n, char* buffer, int16_t release);
char* W_SAVE(int16_t page, int16_t top, int16_t left, int16_t bottom, int16_t right);
char* W_RESTOR(int16_t page, int16_t top, int16_t left, int16_t bottom, int16_t right,
               char* buffer, int16_t release);

// ---- Colour codes ----------------------------------------------------------------
// "WB" -> 17h, "+YB" -> 1Eh, "-KW" -> 70h, "hwr" -> 4Fh: optional intensity prefix
// (- L l: 0, + H h: 8), then foreground and background among K B G C R M Y W (either
// case). -1 for a malformed code.
int16_t MAKEATTR(const char* code);

// ============================================================================
// Keyboard and mouse input
// ============================================================================
// Key codes (kind 0, character): 8 Backspace, 10 Ctrl-Enter, 13 Enter, 27 Esc,
// 32 Space. Scan codes (kind 1): 28 Alt-Enter, 31 Alt-S, 32 Alt-D, 33 Alt-F,
// 48 Alt-B, 59 F1, 71 Home, 72 Up, 73 PgUp, 75 Left, 77 Right, 79 End, 80 Down,
// 81 PgDn, 82 Ins, 83 Del, 84 Shift-F1, 94 Ctrl-F1, 104 Alt-F1, 115 Ctrl-Left,
// 116 Ctrl-Right, 117 Ctrl-End, 119 Ctrl-Home, 141 Ctrl-Up, 145 Ctrl-Down,
// 146 Ctrl-Ins, 147 Ctrl-Del. Mouse positions are 8 driver units per cell.

// Waits for the next event: kind 0 (key = character code), kind 1 (key = scan code
// of an extended key), kind 2 (a mouse button released: key 0 left, 1 right), or a
// move of +1/-1 in one of the two moves (kind and key 0) once the motion summed over
// calls passes |sensitivity| mickeys. A release read in the same round as a motion
// that returns is kept and reported by the next call.
void GETINPUT(int16_t* key, int16_t* kind, int16_t* hmove, int16_t* vmove, int16_t sensitivity);
int16_t M_EXIST();                                    // 1 driver present, 0 not; resets it once per process
void M_RESET();                                       // function 21h
void M_CURSET(int16_t col, int16_t row);              // pointer to the cell (column * 8, row * 8)
void M_CURSHO(int16_t flag);                          // 1 show, 0 hide
void M_SETLIM(int16_t first_col, int16_t last_col, int16_t first_row, int16_t last_row);
void M_STATUS(int16_t* ax, int16_t* bx, int16_t* cx, int16_t* dx);  // raw driver call
// Release counts of the left and right buttons and the motion counters (mickeys)
// since the last call; every read clears the driver's count.
void M_RETURN(int16_t* left, int16_t* right, int16_t* hmotion, int16_t* vmotion);

// ============================================================================
// Prompts, pop-up menu, file information and text viewer
// ============================================================================
#include "KX_TOOLS/kx_prompts.h"
#include "KX_TOOLS/kx_select.h"
