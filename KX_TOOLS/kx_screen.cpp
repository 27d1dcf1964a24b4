// The BIOS-based screen routines of the toolkit: video mode and page, cursor
// position and shape, scrolling, clearing, single characters, boxes and lines.
#include <cstdint>

#include "KX_TOOLS/kx_tools.h"
#include "KX_TOOLS/kx_video.h"
#include "platform/video.h"

namespace {

// Cursor shapes 0, 1 and 2 as start and end scan lines; any other shape is 2.
struct CursorShape {
  uint8_t start, end;
};
// Shape 0 hides the cursor: bit 5 of the start line turns it off in the BIOS. The menu and the
// prompts set it when they finish.
constexpr CursorShape kCursorShapes[3] = {{0x20, 7}, {0, 0x0A}, {2, 4}};

// Corners by (vertical double, horizontal double): top-left, top-right,
// bottom-left, bottom-right.
constexpr uint8_t kCorners[2][2][4] = {
    {{0xDA, 0xBF, 0xC0, 0xD9}, {0xD5, 0xB8, 0xD4, 0xBE}},
    {{0xD6, 0xB7, 0xD3, 0xBD}, {0xC9, 0xBB, 0xC8, 0xBC}},
};

// Line pieces by (line double, end code 1 / 2 / other): left, right, top, bottom end.
constexpr uint8_t kLineEnds[2][3][4] = {
    {{0xC3, 0xB4, 0xC2, 0xC1}, {0xC7, 0xB6, 0xD1, 0xCF}, {0xC4, 0xC4, 0xB3, 0xB3}},
    {{0xC6, 0xB5, 0xD2, 0xD0}, {0xCC, 0xB9, 0xCB, 0xCA}, {0xCD, 0xCD, 0xBA, 0xBA}},
};
constexpr uint8_t kHorizontal[2] = {0xC4, 0xCD};
constexpr uint8_t kVertical[2] = {0xB3, 0xBA};

// 1 selects the single line and every other value the double one, as an index into the tables
// above.
int dbl(int16_t style) { return style == 1 ? 0 : 1; }
// Any code other than 1 or 2 picks the third entry, a plain piece of the line itself, so that end
// has no junction.
int end_index(int16_t code) { return code == 1 ? 0 : code == 2 ? 1 : 2; }

}  // namespace

void SETVMODE(int16_t mode) { plat::bios_set_mode(mode); }

void SETVPAGE(int16_t page) {
  if (!kx::page_ok(page)) return;
  plat::bios_set_page(page);
}

void CUR_SET(int16_t page, int16_t row, int16_t col) {
  if (!kx::page_ok(page)) return;
  plat::bios_set_cursor(page, row, col);
}

void CUR_TYPE(int16_t page, int16_t shape) {
  if (!kx::page_ok(page)) return;
  const CursorShape& s = kCursorShapes[shape >= 0 && shape <= 2 ? shape : 2];
  plat::bios_set_cursor_shape(s.start, s.end);
}

void W_SCROLL(int16_t page, int16_t top, int16_t left, int16_t bottom, int16_t right,
              int16_t attr, int16_t lines) {
  if (!kx::page_ok(page)) return;
  // The BIOS scroll call takes no page and works on the active one, so the page is made active
  // first.
  plat::bios_set_page(page);
  uint8_t a = static_cast<uint8_t>(attr);
  // The sign gives the direction: 3 scrolls up by three lines, -3 scrolls down by three. A count
  // of 0 goes to the second call, and for the BIOS that blanks the window.
  if (lines > 0) plat::bios_scroll_up(lines, a, top, left, bottom, right);
  else plat::bios_scroll_down(-lines, a, top, left, bottom, right);
}

void W_CLEAR(int16_t page, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attr) {
  if (!kx::page_ok(page)) return;
  // -1 stands for "keep the colours". The BIOS scroll always writes an attribute, so that case
  // goes cell by cell through put_cell instead.
  if (attr != -1) {
    plat::bios_set_page(page);
    // A scroll by 0 lines blanks the whole window in the given attribute.
    plat::bios_scroll_up(0, static_cast<uint8_t>(attr), top, left, bottom, right);
    return;
  }
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) kx::put_cell(page, r, c, ' ', -1);
}

void SHOWCHAR(int16_t page, int16_t row, int16_t col, int16_t attr, int16_t ch) {
  if (!kx::page_ok(page)) return;
  // The BIOS writes at the cursor, so each character moves it. A caller that needs the cursor
  // elsewhere must set it after drawing, as show_field does.
  plat::bios_set_cursor(page, row, col);
  if (row < 0 || row >= plat::kScreenRows || col < 0 || col >= plat::kScreenCols) {
    kx::put_cell(page, row, col, static_cast<uint8_t>(ch), attr);  // off the screen: direct, kept in 16 KB
    return;
  }
  // The BIOS call without an attribute leaves the cell's colour as it is, which is what -1 asks
  // for.
  if (attr == -1) plat::bios_write_char(page, static_cast<uint8_t>(ch), 1);
  else plat::bios_write_char_attr(page, static_cast<uint8_t>(ch), static_cast<uint8_t>(attr), 1);
}

void SHOWBOX(int16_t page, int16_t top, int16_t left, int16_t bottom, int16_t right,
             int16_t attr, int16_t hstyle, int16_t vstyle) {
  if (!kx::page_ok(page)) return;
  // Clears the border cells as well as the inside, so whatever stood in the rectangle is gone
  // before the frame is drawn.
  W_CLEAR(page, top, left, bottom, right, attr);
  uint8_t v = kVertical[dbl(vstyle)], h = kHorizontal[dbl(hstyle)];
  for (int r = top; r <= bottom; ++r) {
    SHOWCHAR(page, static_cast<int16_t>(r), left, attr, v);
    SHOWCHAR(page, static_cast<int16_t>(r), right, attr, v);
  }
  for (int c = left; c <= right; ++c) {
    SHOWCHAR(page, top, static_cast<int16_t>(c), attr, h);
    SHOWCHAR(page, bottom, static_cast<int16_t>(c), attr, h);
  }
  // The corners come last, because the sides and then the top and bottom lines have run through
  // those four cells. A single vstyle with a double hstyle picks [0][1], so the top left is 0xD5.
  const uint8_t* k = kCorners[dbl(vstyle)][dbl(hstyle)];
  SHOWCHAR(page, top, left, attr, k[0]);
  SHOWCHAR(page, top, right, attr, k[1]);
  SHOWCHAR(page, bottom, left, attr, k[2]);
  SHOWCHAR(page, bottom, right, attr, k[3]);
}

void SHOWLINH(int16_t page, int16_t row, int16_t first, int16_t last, int16_t attr,
              int16_t style, int16_t left_end, int16_t right_end) {
  if (!kx::page_ok(page)) return;
  int d = dbl(style);
  // Only the cells between the ends are filled here; the ends follow with their own characters,
  // and a line of two cells skips this loop.
  for (int c = first + 1; c <= last - 1; ++c) SHOWCHAR(page, row, static_cast<int16_t>(c), attr, kHorizontal[d]);
  // The line's style picks the table and the end code the row: a single line with left_end 2
  // starts with 0xC7, with left_end 1 with 0xC3, and with 0 it is the plain 0xC4.
  SHOWCHAR(page, row, first, attr, kLineEnds[d][end_index(left_end)][0]);
  SHOWCHAR(page, row, last, attr, kLineEnds[d][end_index(right_end)][1]);
}

void SHOWLINV(int16_t page, int16_t col, int16_t first, int16_t last, int16_t attr,
              int16_t style, int16_t top_end, int16_t bottom_end) {
  if (!kx::page_ok(page)) return;
  int d = dbl(style);
  // Works as SHOWLINH does, turned by a quarter: the ends come from columns 2 and 3 of the table,
  // so a single line with code 1 at both ends runs from 0xC2 down to 0xC1.
  for (int r = first + 1; r <= last - 1; ++r) SHOWCHAR(page, static_cast<int16_t>(r), col, attr, kVertical[d]);
  SHOWCHAR(page, first, col, attr, kLineEnds[d][end_index(top_end)][2]);
  SHOWCHAR(page, last, col, attr, kLineEnds[d][end_index(bottom_end)][3]);
}
