// KXL_GETS: the chain of dialogs that enters one search set (logic pop-up, index
// pick list, then the term dialog of kxl_gets_term.cpp), the distance pop-up, and
// the input steps those dialogs and the query editor share.
#include "search/kxl_gets.h"

#include <cctype>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/sound.h"
#include "search/kxlocate.h"

namespace kxl_gets {

// Runs the text-mode dialogs that fill one search set: GetLogic, then GetIndex, then GetTerm from
// inside GetIndex, with -1 handed back as the cancel result. Cancelling a step reopens the one
// before it, because GetSearchSet loops over logic and index, and GetIndex stays in its own loop
// when GetTerm gives -1. Poller turns keyboard, legend labels and mouse buttons into one Input, so
// a click on a label is handled as the key it names. IndexList draws and moves the index list, but
// the highlight itself lives in the statics prvndx and last_row, which outlast the dialog.
const char kBlanks[81] =
    "                                                                                ";

namespace {

void pause_ms(int ms) {
  if (ms > 0) plat::sound_clock().wait_ms(static_cast<unsigned>(ms));
}

int16_t s16(int v) { return static_cast<int16_t>(v); }

}  // namespace

Poller::Poller(const Zone* zones, int nzones, int floor_ms, int* c_line, int* c_elem)
    : zones_(zones), nzones_(nzones), floor_(floor_ms), c_line_(c_line), c_elem_(c_elem),
      delay_(MouseDelay) {}

// Keys are taken before the mouse, so a waiting key wins over a held button. When neither has
// anything the result keeps kind -1 and the caller polls again.
Input Poller::next() {
  Input in;
  if (plat::kb_hit()) {
    int c = plat::kb_read();
    // A zero byte announces an extended key, and the second read fetches its scan code: Alt-S
    // arrives as 0, 31 and leaves as kind 1, key 31.
    if (c == 0) {
      in.kind = 1;
      in.key = plat::kb_read();
    } else {
      in.kind = 0;
      in.key = c;
    }
    return in;
  }
  if (!Mouse) return in;
  int16_t ax = 3, bx = 0, cx = 0, dx = 0;
  M_STATUS(&ax, &bx, &cx, &dx);
  // The driver reports pixels in cx and dx, 8 to a text cell, so cx 160 and dx 56 mean column 20,
  // row 7. The position is stored even with no button down, so the dialog reopens with the pointer
  // where it last was.
  int row = dx / 8, col = cx / 8;
  *c_line_ = row;
  *c_elem_ = col;
  if (bx & 2) {
    // The right button is Esc once it is let go, so that the dialog behind sees no press.
    for (;;) {
      int16_t a = 3, b = 0, c = 0, d = 0;
      M_STATUS(&a, &b, &c, &d);
      if ((b & 2) == 0) break;
    }
    down_ = false;
    in.kind = 0;
    in.key = 27;
    return in;
  }
  if ((bx & 1) == 0) {
    down_ = false;
    return in;
  }
  in.mouse = true;
  in.fresh = !down_;
  down_ = true;
  // With MouseDelay 100, MouseDelayDec 20 and a floor of 20, a button held on one cell pauses 100,
  // 80, 60, 40, 20 and then 20 each round. Moving to another cell brings back the full pause;
  // letting go does not.
  if (row == last_row_ && col == last_col_) {
    if (delay_ > floor_) delay_ -= MouseDelayDec;
    if (delay_ < 0) delay_ = 0;
  } else {
    delay_ = MouseDelay;
    last_row_ = row;
    last_col_ = col;
  }
  pause_ms(delay_);
  for (int i = 0; i < nzones_; ++i) {
    const Zone& z = zones_[i];
    if (row == z.row && col >= z.x1 && col <= z.x2) {
      in.kind = z.ext ? 1 : 0;
      in.key = z.key;
      return in;
    }
  }
  in.kind = 2;
  in.row = row;
  in.col = col;
  return in;
}

bool SecondPress::test(int row, int col) {
  int32_t now = GET_TIME();
  // Presses on one cell at times 1000 and 1100 make a pair, since 100 is below 150. A completed
  // pair stores -1, which no cell matches, so a third press at 1180 starts a new pair instead of
  // completing a second.
  bool pair = row == row_ && col == col_ && now - time_ < 150;
  row_ = pair ? -1 : row;
  col_ = pair ? -1 : col;
  time_ = now;
  return pair;
}

void MouseOpen(int first_row, int c_line, int c_elem) {
  if (!Mouse) return;
  M_RESET();
  M_SETLIM(0, 79, s16(first_row), 24);
  M_CURSET(s16(c_elem), s16(c_line));
  M_CURSHO(1);
}

void MouseAfterPopup(int first_row, int c_line, int c_elem) {
  if (!Mouse) return;
  pause_ms(200);
  MouseOpen(first_row, c_line, c_elem);
}

void MouseClose() {
  if (!Mouse) return;
  M_CURSHO(0);
  M_RESET();
}

}  // namespace kxl_gets

using kxl_gets::Input;
using kxl_gets::Zone;

namespace {

int16_t s16(int v) { return static_cast<int16_t>(v); }

// ---- Statics of the dialogs (program start values in ResetGetsState) -----------------
int last_op = 1;          // GetLogic
int last_dist = 1;        // GetAdjDist
int ndx_firsttime = 1;    // GetIndex
// Index number under the highlight. Together with last_row, its row within the page (0 to 12), it
// fixes the page: the top line shows prvndx - last_row, which must not go below zero.
int prvndx = 0;
int last_row = 0;
int ndx_c_line = 7;
int ndx_c_elem = 19;

void ResetGetsState() {
  last_op = 1;
  last_dist = 1;
  ndx_firsttime = 1;
  prvndx = 0;
  last_row = 0;
  ndx_c_line = 7;
  ndx_c_elem = 19;
}

// ---- The two pop-ups -------------------------------------------------------------------
// Mouse zones of the pop-ups: the "<F1>" and "<@S>" labels of the list legend.
void PopupMouse() {
  std::memset(&mm, 0, sizeof mm);
  mm.x_min = 0;
  mm.x_max = 79;
  mm.y_min = 3;
  mm.y_max = 24;
  mm.numkeys = 2;
  mm.keymap[0] = {0, 15, 21, 21, 1, 59};
  mm.keymap[1] = {0, 15, 24, 24, 1, 31};
}

void PopupMenu(int top, const char* title) {
  std::memset(&pm, 0, sizeof pm);
  pm.mssg_t = -1;
  pm.menu_t = s16(top);
  pm.menu_l = 0;
  pm.attr_menubox = s16(Color9);
  pm.attr_menuopt = s16(Color7);
  pm.attr_menultr = s16(Color8);
  pm.attr_menubar = s16(Color12);
  pm.attr_title = s16(Color9);
  std::strcpy(pm.title, title);
}

// Runs the prepared pop-up until it gives 0 (Esc) or an option up to `last`; F1
// and Alt-S in between open the help (program topic `help`) or the query view.
int RunPopup(int dflt, int last, int help) {
  for (;;) {
    int r = M_MENU(0, s16(dflt), 0, 1, &pm, &mm);
    if (r >= 0 && r <= last) return r;
    if (r < 0) return 0;   // a bad page cannot happen on page 0; treat it as Esc
    // A larger result is a key, not an option, and the remainder strips the thousands: 1059 would
    // become 59, F1. Keys other than F1, Shift-F1 and Alt-S simply reopen the pop-up with the same
    // default.
    r %= 1000;
    if (r == 59 || r == 84 || r == 31) {
      if (Mouse) M_CURSHO(0);
      if (r == 31)
        ExchangeMainWindow();
      else
        HelpScreens(help, -1);
      if (Mouse) {
        plat::sound_clock().wait_ms(200);
        M_CURSHO(1);
      }
    }
  }
}

// ---- The index list ---------------------------------------------------------------------
constexpr int kListTop = 7;    // rows 7 to 19
constexpr int kListRows = 13;
constexpr int kNdxCol = 19;
constexpr int kNdxBar = 32;
constexpr int kNdxTyped = 12;

const Zone kListZones[] = {
    {0, 15, 21, 1, 59},  {0, 15, 22, 0, 13},  {0, 15, 23, 0, 27},  {0, 15, 24, 1, 31},
    {17, 24, 22, 1, 72}, {17, 24, 23, 1, 73}, {17, 24, 24, 1, 71}, {25, 32, 22, 1, 80},
    {25, 32, 23, 1, 81}, {25, 32, 24, 1, 79},
};

// Only the typed text and the thumb row belong to one opening of the list; the highlight is in the
// statics. draw_page does not touch the scroll bar, so a caller that moves the highlight has to
// call scroll_bar as well.
struct IndexList {
  int typed_len = 0;
  char typed[kNdxTyped + 1] = {};
  int thumb = -1;   // row of the scroll bar's thumb, -1 before the first drawing

  int top() const { return prvndx - last_row; }

  void draw_name(int row, int k, int attr) {
    SHOWSTRI(0, s16(row), kNdxCol, s16(attr), Index[k].Name, 12);
  }

  void draw_page() {
    W_CLEAR(0, kListTop, kNdxCol, kListTop + kListRows - 1, kNdxCol + 11, s16(Color7));
    for (int i = 0; i < kListRows && top() + i < NumIndexes; ++i)
      draw_name(kListTop + i, top() + i, top() + i == prvndx ? Color12 : Color7);
  }

  void clear_typed() {
    typed_len = 0;
    typed[0] = '\0';
    SHOWSTRI(0, 5, kNdxCol, s16(Color7), kxl_gets::kBlanks, 13);
    CUR_SET(0, 5, kNdxCol);
  }

  // The positioning rule: as far down the page as the list allows.
  void position(int k) {
    // With 30 indexes, k = 10 goes to the top line. For k = 25 only 5 names are left, so last_row
    // becomes 25 - 17 = 8 and the page shows 17 to 29 without empty lines. A list that fits one
    // page starts at index 0.
    int n = NumIndexes;
    prvndx = k;
    if (n <= kListRows)
      last_row = k;
    else if (n - k < kListRows)
      last_row = k - (n - kListRows);
    else
      last_row = 0;
  }

  void scroll_bar() {
    int n = NumIndexes;
    if (n <= kListRows) return;
    if (thumb >= 0) SHOWCHAR(0, s16(thumb), kNdxBar, s16(Color9), 0xBA);
    // Between the ends the thumb runs over rows 8 to 18: index 15 of 30 gives 8 + 165 / 30 = 13.
    // The first and last index override this with rows 7 and 19, and being drawn last the thumb
    // covers the arrow there.
    int t = kListTop + 1 + prvndx * 11 / n;
    if (top() + kListRows < n)
      SHOWCHAR(0, 19, kNdxBar, s16(Color8), 0x1F);
    else
      SHOWCHAR(0, 19, kNdxBar, s16(Color9), 0xBA);
    if (prvndx == n - 1) t = 19;
    if (top() > 0)
      SHOWCHAR(0, kListTop, kNdxBar, s16(Color8), 0x1E);
    else
      SHOWCHAR(0, kListTop, kNdxBar, s16(Color9), 0xBA);
    if (prvndx == 0) t = kListTop;
    SHOWCHAR(0, s16(t), kNdxBar, s16(Color9), 0xDB);
    thumb = t;
  }

  void up() {
    if (prvndx == 0) return;
    --prvndx;
    if (last_row > 0) --last_row;
    draw_page();
  }

  void down() {
    if (prvndx >= NumIndexes - 1) return;
    ++prvndx;
    if (last_row < kListRows - 1) ++last_row;
    draw_page();
  }

  // The first index whose name begins with the typed text, in any case.
  void find_typed() {
    // The typed text is already in upper case, so only the name is converted. No match leaves the
    // highlight where it is, and an empty text matches at once, which puts the list back on index
    // 0.
    for (int k = 0; k < NumIndexes; ++k) {
      int i = 0;
      while (i < typed_len &&
             std::toupper(static_cast<unsigned char>(Index[k].Name[i])) ==
                 static_cast<unsigned char>(typed[i]))
        ++i;
      if (i == typed_len) {
        position(k);
        draw_page();
        scroll_bar();
        return;
      }
    }
  }

  // A moving key; true when it was one.
  bool move(int kind, int key) {
    // Scan codes share numbers with letters (72 is also 'H'), so the kind has to be checked first.
    if (kind != 1) return false;
    switch (key) {
      case 72: up(); break;
      case 80: down(); break;
      case 73:
      case 141:
        if (last_row > 0) {
          prvndx -= last_row;
          last_row = 0;
          draw_page();
        } else {
          // Twelve steps, not thirteen, keep one line in common: from index 20 on the top line the
          // page becomes 8 to 20.
          for (int i = 0; i < 12; ++i) up();
        }
        break;
      case 81:
      case 145: {
        int bottom = top() + kListRows - 1;
        if (bottom > NumIndexes - 1) bottom = NumIndexes - 1;
        if (prvndx < bottom) {
          last_row += bottom - prvndx;
          prvndx = bottom;
          draw_page();
        } else {
          for (int i = 0; i < 12; ++i) down();
        }
        break;
      }
      case 71:
        prvndx = 0;
        last_row = 0;
        draw_page();
        break;
      case 79:
        prvndx = NumIndexes - 1;
        last_row = (NumIndexes < kListRows ? NumIndexes : kListRows) - 1;
        draw_page();
        break;
      default:
        return false;
    }
    return true;
  }
};

void DrawIndexFrame() {
  SHOWSTR(0, 3, kNdxCol, s16(Color8), "SELECT INDEX ");
  SHOWBOX(0, 4, 17, 20, kNdxBar, s16(Color9), 2, 2);
  SHOWLINH(0, 6, 18, kNdxBar, s16(Color9), 2, 0, 2);
  SHOWSTR(0, 6, 18, s16(Color9), "\x11 INDEXES \x10");
}

}  // namespace

void kxl_gets::ResetForTest() {
  ResetGetsState();
  ResetTermState();
  ResetEditState();
}

// Returns the logic operator of the finished set, or -1 when the user gives up. Set 0 has nothing
// to be combined with, so it skips the logic pop-up and gets operator 0, and Esc in the index list
// leaves at once.
int GetSearchSet(int querynum, int input_indexnum, const char* input_term, int input_opnum) {
  // The editor passes the set's own Term1, which the term dialog may overwrite
  // before it is cancelled; the index list must still preposition on the old term.
  char term[24];
  std::strncpy(term, input_term ? input_term : "", sizeof term - 1);
  term[sizeof term - 1] = '\0';
  W_CLEAR(0, 3, 0, 20, 79, s16(Color9));
  W_CLEAR(0, 21, 0, 24, 79, s16(Color4));
  ShowScrollMenu();
  if (querynum == 0) return GetIndex(querynum, input_indexnum, term, 0);
  for (;;) {
    int op = GetLogic(input_opnum);
    if (op == -1) return -1;
    int r = GetIndex(querynum, input_indexnum, term, op);
    if (r != -1) return r;
  }
}

int GetLogic(int opnum) {
  SHOWSTR(0, 3, 1, s16(Color8), " SELECT LOGIC ");
  PopupMenu(4, " OPERATORS ");
  std::strcpy(pm.opts[0], "\x01" "And         ");
  std::strcpy(pm.opts[1], "\x01" "Or");
  std::strcpy(pm.opts[2], "\x01" "Not");
  PopupMouse();
  int r = RunPopup(opnum == -1 ? last_op : opnum, 3, 4);
  W_CLEAR(0, 3, 1, 3, 15, s16(Color7));
  if (r == 0) return -1;
  last_op = r;
  return r;
}

int GetAdjDist(int input_dist) {
  SHOWSTR(0, 9, 1, s16(Color8), "SELECT DISTANCE");
  PopupMenu(10, " DISTANCE ");
  std::strcpy(pm.opts[0], "\x01" "1 Word      ");
  // Option d goes to slot d - 1, so the option number returned is the distance itself. The single
  // digit '0' + d limits this to 9.
  for (int d = 2; d <= 9; ++d) {
    char* o = pm.opts[d - 1];
    o[0] = 1;
    o[1] = static_cast<char>('0' + d);
    std::strcpy(o + 2, " Words");
  }
  PopupMouse();
  int r = RunPopup(input_dist == -1 ? last_dist : input_dist, 9, 9);
  W_CLEAR(0, 9, 1, 9, 15, s16(Color7));
  if (r == 0) return -1;
  last_dist = r;
  return r;
}

int GetIndex(int querynum, int input_indexnum, const char* input_term, int logic_op) {
  using kxl_gets::MouseOpen;
  if (NumIndexes <= 0) return -1;   // start-up never leaves an empty table; nothing to pick
  MouseOpen(3, ndx_c_line, ndx_c_elem);
  DrawIndexFrame();
  IndexList list;
  if (ndx_firsttime || prvndx >= NumIndexes) {
    prvndx = 0;
    last_row = 0;
  }
  // The list works on prvndx and last_row, but only Enter makes a choice: a list
  // left with Esc reopens on the index accepted last, not where its bar was moved.
  int kept_ndx = prvndx, kept_row = last_row;
  if (input_indexnum >= 0 && input_indexnum < NumIndexes) list.position(input_indexnum);
  CurNdx = prvndx;
  list.clear_typed();
  list.draw_page();
  list.scroll_bar();
  CUR_TYPE(0, 2);
  CUR_SET(0, 5, kNdxCol);
  kxl_gets::Poller poll(kListZones, sizeof kListZones / sizeof kListZones[0], 20, &ndx_c_line,
                        &ndx_c_elem);
  kxl_gets::SecondPress second;
  for (;;) {
    Input in = poll.next();
    if (in.kind == -1) continue;
    if (in.kind == 2) {
      int n = NumIndexes;
      if (in.col == kNdxBar && n > kListRows && in.row >= kListTop && in.row <= 19) {
        if (in.row == kListTop)
          in = Input{1, 72};
        else if (in.row == 19)
          in = Input{1, 80};
        else if (in.row < list.thumb)
          in = Input{1, 73};
        else if (in.row > list.thumb)
          in = Input{1, 81};
        else
          continue;
      } else if (in.col >= kNdxCol && in.col <= kNdxCol + 11 && in.row >= kListTop &&
                 in.row <= 19) {
        int k = list.top() + in.row - kListTop;
        if (k >= n) continue;   // below the end of a short list: the highlight stays
        // Held rounds are not fresh and so do not reach test(), which keeps one long press from
        // counting as two.
        if (in.fresh && second.test(in.row, in.col)) {
          plat::sound_clock().wait_ms(static_cast<unsigned>(MouseDelay));
          in = Input{0, 13};
        } else {
          if (k != prvndx) {
            prvndx = k;
            last_row = in.row - kListTop;
            list.draw_page();
          }
          list.clear_typed();
          list.scroll_bar();
          CurNdx = prvndx;
          continue;
        }
      } else {
        continue;
      }
    }
    if (list.move(in.kind, in.key)) {
      list.clear_typed();
      list.scroll_bar();
      CurNdx = prvndx;
      continue;
    }
    if (in.kind == 1) {
      if (in.key == 59 || in.key == 31) {
        if (in.key == 59)
          HelpScreens(2, Index[prvndx].DataFieldNum + 1);
        else
          ExchangeMainWindow();
        kxl_gets::MouseAfterPopup(3, ndx_c_line, ndx_c_elem);
        poll.forget_press();
      }
      continue;
    }
    int c = in.key;
    if (c == 13) {
      ndx_firsttime = 0;
      CurNdx = prvndx;
      // The choice is kept before GetTerm runs, so it stands even if the term dialog is cancelled
      // and the list is then left with Esc.
      kept_ndx = prvndx;
      kept_row = last_row;
      SHOWSTRI(0, 5, kNdxCol, s16(Color12), Index[prvndx].Name, 12);
      W_CLEAR(0, 3, kNdxCol, 3, 42, s16(Color9));
      const char* term = input_term;
      // The old term belongs to the index it was entered under, so it is not carried over to a
      // different one.
      if (input_indexnum != -1 && prvndx != input_indexnum) term = "";
      if (Mouse) M_CURSHO(0);
      int r = GetTerm(querynum, prvndx, term, logic_op);
      if (r != -1) return r;
      if (Mouse) M_CURSHO(1);
      poll.forget_press();
      SHOWSTR(0, 3, kNdxCol, s16(Color8), "SELECT INDEX ");
      list.clear_typed();
      CUR_TYPE(0, 2);
      continue;
    }
    if (c == 27) {
      prvndx = kept_ndx;
      last_row = kept_row;
      W_CLEAR(0, 3, kNdxCol, 3, 42, s16(Color9));
      W_CLEAR(0, 4, 17, 20, kNdxBar, s16(Color9));
      CUR_TYPE(0, 0);
      kxl_gets::MouseClose();
      return -1;
    }
    if (c == 8) {
      if (list.typed_len > 0) {
        list.typed[--list.typed_len] = '\0';
        SHOWCHAR(0, 5, s16(kNdxCol + list.typed_len), s16(Color7), ' ');
        list.find_typed();
        CUR_SET(0, 5, s16(kNdxCol + list.typed_len));
      }
      continue;
    }
    if (c >= 0x20 && c <= 0x7E && list.typed_len < kNdxTyped) {
      // Upper case is what find_typed compares with. A letter that matches nothing still stays in
      // the field.
      char u = static_cast<char>(std::toupper(c));
      SHOWCHAR(0, 5, s16(kNdxCol + list.typed_len), s16(Color12), static_cast<unsigned char>(u));
      list.typed[list.typed_len++] = u;
      list.typed[list.typed_len] = '\0';
      list.find_typed();
      CurNdx = prvndx;
      CUR_SET(0, 5, s16(kNdxCol + list.typed_len));
    }
  }
}
