// SORTHITS inside the search program: the block and run sizes of the hit sort, the
// end-marker test every merge relies on, and the module's routines that only the
// search engine or the tests call (the public entry points are in kxlocate.h).
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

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
// (VjdOffset, WordNum, RecLen) as one number, from the entry read as one little-endian word.
inline uint64_t SortKey(const unsigned char* e) {
  const uint64_t v = static_cast<uint64_t>(e[0]) | static_cast<uint64_t>(e[1]) << 8 | static_cast<uint64_t>(e[2]) << 16 |
                     static_cast<uint64_t>(e[3]) << 24 | static_cast<uint64_t>(e[4]) << 32 |
                     static_cast<uint64_t>(e[5]) << 40 | static_cast<uint64_t>(e[6]) << 48 |
                     static_cast<uint64_t>(e[7]) << 56;
  return v << 32 | (v >> 32 & 0xFFFF) << 16 | v >> 48;
}
// An end marker has 0xFFFF in the high half of its VjdOffset; nothing else is looked at.
inline bool IsEndMarker(const unsigned char* e) { return e[2] == 0xFF && e[3] == 0xFF; }

// ---- Work files held in memory for one search (sorthits_held.cpp) ------------------
// While held, the routines keep leftside.vjd, riteside.vjd, hits.vjd and merged.txt in
// memory with the bytes the files would have; WriteWorkFiles writes (or removes) each
// changed file once. A query of more postings than the limit goes through the disk.
bool HoldWorkFiles(int64_t entries);   // true when the files are held from now on
void WriteWorkFiles();                 // the files as the search leaves them; holding ends
bool Holding();
void SetHoldLimit(int64_t entries);    // postings of one query held in memory (tests)
// The bytes of a held work file for change, nullptr when the file does not exist.
std::vector<unsigned char>* HeldFile(const char* name);
// A work file that the routines made, opened "rb" to be read as a file (a held one is
// written first), and a work file removed, held or not.
FILE* OpenWorkFile(const char* name);
void RemoveWorkFile(const char* name);

// The held forms of the routines, called by them while the files are held.
enum class JoinKind { kAnd, kOr, kNot, kAdj };
void HeldMakeTemp(const char* name);
void HeldMergeBuffers(const char* name, const unsigned char* first, const unsigned char* second,
                      const unsigned char* third);
int32_t HeldMergeFiles(const char* name, const char* pass_file);
// `to` removed and `from` renamed to it.
void HeldReplace(const char* from, const char* to);
// Joins input 1 with input 2 into `out_name`, which then replaces `result_name`.
int32_t HeldJoin(JoinKind kind, const char* in1_name, const char* in2_name, const char* out_name,
                 const char* result_name, int distance);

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
