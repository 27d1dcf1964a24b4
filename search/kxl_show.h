// KXL_SHOW's own state: the hit window over leftside.vjd, the page cache of up to 15
// records, the full-record view's line table and the browser's frame texts. The
// entry points other modules call are declared in kxlocate.h.
#pragma once
#include <cstdint>

#include "search/kxlocate.h"

// ---- Hit window and page cache (kxl_show_cache.cpp) --------------------------------
constexpr int kPageSlots = 15;
constexpr long kBlockEntries = 8000;     // hit entries of one window block
constexpr long kBlockBytes = 64000;      // 8 bytes an entry
constexpr int kEntryBytes = 8;           // VjdOffset 32, WordNum 16, RecLen 16
constexpr long kCacheStart = 14400;      // cached records of WorkBuffer[2] start here
constexpr long kRecReserve = 10;         // bytes kept free after each cached record
constexpr int kBrowseLineBytes = 80;     // one browse line; 15 of them from WorkBuffer[2]
constexpr long kRecLineOffset = 2400;    // the full view's line table in WorkBuffer[2]
constexpr int kRecLineMax = 1000;
constexpr unsigned char kTagged = 16;    // right triangle
constexpr unsigned char kUntagged = 186; // the frame's double vertical line

extern long WBLoRec, WBHiRec, LastOffset;
extern unsigned char* RecAddr[kPageSlots];
extern int MinRec, MaxRec;
extern long RALoRec, RAHiRec;
extern int RecNum;
extern uint16_t RecLen;
extern int NumInMem;
extern long CurRec;
extern int MaxBuff, MinBuff;
extern long MaxOffset, MinOffset;
extern unsigned char* MaxAddr;
extern unsigned char* MinAddr;

// The window buffer b (WB[b]), or null outside the four work buffers, so that a
// position that has just run past WB[1] is never turned into a wild pointer.
unsigned char* WindowBuffer(int b);
// Positions, page and counters as a fresh hit list wants them: the window read from
// offset 0 and the first page loaded.
void SetupHitList();

// ---- Cached records --------------------------------------------------------------
// Bytes from rec to the end of the display buffer that holds it (64000 for a record
// held elsewhere), so that a record whose header claims more than was read stays inside.
long CachedRoom(const unsigned char* rec);
// Calls fn(field number, data, length) for each entry of a cached record, in record
// order; counts and lengths that cannot be right are cut so that no walk leaves it.
template <typename Fn>
void ForEachField(const unsigned char* rec, Fn fn);

// ---- Term highlighting (kxl_show_mark.cpp) ----------------------------------------
extern int HiliteLen[20];

// ---- Browser (kxl_show_browse.cpp) --------------------------------------------------
extern int RowT, RowB;
extern char RecMsg[40];
// The number prompts edit up to 10 characters, and the editor writes their
// terminator after them: 11 bytes (a 10-byte text ran one past its end).
extern char LValStr[11];

// ---- Full-record view (kxl_show_record.cpp) ---------------------------------------
struct LineFormat {
  const unsigned char* Txt[2];   // [0] the name shown, [1] the text
  int16_t Len[2];
};
extern LineFormat* RecLine;
// The table RecLine points at. Host pointers are wider than the far pointers the
// 12000 bytes behind the browse lines were laid out for, so the table is kept apart
// from WorkBuffer[2], where it would run into the cached records.
LineFormat* LineTable();
extern int ChPerPnl;

// ---- Template body ------------------------------------------------------------------
#include "build/common/le.h"

template <typename Fn>
void ForEachField(const unsigned char* rec, Fn fn) {
  if (!rec) return;
  int n = kit::get16(rec);
  if (n < 0) n = 0;
  if (n > 512) n = 512;
  const unsigned char* data = rec + 2 + 4 * n;
  long room = CachedRoom(rec) - (2 + 4 * n);
  if (room < 0) return;
  for (int i = 0; i < n; ++i) {
    int f = kit::get16(rec + 2 + 4 * i);
    long len = kit::get16(rec + 4 + 4 * i);
    if (len < 0) len = 0;
    if (len > room) len = room;
    fn(f, data, static_cast<int>(len));
    data += len;
    room -= len;
  }
}
