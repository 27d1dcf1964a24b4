// Inside the toolkit: the page test and cell access that every drawing routine
// shares. A cell whose offset falls outside the 16 KB of video memory is dropped
// on writing and reads as a blank in 07h.
#pragma once
#include <cstdint>

#include "platform/video.h"

namespace kx {

inline bool page_ok(int page) { return page >= 0 && page < plat::kVideoPages; }

// The cell `index` cells after (page, row, col), or null outside video memory.
inline uint8_t* cell_ptr(int page, int row, int col, long index = 0) {
  long off = plat::cell_offset(page, row, col) + 2 * index;
  return plat::cell_in_video(off) ? plat::video_memory() + off : nullptr;
}

// Writes a character, and the attribute unless it is -1.
inline void put_cell(int page, int row, int col, uint8_t ch, int attr, long index = 0) {
  if (uint8_t* p = cell_ptr(page, row, col, index)) {
    p[0] = ch;
    if (attr != -1) p[1] = static_cast<uint8_t>(attr);
  }
}

}  // namespace kx
