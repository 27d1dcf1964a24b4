// SORTHITS inside the search program: the block and run sizes of the hit sort, the
// end-marker test every merge relies on, and the module's routines that only the
// search engine or the tests call (the public entry points are in kxlocate.h).
#pragma once
#include <cstdint>

namespace sorthits {

constexpr int kEntry = 8;                 // one HitEntry
constexpr int kBlockBytes = 64000;        // one read, one sorted block, one output write
constexpr int kBlockEntries = 8000;
constexpr int kRunBlocks = 3;             // a run of the work file: three merged blocks
constexpr int kRunEntries = kRunBlocks * kBlockEntries;
constexpr int kSortMarkBytes = 20;        // behind a sorted block
constexpr int kBufferMarkBytes = 40;      // behind the 64000 bytes of every caller buffer
constexpr int kReadMarkBytes = 80;        // behind a short read

inline uint32_t HitOffset(const unsigned char* e) {
  return static_cast<uint32_t>(e[0]) | static_cast<uint32_t>(e[1]) << 8 | static_cast<uint32_t>(e[2]) << 16 |
         static_cast<uint32_t>(e[3]) << 24;
}
inline uint16_t HitWord(const unsigned char* e) { return static_cast<uint16_t>(e[4] | e[5] << 8); }
// An end marker has 0xFFFF in the high half of its VjdOffset; nothing else is looked at.
inline bool IsEndMarker(const unsigned char* e) { return e[2] == 0xFF && e[3] == 0xFF; }

}  // namespace sorthits

// The module's further routines, which the search itself does not use.
// File-based adjacency join of riteside.vjd (input 1) with leftside.vjd (input 2).
int32_t MERGE_ADJ(unsigned char* first, unsigned char* second, unsigned char* third, unsigned char* output,
                  int distance);
// The joins' closing step: leftside.vjd deleted, hits.vjd renamed to it.
void RENAME_FILE();

// Double-line frames written straight into page 0 of the text video memory at the
// segment VIDSEG (0xB800, the colour text memory, at start).
extern uint16_t VIDSEG;
void DRAW_BOX(int top, int left, int bottom, int right, int attribute);
void DRAW_VERT(int top, int column, int bottom, int attribute);
void DRAW_HORIZONTAL(int row, int left, int right, int attribute);
// Points VIDSEG at the monochrome text memory (0xB000), which the colour screen has not:
// the frames then draw nothing.
void VideoInit();
