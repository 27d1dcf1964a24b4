// KXL_SHOW, full-record view: FullRec shows one cached hit record field by field
// (names on the left, text wrapped or in formatted lines), scrolls both ways, steps
// to the neighbouring hits, tags, outputs, and offers the display option menus.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/sound.h"
#include "search/kxl_show.h"
#include "search/kxl_input.h"

namespace {

// Choices kept for the rest of the run.
int hilite = 1;          // 1 all fields, 2 each set's own field, 3 off
int dbl_sp = 0;
int rtn_nulls = 0;
int menu_choice[5] = {1, 1, 1, 1, 1};
// Text cell of the last mouse press, row and column. Read compares the next press with it to tell
// a held button from a new one, and MouseSetup and Bars put the cursor back there.
int c_line = 0, c_elem = 0;

// Lines fill rows 4 to 19, so lpp must stay lineB - lineT + 1 = 16.
constexpr int lineT = 4, lineB = 19, lpp = 16;
constexpr unsigned char kParagraph = 0xFF;
constexpr int kBreakLook = 30;   // a wrapped line looks this far back for a blank

// opt_offset is the index in FDopts of the menu's first option: menu 2 has 3 options from 7, so it
// shows entries 7, 8 and 9.
struct menudata {
  int num_opts;
  int opt_offset;
  char title[18];
};
const menudata FDmenus[5] = {
    {5, 0, "DISPLAY OPTIONS"}, {2, 5, " SELECTION "}, {3, 7, " HIGHLIGHTING "},
    {2, 10, "DISPLAY SPACING"}, {2, 12, " NULL FIELDS"},
};
// The literals are split after \x01 because a hex escape takes in every hex digit that follows,
// such as the F of "Field".
const char* const FDopts[14] = {
    "\x01" "Field Selection", "\x01" "Highlighting", "\x01" "Spacing", "Name \x01" "Length",
    "\x01" "Null Fields",     "\x01" "All",          "\x01" "Selected       ",
    "\x01" "All fields",      "\x01" "Search field   ", "\x01" "Off",
    "\x01" "Single space   ", "\x01" "Double space", "\x01" "Exclude nulls  ", "\x01" "Retain nulls",
};

// Zones of the key legend: columns from and to, rows from and to, then the extent and key that
// Read reports for a press there. Column 70 in row 21 gives 1 and 66, which Run handles as an
// output request.
constexpr mousemap FDkeymap[] = {
    {0, 15, 21, 21, 1, 59},  {0, 15, 22, 22, 1, 68},  {0, 15, 23, 23, 0, 27},  {0, 15, 24, 24, 1, 31},
    {17, 24, 22, 22, 1, 72}, {17, 24, 23, 23, 1, 73}, {17, 24, 24, 24, 1, 71},
    {25, 32, 22, 22, 1, 80}, {25, 32, 23, 23, 1, 81}, {25, 32, 24, 24, 1, 79},
    {34, 40, 22, 22, 1, 75}, {34, 40, 23, 23, 1, 15}, {34, 40, 24, 24, 1, 115},
    {41, 48, 22, 22, 1, 77}, {41, 48, 23, 23, 0, 9},  {41, 48, 24, 24, 1, 116},
    {50, 60, 21, 21, 0, 43}, {50, 60, 22, 22, 0, 45}, {50, 60, 23, 23, 1, 82}, {50, 60, 24, 24, 1, 83},
    {62, 79, 21, 21, 1, 66}, {62, 79, 22, 22, 0, 79},
};
constexpr int FDnumkeys = sizeof FDkeymap / sizeof FDkeymap[0];

const char* const kLegend[4] = {
    "   SHIFT KEYS  \xb3\x03<+> NextRec\xb3\x04<F8> Output Rec",
    "   \x01\x1b       \x01\x1a   \xb3\x03<-> PrevRec\xb3\x03<O> Display Opts",
    " \x06<\x1bTAB> \x06<TAB\x1a> \xb3\x05<INS>   Tag\xb3",
    "  \x03<^\x1b>   \x03<^\x1a>  \xb3\x05<DEL> UnTag\xb3",
};
const char dummy[15] = "              ";

int16_t s16(long v) { return static_cast<int16_t>(v); }
// The test keeps a zero or negative delay from turning into a huge unsigned wait.
void Pause(int ms) {
  if (ms > 0) plat::sound_clock().wait_ms(static_cast<unsigned>(ms));
}
// Joins both key parts into one switch value: Code(1, 68) is 256 + 68 = 324. This holds for keys 0
// to 255 only, so Run drops negative keys first.
constexpr int Code(int extent, int key) { return extent << 8 | key; }
const unsigned char* U(const char* p) { return reinterpret_cast<const unsigned char*>(p); }

// One run of the full view. From prepares the record in stages, and Run then loops over input. The
// lines hold pointers into the cached record, not copies, so they must be rebuilt whenever record
// changes.
struct View {
  unsigned char* record;
  // t_line and b_line are the first and last line on screen. numlines is the index of the last
  // line, not a count, and is -1 when there are none; col is the first text column shown.
  int t_line = 0, b_line = 0, numlines = -1, col = 0, max_len = 0;
  int hl_color = 0, x_loc = 0, y_loc = 5;
  // scroll asks Run to measure max_len again, move asks it to redraw the bars.
  bool scroll = false, move = false;
  int fields_in_order = 1;
  int delay = 0;
  int n = 0;   // next line while the lines are built
  pmenu FDpm;
  mmenu FDmm;

  bool Shown(int f) const {
    // The range test matters because f comes from the record's bytes; FieldLines indexes Fields
    // with it only after this check.
    return f >= 0 && f < NumFields && Fields && static_cast<unsigned char>(Fields[f].Selected[0]) == kTagged;
  }

  void MouseSetup(bool pause) {
    if (!Mouse) return;
    if (pause) Pause(200);
    M_RESET();
    M_SETLIM(0, 79, 4, 24);
    M_CURSET(s16(c_elem), s16(c_line));
    M_CURSHO(1);
  }

  // ---- Lines --------------------------------------------------------------------
  void Line(const unsigned char* name, const unsigned char* text, int len) {
    // Lines beyond the table's 1000 are dropped, so n never passes its end.
    if (n >= kRecLineMax) return;
    RecLine[n].Txt[0] = name;
    RecLine[n].Len[0] = s16(FD_NameLen);
    RecLine[n].Txt[1] = text;
    RecLine[n].Len[1] = s16(len);
    ++n;
  }

  // Adds a name with a blank text for each shown field from `from` up to, but not including, `to`.
  void NullLines(int from, int to) {
    for (int g = from; g < to; ++g)
      if (Shown(g)) Line(U(Fields[g].Name), U(Blank), 1);
  }

  // Needs L of at least 1, since d[L - 1] is read. Only the first line of a field carries its
  // name; the others get blanks.
  void FieldLines(int f, const unsigned char* d, int L) {
    const unsigned char* name = U(Fields[f].Name);
    bool formatted = false;
    // A NUL before the last byte means the field brings its own line ends. A single closing NUL
    // does not count.
    for (int i = 0; i + 1 < L; ++i)
      if (d[i] == 0) formatted = true;
    if (formatted) {
      int start = 0;
      for (int i = 0; i < L; ++i) {
        if (d[i] != 0) continue;
        // The length takes in the NUL: "AB", NUL, "CD" gives lines of 3 and 2 bytes. Such lines
        // are not wrapped, which is why the view also scrolls sideways.
        Line(name, d + start, i - start + 1);
        name = U(dummy);
        start = i + 1;
      }
      if (d[L - 1] != 0) Line(name, d + start, L - start);
      return;
    }
    if (L <= ChPerPnl) {
      Line(name, d, L);
      return;
    }
    const unsigned char* cur = d;
    const unsigned char* end = d + L;
    // Testing n as well ends the work once the table is full.
    while (cur + ChPerPnl < end && n < kRecLineMax) {
      const void* mark = std::memchr(cur, kParagraph, static_cast<size_t>(ChPerPnl));
      if (mark) {
        int k = static_cast<int>(static_cast<const unsigned char*>(mark) - cur);
        // A paragraph mark ends the line, is skipped itself and leaves an empty line behind it.
        Line(name, cur, k);
        Line(U(dummy), U(Blank), 0);
        name = U(dummy);
        cur += k + 1;
      }
      if (cur + ChPerPnl < end) {
        // Without a blank in reach the line is cut here, at 34 bytes for a panel of 63. Otherwise
        // the break falls after the last blank found: one at index 60 gives 61 bytes. A blank at
        // index 63 gives 64, one more than the panel, but the extra byte is only that blank.
        int take = ChPerPnl - kBreakLook + 1;
        for (int p = ChPerPnl; p >= ChPerPnl - kBreakLook; --p)
          if (cur[p] == ' ') {
            take = p + 1;
            break;
          }
        Line(name, cur, take);
        name = U(dummy);
        cur += take;
      }
    }
    Line(name, cur, static_cast<int>(end - cur));
  }

  // Walks the record twice: first to see whether the field numbers rise strictly, on which the
  // offer of the null fields option depends, then to build the lines.
  void BuildLines() {
    fields_in_order = 1;
    int prev = -1;
    bool first = true;
    ForEachField(record, [&](int f, const unsigned char*, int) {
      if (!first && f <= prev) fields_in_order = 0;
      first = false;
      prev = f;
    });
    n = 0;
    int last = -1;
    ForEachField(record, [&](int f, const unsigned char* d, int L) {
      // Names the fields skipped since the last one: after field 2, field 5 adds 3 and 4.
      if (rtn_nulls == 1 && f != last + 1) NullLines(last + 1, f);
      last = f;
      if (Shown(f)) {
        if (L > 0) FieldLines(f, d, L);
        else Line(U(Fields[f].Name), d, 0);
      }
      if (dbl_sp == 1) Line(U(dummy), U(Blank), 20);
    });
    if (rtn_nulls == 1) NullLines(last + 1, NumFields);
    numlines = n - 1;
    // The new list may be shorter than the old position. Only t_line is corrected here; Display
    // works out b_line from it.
    if (b_line > numlines) {
      t_line = numlines - lpp;
      if (t_line < 0) t_line = 0;
    }
    y_loc = 5;
  }

  // ---- Steps of the view ----------------------------------------------------------
  void Layout() {
    // With 12 name characters the text starts in column 15 and the panel is 63 wide; without names
    // it starts in column 2 and is 76 wide.
    FD_LineCol = FD_NameLen ? FD_NameLen + 3 : 2;
    ChPerPnl = 78 - FD_LineCol;
    for (int i = 0; i < kRecLineMax; ++i) {
      RecLine[i].Txt[0] = U(Blank);
      RecLine[i].Len[0] = s16(FD_NameLen);
      RecLine[i].Txt[1] = U(Blank);
      RecLine[i].Len[1] = 0;
    }
    // Puts the letters back where an earlier marking left code bytes, so that the marking that
    // follows starts from plain text.
    HiliteRecord(record, 0);
    col = 0;
    scroll = true;
    char num[24];
    // Blanks first, or a shorter number would leave digits of the previous one.
    SHOWSTR(0, 3, 51, s16(Color7), "      ");
    std::snprintf(num, sizeof num, "%ld", CurRec);
    SHOWSTR(0, 3, 51, s16(Color7), num);
    SHOWLINH(0, 20, 1, 77, s16(Color9), 2, 0, 0);
    SHOWLINV(0, 79, 4, 19, s16(Color9), 2, 0, 0);
  }

  void Display() {
    W_CLEAR(0, lineT, 1, lineB, 78, s16(Color7));
    int shown = 0;
    for (; shown < lpp && t_line + shown <= numlines; ++shown)
      ShowRecLine(lineT + shown, t_line + shown, col, hl_color);
    // With no lines this gives t_line - 1, so loops from t_line to b_line do nothing.
    b_line = t_line + shown - 1;
  }

  void TagState() {
    // RecTag is indexed by hit number, counted from 1, not by page slot.
    if (RecTag && RecTag[CurRec] == kTagged) {
      SHOWCHAR(0, 3, 2, s16(Color9), 17);
      SHOWSTR(0, 3, 3, s16(Color8), " RECORD TAGGED ");
      SHOWCHAR(0, 3, 18, s16(Color9), 16);
    } else {
      SHOWLINH(0, 3, 2, 18, s16(Color9), 2, 0, 0);
    }
  }

  // Runs the view's set-up from step `from` (3 layout, 4 marking, 5 lines, 6 display,
  // 7 tag state) to the end.
  void From(int from) {
    // The order is fixed: BuildLines wraps at the ChPerPnl that Layout sets, and Display needs the
    // finished lines. Callers enter at the first step their change affects, such as 6 for a new
    // colour.
    if (from <= 3) Layout();
    if (from <= 4) HiliteRecord(record, hilite);
    if (from <= 5) BuildLines();
    if (from <= 6) Display();
    TagState();
    move = true;
  }

  void DrawScreen() {
    W_CLEAR(0, 21, 34, 24, 79, s16(Color6));
    ShowScrollMenu();
    SHOWSTRH(0, 22, 0, s16(Color4), "\x05<F10>   Search ", s16(Color6));
    SHOWSTR(0, 23, 8, s16(Color4), "Browse");
    for (int i = 0; i < 4; ++i) SHOWSTRH(0, s16(21 + i), 34, s16(Color4), kLegend[i], s16(Color6));
    SHOWBOX(0, 3, 0, 20, 79, s16(Color9), 2, 2);
    SHOWSTR(0, 3, 42, s16(Color9), RecMsg);
    char num[24];
    std::snprintf(num, sizeof num, "%ld", Hits);
    // Column 61 and Layout's column 51 fall into the two gaps of RecMsg, which starts in column
    // 42.
    SHOWSTRI(0, 3, 61, s16(Color7), num, 10);
  }

  void Bars() {
    // More than 16 lines. The old thumb is wiped before y_loc changes. With numlines 29 and t_line
    // 7 the new row is 5 + 98 / 14 = 12; rows 4 and 19 are kept for the very top and bottom.
    if (numlines > 15) {
      SHOWCHAR(0, s16(y_loc), 79, s16(Color9), 186);
      y_loc = 5 + (t_line * 14) / (numlines - 15);
      if (b_line < numlines) {
        SHOWCHAR(0, 19, 79, s16(Color8), 31);
      } else {
        SHOWCHAR(0, 19, 79, s16(Color9), 186);
        y_loc = 19;
      }
      if (t_line > 0) {
        SHOWCHAR(0, 4, 79, s16(Color8), 30);
      } else {
        SHOWCHAR(0, 4, 79, s16(Color9), 186);
        y_loc = 4;
      }
      SHOWCHAR(0, s16(y_loc), 79, s16(Color9), 219);
    }
    // The extra 1 allows for the closing blank of a wrapped line, so wrapped text alone brings up
    // no sideways bar. It also keeps the divisor below above zero.
    if (max_len > ChPerPnl + 1) {
      SHOWCHAR(0, 20, s16(x_loc), s16(Color9), 205);
      x_loc = FD_LineCol + (col * ChPerPnl) / (max_len - ChPerPnl);
      if (col > 0) {
        SHOWCHAR(0, 20, s16(FD_LineCol), s16(Color8), 17);
      } else {
        SHOWCHAR(0, 20, s16(FD_LineCol), s16(Color9), 205);
        x_loc = FD_LineCol;
      }
      if (max_len - col >= ChPerPnl + 1) {
        SHOWCHAR(0, 20, 77, s16(Color8), 16);
      } else {
        SHOWCHAR(0, 20, 77, s16(Color9), 205);
        x_loc = 77;
      }
      SHOWCHAR(0, 20, s16(x_loc), s16(Color9), 254);
    } else {
      SHOWLINH(0, 20, s16(FD_LineCol), 77, s16(Color9), 2, 0, 0);
    }
    if (Mouse) M_CURSET(s16(c_elem), s16(c_line));
  }

  // ---- Moves ----------------------------------------------------------------------
  void ScrollUp(int times) {
    if (t_line == 0) return;
    move = scroll = true;
    for (int i = 0; i < times && t_line > 0; ++i) {
      --t_line;
      --b_line;
      W_SCROLL(0, lineT, 1, lineB, 78, s16(Color7), -1);
      W_CLEAR(0, lineT, 2, lineT, 78, s16(Color7));
      ShowRecLine(lineT, t_line, col, hl_color);
    }
  }

  void ScrollDown(int times) {
    if (b_line >= numlines) return;
    move = scroll = true;
    // A line below b_line exists only when all 16 rows are filled, so the new line belongs in row
    // lineB and both ends move together.
    for (int i = 0; i < times && b_line < numlines; ++i) {
      ++t_line;
      ++b_line;
      W_SCROLL(0, lineT, 1, lineB, 78, s16(Color7), 1);
      W_CLEAR(0, lineB, 2, lineB, 78, s16(Color7));
      ShowRecLine(lineB, b_line, col, hl_color);
    }
  }

  // Repaints the text columns only; the names do not move with col.
  void Redraw() {
    for (int l = t_line; l <= b_line; ++l) {
      W_CLEAR(0, s16(lineT + l - t_line), s16(FD_LineCol), s16(lineT + l - t_line), 78, s16(Color7));
      ShowRecLine(lineT + l - t_line, l, col, hl_color);
    }
  }

  void Left(int scan) {
    if (col == 0) return;
    move = true;
    // Key 75 moves one column and 15 goes back to a multiple of 8 (13 to 8, 16 to 8); the
    // remaining key moves a whole panel.
    if (scan == 75) col -= 1;
    else if (scan == 15) col = col % 8 ? col - col % 8 : col - 8;
    else col -= ChPerPnl;
    if (col < 0) col = 0;
    Redraw();
  }

  void Right(int code) {
    if (max_len - col < ChPerPnl + 1) return;
    move = true;
    int step = code == Code(1, 77) ? 1 : code == Code(0, 9) ? 8 - col % 8 : ChPerPnl;
    // Stops with the last panel full: at length 100 and panel 63, a step of 8 from column 30 ends
    // at 37.
    if (max_len - col - step > ChPerPnl) col += step;
    else col = max_len - ChPerPnl;
    Redraw();
  }

  // Moves CurRec, the hit number, and NumInMem, its page slot, together. At a page edge FreeRecs
  // must run before the load, which sets new MinRec and MaxRec. A page loaded backwards may start
  // above slot 0, hence MinRec and MaxRec rather than fixed slots.
  void Step(bool forward) {
    if (forward) {
      if (CurRec == Hits) return;
      if (NumInMem == MaxRec) {
        FreeRecs();
        LoadNextRecs();
        CurRec = RALoRec;
        NumInMem = MinRec;
      } else {
        ++CurRec;
        ++NumInMem;
      }
    } else {
      if (CurRec == 1) return;
      if (NumInMem == MinRec) {
        FreeRecs();
        LoadPrevRecs();
        CurRec = RAHiRec;
        NumInMem = MaxRec;
      } else {
        --CurRec;
        --NumInMem;
      }
    }
    record = RecAddr[NumInMem];
    From(3);
  }

  bool NeedTags() {
    if (RecTag) return true;
    ShowErrorMessage(7, 0);
    return false;
  }

  void Call(void (*fn)()) {
    if (Mouse) M_CURSHO(0);
    fn();
    MouseSetup(true);
  }

  // ---- Option menus -------------------------------------------------------------------
  void OptionMenus() {
    int menu = 0;
    for (;;) {
      int nopts = FDmenus[menu].num_opts;
      // Null Fields is the last option and is left out here, since filling gaps relies on rising
      // field numbers.
      if (menu == 0 && !fields_in_order) --nopts;
      // Clears what a longer menu left in the shared option table.
      for (int i = 0; i < 21; ++i) FDpm.opts[i][0] = 0;
      for (int i = 0; i < nopts; ++i)
        std::snprintf(FDpm.opts[i], sizeof FDpm.opts[i], "%s", FDopts[FDmenus[menu].opt_offset + i]);
      std::snprintf(FDpm.title, sizeof FDpm.title, "%s", FDmenus[menu].title);
      if (Mouse) M_CURSHO(0);
      int result = M_MENU(0, s16(menu_choice[menu]), 1, 1, &FDpm, &FDmm);
      if (result == 0) {
        From(3);
        return;
      }
      if (menu == 0 && result == 4) {
        int16_t ok = GET_LSTR(0, 2, 0, 0x47, "NUMBER OF FIELD NAME CHARACTERS TO DISPLAY (0..12):",
                              LValStr, 1, 12, 10);
        W_CLEAR(0, 2, 0, 2, 79, 0x17);
        // The name width changes the panel width, so everything from the layout on is redone.
        if (ok == 1) FD_NameLen = std::atoi(LValStr);
        From(3);
        return;
      }
      if (result < 0 || result > nopts) {
        int key = result % 1000;
        if (key == 59 || key == 84) HelpScreens(6, 0);
        if (Mouse) {
          Pause(200);
          M_CURSHO(1);
        }
        continue;
      }
      // Option 4 is the prompt above and has no submenu, so option 5 leads to FDmenus[4].
      if (menu == 0 && result == 5) result = 4;
      menu_choice[menu] = result;
      if (menu == 0) {
        menu = result;
        continue;
      }
      MouseSetup(false);
      switch (menu) {
        case 1:
          if (result == 1) {
            for (int f = 0; f < NumFields; ++f) Fields[f].Selected[0] = kTagMark;
          } else {
            // Asks again until at least one field is selected.
            while (SelectFields(1, 0) < 1) {
            }
          }
          From(4);
          break;
        case 2:
          hilite = result;
          if (result == 3) {
            // HiliteRecord does nothing for 3, so marks already in the record stay; drawn in the
            // normal text colour they no longer stand out.
            hl_color = Color7;
            From(6);
          } else {
            hl_color = Color11;
            // Going from all fields to each set's own field would otherwise keep marks in the
            // other fields.
            HiliteRecord(record, 0);
            From(4);
          }
          break;
        case 3:
          dbl_sp = result - 1;
          From(5);
          break;
        default:
          rtn_nulls = result - 1;
          From(5);
          break;
      }
      return;
    }
  }

  void SetupMenus() {
    std::memset(&FDpm, 0, sizeof FDpm);
    FDpm.mssg_t = -1;
    FDpm.menu_t = 18;
    FDpm.menu_l = 61;
    FDpm.attr_menubox = s16(Color1);
    FDpm.attr_menuopt = s16(Color1);
    FDpm.attr_menultr = s16(Color2);
    FDpm.attr_menubar = s16(Color12);
    FDpm.attr_title = s16(Color2);
    std::memset(&FDmm, 0, sizeof FDmm);
    FDmm.x_min = 0;
    FDmm.x_max = 79;
    FDmm.y_min = 19;
    FDmm.y_max = 24;
    FDmm.numkeys = 1;
    FDmm.keymap[0] = {0, 15, 21, 21, 1, 59};
  }

  // ---- Input ------------------------------------------------------------------------
  void Read(int& extent, int& key) {
    extent = 0;
    key = -1;
    int16_t bx = 0, cx = 0, dx = 0;
    if (ReadKeyOrEsc(extent, key, bx, cx, dx)) return;
    if (!Mouse) return;
    // No left button: the next press starts with the full delay again.
    if (!(bx & 1)) {
      delay = MouseDelay;
      return;
    }
    // Mouse positions come in units of 8 to a cell: 168 is row 21.
    int row = dx / 8, cell = cx / 8;
    bool same = row == c_line && cell == c_elem;
    c_line = row;
    c_elem = cell;
    if (row >= 21) {
      for (int i = 0; i < FDnumkeys; ++i) {
        const mousemap& z = FDkeymap[i];
        if (cell >= z.x_min && cell <= z.x_max && row >= z.y_min && row <= z.y_max) {
          extent = z.ext;
          key = z.key;
          break;
        }
      }
      Pause(delay);
      return;
    }
    // The right frame column acts as a scroll bar: its ends move one line, above or below the
    // thumb a page, and the thumb itself gives no key.
    if (row <= 19 && cell == 79) {
      extent = 1;
      if (row == 4) key = 72;
      else if (row == 19) key = 80;
      else if (row < y_loc) key = 73;
      else if (row > y_loc) key = 81;
      else extent = 0;
    }
    // Holding the button on one cell shortens the wait, so the repeat speeds up.
    if (same && delay > 20) delay -= MouseDelayDec;
    else if (!same) delay = MouseDelay;
    Pause(delay);
  }

  int Run() {
    // Fits even when highlighting was switched off in an earlier view: Layout then removes the
    // marks and none are set.
    hl_color = Color11;
    delay = MouseDelay;
    x_loc = FD_LineCol;
    MouseSetup(true);
    SetupMenus();
    DrawScreen();
    From(3);
    for (;;) {
      if (scroll) {
        scroll = false;
        // Only the lines on screen count, so the sideways range can change with each scroll. Bars
        // needs the value, so this comes first.
        max_len = 0;
        for (int l = t_line; l <= b_line; ++l)
          if (RecLine[l].Len[1] > max_len) max_len = RecLine[l].Len[1];
      }
      if (move) {
        move = false;
        Bars();
      }
      int extent, key;
      Read(extent, key);
      if (key < 0) continue;
      int code = Code(extent, key);
      switch (code) {
        case Code(0, 13): case Code(0, 27): case Code(1, 68):
          if (Mouse) {
            M_CURSHO(0);
            M_RESET();
          }
          return code == Code(1, 68) ? 68 : 27;
        case Code(0, '+'): Step(true); break;
        case Code(0, '-'): Step(false); break;
        case Code(0, 'O'): case Code(0, 'o'): OptionMenus(); break;
        case Code(1, 59): Call([] { HelpScreens(6, 0); }); break;
        case Code(1, 31): Call(ExchangeMainWindow); break;
        case Code(1, 66):
          if (!NeedTags()) break;
          Output(1, record);
          if (Mouse) {
            Pause(200);
            M_CURSHO(1);
          }
          // Reads the hit window again at its last offset, so that later page loads find their
          // entries in WB whatever Output left there.
          ReadHits(LastOffset);
          break;
        case Code(1, 82): case Code(1, 83):
          if (!NeedTags()) break;
          RecTag[CurRec] = key == 82 ? kTagged : kUntagged;
          TagState();
          break;
        case Code(1, 71):
          col = 0;
          t_line = 0;
          scroll = true;
          From(6);
          break;
        case Code(1, 72): ScrollUp(1); break;
        // 15 of 16 rows, so one line of the old page stays in sight.
        case Code(1, 73): case Code(1, 141): ScrollUp(15); break;
        case Code(1, 80): ScrollDown(1); break;
        case Code(1, 81): case Code(1, 145): ScrollDown(15); break;
        // More than the table can hold, so it runs to the last line.
        case Code(1, 79): ScrollDown(10000); break;
        case Code(1, 75): case Code(1, 15): case Code(1, 115): Left(key); break;
        case Code(1, 77): case Code(0, 9): case Code(1, 116): Right(code); break;
        default: break;
      }
    }
  }
};

}  // namespace

void ShowRecLine(int loc, int line, int col, int hl_color) {
  if (!RecLine || line < 0 || line >= kRecLineMax) return;
  const LineFormat& l = RecLine[line];
  SHOWSTRI(0, s16(loc), 2, s16(Color9), reinterpret_cast<const char*>(l.Txt[0]), l.Len[0]);
  // A line that ends left of col shows its name only. Otherwise at most a panel is written: length
  // 100 at col 40 gives 60 bytes.
  if (l.Len[1] > col) {
    int n = l.Len[1] - col < ChPerPnl ? l.Len[1] - col : ChPerPnl;
    WriteStringHilite(loc, FD_LineCol, n, Color7, hl_color, l.Txt[1] + col);
  }
}

// Returns 68 for F10 and 27 for the other ways out, including a null record. RecLine must be set
// before Run, because Layout fills the table at once.
int FullRec(unsigned char* record_address) {
  if (!record_address) return 27;
  if (!RecLine) RecLine = LineTable();
  View v;
  v.record = record_address;
  return v.Run();
}
