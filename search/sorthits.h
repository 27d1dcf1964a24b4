// SORTHITS inside the search program: the block and run sizes of the hit sort, the
// end-marker test every merge relies on, and the module's routines that only the
// search engine or the tests call (the public entry points are in kxlocate.h).
#pragma once
#include <cstdint>
#include <cstdio>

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

// ---- Work files --------------------------------------------------------------------
// The sort, the run merge and the joins read and write their files through this
// interface, with two backings: held in memory for one search (written to the disk
// once when the search ends) or on disk. Every write, truncation, removal and rename
// of a work file and its check are made here; the first failure of a search is kept.
class WorkFile {
 public:
  virtual ~WorkFile() = default;
  virtual int64_t Size() const = 0;
  // Up to n bytes from `at` (fewer at the end): a held file hands out its own bytes,
  // one on disk reads at most one block into `buf`. `p` points at them.
  virtual size_t Read(int64_t at, size_t n, unsigned char* buf, const unsigned char*& p) = 0;
  virtual void Append(const unsigned char* p, size_t n) = 0;
  virtual void Write(int64_t at, const unsigned char* p, size_t n) = 0;
  // Room for up to n more bytes at the end, filled and then handed back with Keep: a
  // held file lends its own bytes, one on disk the caller's buffer of n bytes.
  virtual unsigned char* Room(size_t n, unsigned char* buf) = 0;
  virtual void Keep(const unsigned char* room, size_t used) = 0;
  // What the routines that wrote the file know of its order: the whole file, and each
  // stretch of 24000 entries that the run merge reads as one run, in VjdOffset order.
  bool ordered = false;
  bool runs_ordered = false;
};

enum class WorkFault { kNone, kNoRoom, kNotWritable };
// The first failure since the search began: kNoRoom for a write, truncation or rename
// that failed, kNotWritable for a work file that could not be created at all.
WorkFault Fault();
// The work files by name (any case). Create empties or makes one; Open gives an
// existing one (nullptr when there is none); Close ends its use for now.
WorkFile* CreateWorkFile(const char* name);
WorkFile* OpenWorkFile(const char* name);
void CloseWorkFile(WorkFile*& f);
void RemoveWorkFile(const char* name);
// `to` removed and `from` renamed to it.
void ReplaceWorkFile(const char* from, const char* to);

// A search holds its work files in memory up to a limit of postings; more go through
// the disk. WriteWorkFiles leaves the files on the disk as the search made them (each
// changed held file written or removed once) and ends the holding.
bool HoldWorkFiles(int64_t entries);   // true when the files are held from now on
void WriteWorkFiles();
bool Holding();
void SetHoldLimit(int64_t entries);    // postings of one query held in memory (tests)

// The names of the work files, for every routine that opens one.
extern const char kLeftFile[];    // leftside.vjd: the result so far
extern const char kRightFile[];   // riteside.vjd: the set being joined
extern const char kHitFile[];     // hits.vjd: a join's output
extern const char kPassFile[];    // merged.txt: the other file of the run merge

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
