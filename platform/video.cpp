// The colour text video memory and the BIOS video services over it: mode, the
// displayed page, cursors, cursor shape, scrolling, character writes, teletype.
#include "platform/video.h"

#include <algorithm>
#include <cstring>

#include "platform/screen_backend.h"
#include "platform/sound.h"

namespace plat {
namespace {

// Keeps the text pages as character and attribute pairs in one array, with a cursor for each page,
// in a single state object built on first use. The drawing calls go through video_memory(), which
// starts the screen backend once, then change cells of that array directly. Cursor, shape and page
// calls only update the state. Changed cells are put before the user by video_present(), which
// passes the request to the backend.
struct VideoState {
  uint8_t mem[kVideoBytes];
  int mode = 3;
  int page = 0;
  int cur_row[kVideoPages] = {};
  int cur_col[kVideoPages] = {};
  uint8_t shape_start = 6, shape_end = 7;
  VideoState() { fill_blank(); }
  void fill_blank() {
    for (int i = 0; i < kVideoBytes; i += 2) {
      mem[i] = ' ';
      mem[i + 1] = kBlankAttr;
    }
  }
};

VideoState& vs() {
  static VideoState state;
  return state;
}

// Set before the first pump, so a backend that asks for video memory while starting does not start
// itself again.
bool backend_started = false;

bool page_ok(int page) { return page >= 0 && page < kVideoPages; }

// Clamps a rectangle to the screen; false when nothing is left of it.
bool clamp_rect(int& top, int& left, int& bottom, int& right) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kScreenRows - 1);
  right = std::min(right, kScreenCols - 1);
  return top <= bottom && left <= right;
}

// Makes no range check; callers clip the page, row and column first.
uint8_t* cell(int page, int row, int col) { return vs().mem + cell_offset(page, row, col); }

void blank_row(int page, int row, int left, int right, uint8_t attr) {
  for (int c = left; c <= right; ++c) {
    uint8_t* p = cell(page, row, c);
    p[0] = ' ';
    p[1] = attr;
  }
}

void copy_row(int page, int to_row, int from_row, int left, int right) {
  // Both columns are inclusive and a cell takes two bytes: columns 10 to 19 move 20 bytes.
  std::memmove(cell(page, to_row, left), cell(page, from_row, left),
               static_cast<size_t>(right - left + 1) * 2);
}

void write_run(int page, uint8_t ch, const uint8_t* attr, int count) {
  if (!page_ok(page)) return;
  VideoState& v = vs();
  int pos = v.cur_row[page] * kScreenCols + v.cur_col[page];
  // The run goes on over row ends but stops at the end of the page without scrolling. The cursor
  // stays put, and a count of 0 or less writes nothing.
  for (int i = 0; i < count && pos + i < kScreenRows * kScreenCols; ++i) {
    uint8_t* p = v.mem + static_cast<long>(page) * kPageBytes + (pos + i) * 2;
    p[0] = ch;
    if (attr) p[1] = *attr;
  }
}

bool keeping = false;   // a present in progress reads video memory itself
// Accesses to video memory since the backend last looked at its clock: a drawing
// routine takes one per cell, and the clock is read at one in kAccessesPerLook, so
// that drawing costs no clock reading (a system call on some machines) per cell.
unsigned accesses = 0;
constexpr unsigned kAccessesPerLook = 16;

void keep_current() {
  if (keeping) return;
  keeping = true;
  screen_backend().keep_current();
  keeping = false;
}

}  // namespace

uint8_t* video_memory() {
  if (!backend_started) {
    backend_started = true;
    // The first screen access starts the terminal (or pipe) backend, so that even a
    // program that draws and ends without waiting leaves its screen behind.
    screen_backend().pump(0);
  } else {
    // Mended fault: a program at work (a search, an output) never waits for input, and
    // the terminal showed nothing it drew until it did. The write about to be made is
    // shown by a later access, or by the wait for input that follows the work.
    if (++accesses % kAccessesPerLook == 0) keep_current();
  }
  return vs().mem;
}

void video_keep_current() {
  if (backend_started) keep_current();
}

bool video_in_use() { return backend_started; }

void bios_set_mode(int mode) {
  VideoState& v = vs();
  v.mode = mode;
  // Other modes are only recorded; cells, page, cursors and shape stay as they were.
  if (mode != 3) return;
  video_memory();
  v.fill_blank();
  v.page = 0;
  for (int p = 0; p < kVideoPages; ++p) v.cur_row[p] = v.cur_col[p] = 0;
  v.shape_start = 6;
  v.shape_end = 7;
}

int bios_get_mode() { return vs().mode; }

void bios_set_page(int page) {
  if (page_ok(page)) vs().page = page;
}

int bios_active_page() { return vs().page; }

void bios_set_cursor(int page, int row, int col) {
  if (!page_ok(page)) return;
  // Stored as given, even off the screen; bios_teletype clamps the position before using it.
  vs().cur_row[page] = row;
  vs().cur_col[page] = col;
}

void bios_get_cursor(int page, int& row, int& col) {
  row = col = 0;
  if (!page_ok(page)) return;
  row = vs().cur_row[page];
  col = vs().cur_col[page];
}

void bios_set_cursor_shape(uint8_t start, uint8_t end) {
  vs().shape_start = start;
  vs().shape_end = end;
}

void bios_get_cursor_shape(uint8_t& start, uint8_t& end) {
  start = vs().shape_start;
  end = vs().shape_end;
}

void bios_scroll_up(int lines, uint8_t attr, int top, int left, int bottom, int right) {
  video_memory();
  if (!clamp_rect(top, left, bottom, right)) return;
  int page = vs().page;
  int height = bottom - top + 1;
  // A count of 0, or one that covers the whole height, blanks the rectangle.
  if (lines <= 0 || lines >= height) lines = height;
  // Goes from the top down so that each row is read before it is overwritten. For rows 0 to 4 and
  // 2 lines, rows 2, 3, 4 move to 0, 1, 2, then 3 and 4 are blanked.
  for (int r = top; r + lines <= bottom; ++r) copy_row(page, r, r + lines, left, right);
  for (int r = bottom - lines + 1; r <= bottom; ++r) blank_row(page, r, left, right, attr);
}

void bios_scroll_down(int lines, uint8_t attr, int top, int left, int bottom, int right) {
  video_memory();
  if (!clamp_rect(top, left, bottom, right)) return;
  int page = vs().page;
  int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) lines = height;
  // The mirror case must run from the bottom up: rows 2, 1, 0 move to 4, 3, 2, then 0 and 1 are
  // blanked.
  for (int r = bottom; r - lines >= top; --r) copy_row(page, r, r - lines, left, right);
  for (int r = top; r < top + lines; ++r) blank_row(page, r, left, right, attr);
}

void bios_write_char_attr(int page, uint8_t ch, uint8_t attr, int count) {
  video_memory();
  write_run(page, ch, &attr, count);
}

void bios_write_char(int page, uint8_t ch, int count) {
  video_memory();
  write_run(page, ch, nullptr, count);
}

void bios_teletype(uint8_t ch) {
  video_memory();
  VideoState& v = vs();
  int page = v.page;
  // References into the state, so each change below moves the page's cursor at once.
  int& row = v.cur_row[page];
  int& col = v.cur_col[page];
  row = std::clamp(row, 0, kScreenRows - 1);
  col = std::clamp(col, 0, kScreenCols - 1);
  switch (ch) {
    case 7:
      // Presents first, so text written before the bell is requested on screen before the sound.
      video_present();
      sound_clock().bell();
      return;
    case 8:
      if (col > 0) --col;
      return;
    case 10:
      ++row;
      break;
    case 13:
      col = 0;
      return;
    default:
      // Only the character is stored; the cell keeps the colours it had.
      cell(page, row, col)[0] = ch;
      if (++col >= kScreenCols) {
        col = 0;
        ++row;
      }
      break;
  }
  if (row >= kScreenRows) {
    // The row is pulled back before cell() is used, as one row further would lie outside the page.
    // The new bottom row takes the attribute found at the cursor's column in the old one.
    row = kScreenRows - 1;
    uint8_t attr = cell(page, row, col)[1];
    for (int r = 0; r < kScreenRows - 1; ++r) copy_row(page, r, r + 1, 0, kScreenCols - 1);
    blank_row(page, kScreenRows - 1, 0, kScreenCols - 1, attr);
  }
}

void bios_teletype_text(const char* text) {
  // The cast keeps codes from 80h up positive where char is signed.
  for (const char* p = text; *p; ++p) bios_teletype(static_cast<uint8_t>(*p));
}

void video_present() { screen_backend().present(); }

}  // namespace plat
