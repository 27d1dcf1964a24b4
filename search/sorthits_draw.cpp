// SORTHITS's direct video routines: double-line boxes, verticals and horizontals
// poked into page 0 of text video memory, cell = row * 160 + column * 2.
#include <cstdint>

#include "platform/video.h"
#include "search/sorthits.h"

// Each routine builds its frame cell by cell through Poke, which writes a character byte and then
// its attribute byte into page 0. VIDSEG is the shared switch: once VideoInit has moved it off
// 0xB800, Poke returns before it touches memory, so later boxes and lines draw nothing and report
// nothing.
uint16_t VIDSEG = 0xB800;

namespace {

void Poke(int row, int col, uint8_t ch, int attribute) {
  if (VIDSEG != 0xB800) return;
  const long at = plat::cell_offset(0, row, col);
  if (!plat::cell_in_video(at)) return;
  uint8_t* mem = plat::video_memory();
  mem[at] = ch;
  mem[at + 1] = static_cast<uint8_t>(attribute);
}

}  // namespace

void DRAW_BOX(int top, int left, int bottom, int right, int attribute) {
  for (int c = left + 1; c < right; ++c) {
    Poke(top, c, 205, attribute);
    Poke(bottom, c, 205, attribute);
  }
  for (int r = top + 1; r < bottom; ++r) {
    Poke(r, left, 186, attribute);
    Poke(r, right, 186, attribute);
  }
  Poke(top, left, 201, attribute);
  Poke(top, right, 187, attribute);
  Poke(bottom, left, 200, attribute);
  Poke(bottom, right, 188, attribute);
}

void DRAW_VERT(int top, int column, int bottom, int attribute) {
  Poke(top, column, 203, attribute);
  for (int r = top + 1; r < bottom; ++r) Poke(r, column, 186, attribute);
  Poke(bottom, column, 202, attribute);
}

// The right end piece goes to right + 1, while DRAW_BOX draws its corner at right itself: left 0
// and right 78 put it in column 79.
void DRAW_HORIZONTAL(int row, int left, int right, int attribute) {
  Poke(row, left, 204, attribute);
  for (int c = left + 1; c <= right; ++c) Poke(row, c, 205, attribute);
  Poke(row, right + 1, 185, attribute);
}

void VideoInit() { VIDSEG = 0xB000; }
