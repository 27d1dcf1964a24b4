// KXL_SHOW, hit window and record cache: up to two 8000-entry blocks of the hit list
// leftside.vjd in WB[0] and WB[1], and one page of up to 15 data-file records held
// in the display work buffers WorkBuffer[2] and [3]; also the tag list's bulk setter.
#include <cstdint>
#include <cstring>

#include "build/common/le.h"
#include "platform/dosfs.h"
#include "search/kxl_show.h"

int NumWB = 0;
FILE* HitFile = nullptr;

long WBLoRec = 0, WBHiRec = 0, LastOffset = 0;
unsigned char* RecAddr[kPageSlots] = {};
int MinRec = 0, MaxRec = 0;
long RALoRec = 0, RAHiRec = 0;
int RecNum = 0;
uint16_t RecLen = 0;
int NumInMem = 0;
long CurRec = 0;
int MaxBuff = 0, MinBuff = 0;
long MaxOffset = 0, MinOffset = 0;
unsigned char* MaxAddr = nullptr;
unsigned char* MinAddr = nullptr;

namespace {

// The fill position of a page load: display buffer 2 from byte 14400, then buffer 3.
struct Fill {
  int buf = 2;
  long offset = kCacheStart;
};

// Bytes of cache a display buffer has: 64000, or less should the buffer behind it be smaller.
long BufferRoom(int buf) {
  long have = buf == 2 ? static_cast<long>(sizeof(LV1Info)) : static_cast<long>(sizeof(LV2Info));
  return have < kBlockBytes ? have : kBlockBytes;
}

// Room for a record of len bytes and its reserve; null when the page must end here.
unsigned char* Place(Fill& fill, uint16_t len) {
  long need = static_cast<long>(len) + kRecReserve;
  for (;;) {
    if (fill.offset + need < BufferRoom(fill.buf)) {
      unsigned char* at = WorkBuffer[fill.buf] + fill.offset;
      fill.offset += need;
      return at;
    }
    if (fill.buf == 3) return nullptr;
    fill.buf = 3;
    fill.offset = 0;
  }
}

// Reads the record of the hit entry at `entry` into the cache. A record too long
// for any buffer is kept cut to the room of an empty buffer when it is the page's
// only record, so that the page is never empty and the browser always moves on.
unsigned char* LoadRecord(Fill& fill, const unsigned char* entry, bool first) {
  RecLen = kit::getu16(entry + 6);
  uint16_t len = RecLen;
  unsigned char* at = Place(fill, len);
  if (!at) {
    if (!first) return nullptr;
    len = static_cast<uint16_t>(BufferRoom(3) - kRecReserve - 1);
    fill.buf = 3;
    fill.offset = 0;
    at = Place(fill, len);
    if (!at) return nullptr;
  }
  size_t got = 0;
  if (DBFile[4] && std::fseek(DBFile[4], kit::get32(entry), SEEK_SET) == 0)
    got = std::fread(at, 1, len, DBFile[4]);
  // A short read leaves no stale bytes of an earlier record behind the data.
  std::memset(at + got, 0, static_cast<size_t>(len - got) + kRecReserve);
  return at;
}

void ClearBrowseRows() { W_CLEAR(0, 5, 1, 19, 78, static_cast<int16_t>(Color7)); }

}  // namespace

long CachedRoom(const unsigned char* rec) {
  const auto at = reinterpret_cast<uintptr_t>(rec);
  for (int buf = 2; buf <= 3; ++buf) {
    const auto start = reinterpret_cast<uintptr_t>(WorkBuffer[buf]);
    if (WorkBuffer[buf] && at >= start && at < start + static_cast<uintptr_t>(BufferRoom(buf)))
      return static_cast<long>(start + static_cast<uintptr_t>(BufferRoom(buf)) - at);
  }
  return kBlockBytes;
}

unsigned char* WindowBuffer(int b) { return b >= 0 && b < 4 ? WB[b] : nullptr; }

static unsigned char* WindowAt(int b, long offset) {
  unsigned char* base = WindowBuffer(b);
  return base ? base + offset : nullptr;
}

void ReadHits(long Offset) {
  WBLoRec = Offset / kEntryBytes;
  WBHiRec = WBLoRec;
  HitFile = plat::dos_fopen("leftside.vjd", "rb");
  if (!HitFile) return;
  if (std::fseek(HitFile, Offset, SEEK_SET) == 0) {
    for (int i = 0; i < 2; ++i) {
      if (!WB[i]) break;
      size_t got = std::fread(WB[i], 1, kBlockBytes, HitFile);
      WBHiRec += static_cast<long>(got) / kEntryBytes;
      if (got < static_cast<size_t>(kBlockBytes)) break;
    }
  }
  std::fclose(HitFile);
  HitFile = nullptr;
}

void SetupHitList() {
  LastOffset = 0;
  ReadHits(0);
  MaxBuff = MinBuff = 0;
  MaxOffset = MinOffset = 0;
  MinAddr = MaxAddr = WB[0];
  CurRec = RAHiRec = RALoRec = 0;
  MinRec = MaxRec = 0;
  for (auto& a : RecAddr) a = nullptr;
  LoadNextRecs();
}

void LoadNextRecs() {
  if (RAHiRec >= Hits) return;
  ClearBrowseRows();
  // Mended fault: one slide was not always enough. A page placed near the end of
  // the window's second block (Go to near hit 24000, from a window read two blocks
  // back) stopped at the window's end although hits follow; the window slides on
  // until a whole block of it follows the page, or it holds the list's end.
  while (NumWB > 2 && WBHiRec < Hits && WBHiRec - RAHiRec < kBlockEntries && MaxBuff > 0) {
    LastOffset = kEntryBytes * (WBLoRec + kBlockEntries);
    ReadHits(LastOffset);
    --MaxBuff;
  }
  MinBuff = MaxBuff;
  MinOffset = MaxOffset;
  MinAddr = WindowAt(MaxBuff, MaxOffset);
  MinRec = 0;
  MaxRec = RAHiRec + kPageSlots < Hits ? kPageSlots - 1 : static_cast<int>(Hits - RAHiRec - 1);
  Fill fill;
  int last = -1;
  for (RecNum = 0; RecNum <= MaxRec; ++RecNum) {
    // Only the two window blocks hold entries; a position past them ends the page.
    if (MaxBuff < 0 || MaxBuff > 1) break;
    MaxAddr = WB[MaxBuff] + MaxOffset;
    unsigned char* at = LoadRecord(fill, MaxAddr, RecNum == 0);
    if (!at) break;
    RecAddr[RecNum] = at;
    last = RecNum;
    MaxOffset += kEntryBytes;
    if (MaxOffset >= kBlockBytes) {
      ++MaxBuff;
      MaxOffset = 0;
    }
  }
  MaxAddr = WindowAt(MaxBuff, MaxOffset);
  if (last < 0) {
    // Nothing could be read (no window): the page stays empty and nothing moves on.
    MaxRec = 0;
    RecAddr[0] = nullptr;
    return;
  }
  MaxRec = last;
  RALoRec = RAHiRec + 1;
  RAHiRec = RALoRec + MaxRec;
}

void LoadPrevRecs() {
  if (RALoRec <= 1) return;
  ClearBrowseRows();
  if (NumWB > 2 && WBLoRec > 0 && RALoRec - WBLoRec < kBlockEntries) {
    LastOffset = kEntryBytes * (WBLoRec - kBlockEntries);
    ReadHits(LastOffset);
    ++MinBuff;
  }
  MaxBuff = MinBuff;
  MaxOffset = MinOffset;
  MaxAddr = WindowAt(MaxBuff, MaxOffset);
  if (MinOffset == 0) {
    --MinBuff;
    MinOffset = kBlockBytes;
  }
  MinOffset -= kEntryBytes;
  MinAddr = WindowAt(MinBuff, MinOffset);
  if (RALoRec > kPageSlots) {
    MaxRec = kPageSlots - 1;
    MinRec = 0;
  } else {
    MaxRec = static_cast<int>(RALoRec - 1);
    MinRec = 1;
  }
  Fill fill;
  int last = -1;
  for (RecNum = MaxRec; RecNum >= MinRec; --RecNum) {
    if (MinBuff < 0 || MinBuff > 1) break;
    unsigned char* at = LoadRecord(fill, MinAddr, RecNum == MaxRec);
    if (!at) break;
    RecAddr[RecNum] = at;
    last = RecNum;
    MinOffset -= kEntryBytes;
    if (MinOffset < 0) {
      --MinBuff;
      MinOffset = kBlockBytes - kEntryBytes;
    }
    MinAddr = WindowAt(MinBuff, MinOffset);
  }
  if (last < 0) {
    MinRec = MaxRec;
    RecAddr[MaxRec] = nullptr;
    return;
  }
  MinRec = last;
  MinOffset += kEntryBytes;
  if (MinOffset >= kBlockBytes) {
    ++MinBuff;
    MinOffset = 0;
  }
  MinAddr = WindowAt(MinBuff, MinOffset);
  RAHiRec = RALoRec - 1;
  RALoRec = RAHiRec - (MaxRec - MinRec);
}

void FreeRecs() {
  for (int s = MinRec; s <= MaxRec && s < kPageSlots; ++s)
    if (s >= 0) RecAddr[s] = nullptr;
}

void TagRecords(int color, unsigned char symbol) {
  if (RecTag)
    for (long n = 1; n <= Hits; ++n) RecTag[n] = symbol;
  for (int row = RowT, slot = MinRec; row <= RowB && slot <= MaxRec; ++row, ++slot)
    SHOWCHAR(0, static_cast<int16_t>(row), 0, static_cast<int16_t>(color), symbol);
}
