// KXL_SHOW, hit browser: BrowseRecs lists the hits 15 to a page in the chosen browse
// format, moves through them by line, page, number and the ends of the list, tags
// hits for output and opens the full-record view and the output dialog.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/sound.h"
#include "search/kxl_show.h"
#include "search/kxl_input.h"

namespace {

// Where the pointer was last read; it is put back there after every redraw.
int c_line = 0, c_elem = 0;

// The key legend's mouse zones (rows 21 to 24).
constexpr mousemap kBRkeymap[] = {
    {0, 15, 21, 21, 1, 59},   {0, 15, 22, 22, 0, 13},   {0, 15, 23, 23, 0, 27},
    {0, 15, 24, 24, 1, 31},   {17, 24, 22, 22, 1, 72},  {17, 24, 23, 23, 1, 73},
    {17, 24, 24, 24, 1, 71},  {25, 32, 22, 22, 1, 80},  {25, 32, 23, 23, 1, 81},
    {25, 32, 24, 24, 1, 79},  {34, 51, 21, 21, 1, 82},  {34, 51, 22, 22, 1, 146},
    {34, 51, 23, 23, 1, 83},  {34, 51, 24, 24, 1, 147}, {53, 66, 21, 21, 1, 66},
    {53, 66, 22, 22, 0, 71},
};
constexpr int BRnumkeys = sizeof kBRkeymap / sizeof kBRkeymap[0];

const char* const kLegend[4] = {
    "  \x05<INS>   Tag Rec \xb3 \x04<F8> Output",
    " \x06<^INS>   Tag All \xb3 \x03<G>  Goto Rec",
    "  \x05<DEL> UnTag Rec \xb3",
    " \x06<^DEL> UnTag All \xb3",
};
const char kNoData[] = "--- NO DISPLAYABLE DATA FOR THIS BROWSE FORMAT ---";

int16_t s16(long v) { return static_cast<int16_t>(v); }
// Zero and negative waits are skipped, since a negative value cast to unsigned would become a very
// long one.
void Pause(int ms) {
  if (ms > 0) plat::sound_clock().wait_ms(static_cast<unsigned>(ms));
}

// One key as (extent, key): extent 1 for the scan code of an extended key.
constexpr int Code(int extent, int key) { return extent << 8 | key; }

// State of one browsing session. Run loops over Read, which turns a key or mouse press into an
// (extent, key) pair, and Dispatch, which calls the handler. Handlers change CurRec and the loaded
// page, and set move when the record counter has to be repainted.
struct Browser {
  bool keepgoing = true;
  bool move = false;
  // Screen row of the scroll bar's thumb. ShowNumber erases the thumb here before moving it, and
  // ListClick compares clicks with it.
  int y_loc = 0;
  char BRformats[15] = {};
  int32_t time1 = 0;
  // Cell of the previous mouse press on rows 0 to 20; -1 matches no cell, so the first press
  // counts as a new one.
  int last_line = -1, last_elem = -1;
  int delayval = 0;

  // Row offset of the current hit from the top of the page. It holds while CurRec lies on the
  // loaded page, so CurRec must be set before DrawPage uses it.
  int line() const { return static_cast<int>(CurRec - RALoRec); }
  // Counted from MinRec because LoadPrevRecs fills slots from the top down and can leave the first
  // ones unused.
  int rows_used() const { return MaxRec - MinRec + 1; }

  void MouseSetup() {
    if (!Mouse) return;
    Pause(200);
    M_RESET();
    M_SETLIM(0, 79, 5, 24);
    M_CURSET(s16(c_elem), s16(c_line));
    M_CURSHO(1);
  }

  void MouseOff() {
    if (!Mouse) return;
    M_CURSHO(0);
    M_RESET();
  }

  // Builds the browse line of slot s into its 80 bytes of the browse-line area.
  void BuildLine(int s, unsigned char* out) {
    bool has_data = false;
    // Up to ten triples of field number, column and width; field number -1 ends the list early.
    const int* trip = BFData[BFNum];
    for (int t = 0; t < 10; ++t) {
      int field = trip[3 * t], column = trip[3 * t + 1], width = trip[3 * t + 2];
      if (field == -1) break;
      bool found = false;
      ForEachField(RecAddr[s], [&](int f, const unsigned char* d, int len) {
        // When a field occurs more than once in the record, its first occurrence is the one shown.
        if (found || f != field) return;
        found = true;
        int n = width < len ? width : len;
        if (n > 0) has_data = true;
        int k = 0;
        // Numeric fields keep their leading blanks, so right-aligned figures stay aligned; other
        // fields lose leading blanks and NULs.
        bool numeric = field >= 0 && field < NumFields && Fields && Fields[field].Type == 'N';
        if (!numeric)
          while (k < len && (d[k] == ' ' || d[k] == 0)) ++k;
        // The copy ends at the column width or the end of the data. With width 10, length 12 and 3
        // blanks skipped, 9 characters are copied.
        for (int c = 0; c < n && k + c < len; ++c)
          if (column + c >= 0 && column + c < kBrowseLineBytes) out[column + c] = d[k + c];
      });
    }
    // The terminator is left out of the copy: a zero byte would end the line early in
    // WriteStringHilite, while the blanks already there fill the row.
    if (!has_data) std::memcpy(out, kNoData, sizeof kNoData - 1);
  }

  // Repaints the rows from the cached records without reading the file. The borders go first
  // because tag marks are drawn over column 0.
  void DrawPage() {
    SHOWLINV(0, 0, 4, 19, s16(Color9), 2, 0, 0);
    SHOWLINV(0, 79, 4, 19, s16(Color9), 2, 0, 0);
    unsigned char* area = WorkBuffer[2];
    std::memset(area, ' ', kPageSlots * kBrowseLineBytes);
    for (int s = MinRec; s <= MaxRec; ++s) {
      if (!RecAddr[s]) continue;
      // Slots are taken relative to MinRec so that the page starts at RowT. With MinRec 1 and
      // RALoRec 1, slot 3 goes to row 7 and belongs to hit 3.
      unsigned char* ln = area + kBrowseLineBytes * (s - MinRec);
      BuildLine(s, ln);
      int row = RowT + s - MinRec;
      WriteStringHilite(row, 1, 78, Color7, Color7, ln);
      if (RecTag && RecTag[RALoRec + s - MinRec] == kTagged) SHOWCHAR(0, s16(row), 0, s16(Color8), kTagged);
    }
    L_ATTRIB(0, s16(RowT + line()), 1, 78, s16(Color12));
    move = true;
  }

  void DrawHeader() {
    W_CLEAR(0, 4, 1, 4, 78, s16(Color10));
    SHOWSTRI(0, 4, 1, s16(Color10), BFHdrs[BFNum] + 2, 78);
    W_CLEAR(0, 5, 1, 19, 78, s16(Color7));
  }

  void DrawFullScreen() {
    W_CLEAR(0, 21, 0, 24, 79, s16(Color4));
    ShowScrollMenu();
    SHOWSTR(0, 22, 8, s16(Color4), "Display");
    SHOWSTR(0, 23, 8, s16(Color4), "Search");
    for (int i = 0; i < 4; ++i) SHOWSTRH(0, s16(21 + i), 34, s16(Color4), kLegend[i], s16(Color6));
    if (NumFormats > 1) {
      // Builds the digits of the available formats, at most five: 3 formats give "123", 7 give
      // "12345".
      std::strcpy(BRformats, "1    ");
      for (int k = 1; k < NumFormats && k < 5; ++k) BRformats[k] = static_cast<char>('1' + k);
      BRformats[NumFormats < 5 ? NumFormats : 5] = 0;
      SHOWSTR(0, 23, 54, s16(Color6), BRformats);
      SHOWSTR(0, 23, 60, s16(Color6), "Format");
      L_ATTRIB(0, 23, s16(54 + BFNum), 1, s16(Color11));
    }
    SHOWBOX(0, 3, 0, 20, 79, s16(Color9), 2, 2);
    SHOWSTR(0, 3, 42, s16(Color9), RecMsg);
    char num[24];
    std::snprintf(num, sizeof num, "%ld", Hits);
    SHOWSTRI(0, 3, 61, s16(Color7), num, 10);
    DrawHeader();
    DrawPage();
  }

  void ShowNumber() {
    char num[24];
    // Blanks the old number first, as a shorter one would leave digits behind.
    SHOWSTR(0, 3, 51, s16(Color7), "      ");
    std::snprintf(num, sizeof num, "%ld", CurRec);
    SHOWSTR(0, 3, 51, s16(Color7), num);
    if (Hits > 15) {
      // Must come before y_loc changes, because it erases the thumb at its old row.
      SHOWCHAR(0, s16(y_loc), 79, s16(Color9), 186);
      // The end rows are kept for the first and last hit; others map to rows 6 to 18. Hit 50 of
      // 100 gives 5 + 1 + 650 / 100 = 12. The 64-bit product avoids overflow on long lists.
      if (CurRec == Hits) y_loc = RowB;
      else if (CurRec == 1) y_loc = RowT;
      else y_loc = RowT + 1 + static_cast<int>((13 * static_cast<int64_t>(CurRec)) / Hits);
      // The arrows appear when hits lie beyond the page in that direction. The thumb is drawn
      // after them, so it covers an arrow on the same row.
      if (RAHiRec < Hits) SHOWCHAR(0, s16(RowB), 79, s16(Color8), 31);
      else SHOWCHAR(0, s16(RowB), 79, s16(Color9), 186);
      if (RALoRec > 1) SHOWCHAR(0, s16(RowT), 79, s16(Color8), 30);
      else SHOWCHAR(0, s16(RowT), 79, s16(Color9), 186);
      SHOWCHAR(0, s16(y_loc), 79, s16(Color9), 219);
    }
    if (Mouse) M_CURSET(s16(c_elem), s16(c_line));
  }

  // Recolours two rows and leaves CurRec alone; callers pass line() before they change CurRec.
  void MoveBar(int from_line, int to_line) {
    L_ATTRIB(0, s16(RowT + from_line), 1, 78, s16(Color7));
    L_ATTRIB(0, s16(RowT + to_line), 1, 78, s16(Color12));
  }

  // Within a page this moves one line up, or to the top line for a page move. From the top line it
  // loads the previous page: with hits 31 to 45 shown, the next position is 30, or 16 for a page
  // move if all 15 records fit.
  void Up(bool page) {
    if (CurRec <= 1) return;
    move = true;
    if (line() > 0) {
      CurRec = page ? RALoRec : CurRec - 1;
    } else {
      // FreeRecs works on the current MinRec to MaxRec, so it has to run before the load replaces
      // those bounds.
      FreeRecs();
      LoadPrevRecs();
      CurRec = page ? RALoRec : CurRec - 1;
    }
    DrawPage();
  }

  void Down() {
    if (CurRec >= Hits) return;
    move = true;
    // Compared with the slots in use rather than 15, as a page can be shorter at the end of the
    // list or when the cache is full.
    if (line() == MaxRec - MinRec) {
      FreeRecs();
      LoadNextRecs();
      CurRec = RALoRec;
      DrawPage();
    } else {
      MoveBar(line(), line() + 1);
      ++CurRec;
    }
  }

  void PageDown() {
    if (CurRec >= Hits) return;
    move = true;
    // On the last page there is nothing to load, so the bar goes to the last hit.
    if (RAHiRec == Hits) {
      MoveBar(line(), static_cast<int>(RAHiRec - RALoRec));
      CurRec = RAHiRec;
    } else {
      FreeRecs();
      LoadNextRecs();
      CurRec = RALoRec;
      DrawPage();
    }
  }

  void Home() {
    move = true;
    W_CLEAR(0, 5, 1, 19, 78, s16(Color7));
    FreeRecs();
    // Up to two blocks fit in the window together, so a longer list is the case that needs its
    // start read again.
    if (NumWB >= 3) {
      LastOffset = 0;
      ReadHits(0);
    }
    MaxBuff = MinBuff = 0;
    MaxOffset = MinOffset = 0;
    MinAddr = MaxAddr = WB[0];
    // LoadNextRecs starts at the hit after RAHiRec, so 0 makes it begin with hit 1.
    CurRec = RALoRec = RAHiRec = 0;
    LoadNextRecs();
    CurRec = 1;
    DrawFullScreen();
  }

  void End() {
    move = true;
    W_CLEAR(0, 5, 1, 19, 78, s16(Color7));
    FreeRecs();
    if (NumWB > 2) {
      // Puts the last two blocks in the window. For 20000 hits NumWB is 3, the offset is 64000 and
      // WBLoRec becomes 8000.
      LastOffset = static_cast<long>(NumWB - 2) * kBlockBytes;
      ReadHits(LastOffset);
    }
    // Sets the position just past the last entry, from which LoadPrevRecs steps back. With 20000
    // hits and WBLoRec 8000, past is 12000, giving buffer 1 and offset 32000.
    long past = Hits - WBLoRec;
    MinBuff = static_cast<int>(past / kBlockEntries);
    MinOffset = kEntryBytes * (past % kBlockEntries);
    MaxBuff = MinBuff;
    MinAddr = WindowBuffer(MinBuff) ? WindowBuffer(MinBuff) + MinOffset : nullptr;
    // Poses as a page that starts after the last hit, so that the previous page ends exactly at
    // Hits.
    RALoRec = Hits + 1;
    LoadPrevRecs();
    CurRec = Hits;
    DrawPage();
  }

  void GoTo() {
    move = true;
    LValStr[0] = 0;
    int16_t r = GET_LSTR(0, 2, 0, 0x47, "GO TO RECORD NUMBER:", LValStr, 1, static_cast<int32_t>(Hits), 10);
    W_CLEAR(0, 2, 0, 2, 40, 0x17);
    if (r != 1) return;
    long n = std::atol(LValStr);
    // A text of zeros or blanks names no hit: the browser stays where it is.
    if (n < 1 || n > Hits) return;
    CurRec = n;
    // Makes the chosen hit the first line of the new page, as LoadNextRecs continues from RAHiRec.
    RAHiRec = CurRec - 1;
    long b = RAHiRec / kBlockEntries;
    int buf = static_cast<int>(b);
    if (NumWB > 2) {
      // Buffer 2 here means just past the two-block window; LoadNextRecs then shifts the window
      // one block and lowers MaxBuff to 1. For hit 30000, b is 3: blocks 1 and 2 are read here,
      // and the shift brings in blocks 2 and 3.
      if (b > 2) {
        LastOffset = (b - 2) * kBlockBytes;
        ReadHits(LastOffset);
        buf = 2;
      } else if (WBLoRec != 0) {
        LastOffset = 0;
        ReadHits(0);
      }
    }
    MaxBuff = buf;
    MaxOffset = kEntryBytes * (RAHiRec % kBlockEntries);
    MaxAddr = WindowBuffer(MaxBuff) ? WindowBuffer(MaxBuff) + MaxOffset : nullptr;
    FreeRecs();
    LoadNextRecs();
    CurRec = RALoRec;
    DrawPage();
  }

  // RecTag is null when Run could not allocate it; browsing still works, but tagging and output
  // are refused.
  bool NeedTags() {
    if (RecTag) return true;
    ShowErrorMessage(7, 0);
    return false;
  }

  void TagOne(unsigned char symbol) {
    if (!NeedTags()) return;
    RecTag[CurRec] = symbol;
    SHOWCHAR(0, s16(RowT + line()), 0, s16(symbol == kTagged ? Color8 : Color9), symbol);
    // Moving on lets repeated presses tag consecutive hits. It comes last because the mark's row
    // depends on line().
    Down();
  }

  void DoOutput() {
    if (!NeedTags()) return;
    Output(0, RecAddr[line() + MinRec]);
    if (Mouse) {
      Pause(200);
      M_SETLIM(0, 79, 5, 24);
      M_CURSHO(1);
    }
    for (int s = MinRec; s <= MaxRec; ++s)
      if (RecTag[RALoRec + s - MinRec] == kTagged) SHOWCHAR(0, s16(RowT + s - MinRec), 0, s16(Color8), kTagged);
    // Refills the window from the offset it last had, so the buffer positions kept for paging
    // still match its contents.
    ReadHits(LastOffset);
  }

  void Format(int d) {
    // d counts from 1 and BFNum from 0. An unavailable format or the current one causes no redraw.
    if (NumFormats <= 1 || d > NumFormats || d - 1 == BFNum) return;
    L_ATTRIB(0, 23, s16(54 + BFNum), 1, s16(Color6));
    BFNum = d - 1;
    L_ATTRIB(0, 23, s16(54 + BFNum), 1, s16(Color11));
    DrawHeader();
    DrawPage();
  }

  void Full() {
    NumInMem = line() + MinRec;
    MouseOff();
    int r = FullRec(RecAddr[NumInMem]);
    MouseSetup();
    // 68 is the scan code that also ends the browser in Dispatch, so leaving the full view with it
    // closes both.
    if (r == 68) {
      keepgoing = false;
      return;
    }
    DrawFullScreen();
  }

  void Call(void (*fn)()) {
    if (Mouse) M_CURSHO(0);
    fn();
    MouseSetup();
  }

  void Dispatch(int extent, int key) {
    // Packing the extent above the key keeps scan codes apart from characters: (1, 72) moves up,
    // while (0, 72), the letter H, does nothing.
    switch (Code(extent, key)) {
      case Code(0, 13): Full(); break;
      case Code(0, 27): case Code(1, 68): keepgoing = false; break;
      case Code(0, '1'): case Code(0, '2'): case Code(0, '3'): case Code(0, '4'): case Code(0, '5'):
        Format(key - '0');
        break;
      case Code(0, 'G'): case Code(0, 'g'): GoTo(); break;
      case Code(1, 59): Call([] { HelpScreens(5, 0); }); break;
      case Code(1, 31): Call(ExchangeMainWindow); break;
      case Code(1, 66): DoOutput(); break;
      case Code(1, 72): Up(false); break;
      case Code(1, 73): case Code(1, 141): Up(true); break;
      case Code(1, 80): Down(); break;
      case Code(1, 81): case Code(1, 145): PageDown(); break;
      case Code(1, 71): Home(); break;
      case Code(1, 79): End(); break;
      case Code(1, 82): TagOne(kTagged); break;
      case Code(1, 83): TagOne(kUntagged); break;
      case Code(1, 146): if (NeedTags()) TagRecords(Color8, kTagged); break;
      case Code(1, 147): if (NeedTags()) TagRecords(Color9, kUntagged); break;
      default: break;
    }
  }

  // A left press on the list rows: the tag column, the scroll bar or a list line; a
  // key it stands for comes back in (extent, key).
  void ListClick(int& extent, int& key) {
    int lines = rows_used();
    bool on_hit = c_line >= RowT && c_line < RowT + lines;
    if (c_elem == 0) {
      if (!RecTag) {
        ShowErrorMessage(7, 0);
        extent = 0;
        key = 27;
        return;
      }
      if (on_hit) {
        long n = RALoRec + (c_line - RowT);
        // Toggles the clicked hit's tag and, unlike TagOne, leaves the bar where it is.
        RecTag[n] = RecTag[n] == kTagged ? kUntagged : kTagged;
        SHOWCHAR(0, s16(c_line), 0, s16(RecTag[n] == kTagged ? Color8 : Color9), RecTag[n]);
      }
    } else if (c_elem == 79) {
      extent = 1;
      // The end rows move one line; elsewhere a click above or below the thumb moves a page. On
      // the thumb itself key stays -1 and nothing is dispatched.
      if (c_line == RowT) key = 72;
      else if (c_line == RowB) key = 80;
      else if (c_line < y_loc) key = 73;
      else if (c_line > y_loc) key = 81;
      else extent = 0;
    } else if (on_hit) {
      int32_t now = GET_TIME();
      // A second press on the same cell in under 200 clock units becomes Enter. Read updates
      // last_line and last_elem after this call, so they still describe the previous press.
      if (c_line == last_line && c_elem == last_elem) {
        if (now - time1 < 200) {
          extent = 0;
          key = 13;
        } else {
          time1 = now;
        }
      } else {
        time1 = now;
        int to = c_line - RowT;
        MoveBar(line(), to);
        // Equals RALoRec + to. With RALoRec 16, CurRec 18 and a click on row 10, to is 5 and
        // CurRec becomes 21.
        CurRec += to - line();
        move = true;
      }
    }
  }

  // One input event as (extent, key); key -1 when there is none.
  void Read(int& extent, int& key) {
    extent = 0;
    key = -1;
    int16_t bx = 0, cx = 0, dx = 0;
    if (ReadKeyOrEsc(extent, key, bx, cx, dx)) return;
    if (!Mouse) return;
    // With the left button up, the repeat delay returns to its starting value.
    if (!(bx & 1)) {
      delayval = MouseDelay;
      return;
    }
    c_line = dx / 8;
    c_elem = cx / 8;
    if (c_line > 20) {
      for (int i = 0; i < BRnumkeys; ++i) {
        const mousemap& z = kBRkeymap[i];
        if (c_elem >= z.x_min && c_elem <= z.x_max && c_line >= z.y_min && c_line <= z.y_max) {
          extent = z.ext;
          key = z.key;
          break;
        }
      }
      Pause(MouseDelay);
      if (c_line == 23 && c_elem >= 53 && c_elem <= 66) {
        extent = 0;
        // Turns the column into a digit character: column 54 gives 49, which is '1'. Columns
        // without a digit from 1 to 5 give codes that Dispatch ignores.
        key = c_elem - 5;
      }
      return;
    }
    if (c_line < 20) ListClick(extent, key);
    // Holding the button on one cell shortens the pause step by step, so scrolling speeds up; a
    // new cell restores the full delay.
    if (c_line == last_line && c_elem == last_elem) {
      if (delayval > 10) delayval -= MouseDelayDec;
    } else {
      delayval = MouseDelay;
      last_line = c_line;
      last_elem = c_elem;
    }
    Pause(delayval);
  }

  int Run() {
    MouseSetup();
    if (!RecTag) {
      // Indexed by hit number from 1, hence the extra byte. An existing list is reused with its
      // tags, and it is not freed on return.
      RecTag = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(Hits) + 1));
      if (!RecTag) ShowErrorMessage(7, 0);
      else std::memset(RecTag, kUntagged, static_cast<size_t>(Hits) + 1);
    }
    RecLine = LineTable();
    // Rounds up to whole blocks: 8000 hits give 1, 8001 give 2. It must be set before
    // SetupHitList, whose page load consults it.
    NumWB = static_cast<int>(Hits / kBlockEntries + (Hits % kBlockEntries ? 1 : 0));
    y_loc = RowT + 1;
    delayval = MouseDelay;
    SetupHitList();
    // SetupHitList leaves CurRec at 0, which is no hit, so it is set before the first drawing.
    CurRec = 1;
    NumInMem = static_cast<int>(CurRec - RALoRec) + MinRec;
    DrawFullScreen();
    while (keepgoing) {
      // DrawPage set move during the first full draw, so the counter is also painted before the
      // first input is read.
      if (move) {
        move = false;
        ShowNumber();
      }
      int extent, key;
      Read(extent, key);
      if (key >= 0) Dispatch(extent, key);
    }
    FreeRecs();
    MouseOff();
    return 27;
  }
};

}  // namespace

// Each call starts with a new Browser, while the tags, the chosen format and the last pointer
// position carry over in globals.
int BrowseRecs() {
  Browser b;
  return b.Run();
}
