// M_MENU: the framed pop-up menu with hot letters, a highlight bar, an optional
// message box and title, and mouse hot zones outside the menu.
#include <cctype>
#include <cstring>

#include "KX_TOOLS/kx_poll.h"
#include "KX_TOOLS/kx_prompts.h"
#include "KX_TOOLS/kx_tools.h"

namespace {

constexpr int kTextSize = 76;   // every text of a pmenu is 76 bytes
constexpr int kMaxOptions = 19;
constexpr int kMaxLines = 4;
// The widest option that still leaves room for the padding's terminator.
constexpr int kMaxWidth = kTextSize - 2;

// -1 means not asked yet; the first M_MENU call with a valid page stores the answer of M_EXIST
// here.
int m_menu_mouse = -1;

// Looks at 75 bytes at most, so a text that fills its array without a terminator is not read past
// its end.
size_t text_len(const char* t) { return strnlen(t, kTextSize - 1); }

// Result of the one scan over the options. The width fixes the frame and the hot letters drive the
// key loop, so both must come from the same pmenu that is drawn.
struct Layout {
  int n = 0;                       // options
  int w = 0;                       // widest shown option
  char hot[kMaxOptions] = {};      // upper-cased hot letter, 0 for none
};

// Counts the options, notes their hot letters and pads them in place to one width.
Layout pad_options(pmenu* pm) {
  Layout lay;
  // The list ends at the first empty option or after 19, whichever comes first.
  while (lay.n < kMaxOptions && pm->opts[lay.n][0] != '\0') {
    const char* opt = pm->opts[lay.n];
    size_t len = text_len(opt);
    int marks = 0;
    for (size_t i = 0; i < len; ++i) {
      // Byte 1 marks the next character as the hot letter and takes no column itself: byte 1
      // followed by "Open" has length 5 but shows 4. With several marks in one option the last one
      // sets the letter.
      if (opt[i] == 1) {
        ++marks;
        if (i + 1 < len)
          lay.hot[lay.n] = static_cast<char>(std::toupper(static_cast<unsigned char>(opt[i + 1])));
      }
    }
    int shown = static_cast<int>(len) - marks;
    if (shown > lay.w) lay.w = shown;
    ++lay.n;
  }
  // A reused menu whose options carry no mark grows by one column per call;
  // the width stops where the 76-byte texts end.
  if (lay.w > kMaxWidth) lay.w = kMaxWidth;
  for (int k = 0; k < lay.n; ++k) {
    char* opt = pm->opts[k];
    size_t len = text_len(opt);
    if (len > static_cast<size_t>(lay.w) + 1) continue;  // never cut a shown character
    // Every option is filled to w + 1 bytes, the extra one making up for a mark. With w = 6, a
    // marked "Open" (5 bytes) gets blanks at 5 and 6 and its terminator at 7, and so shows 6
    // columns. At the widest, w = 74, the terminator lands on byte 75, the last of the text.
    for (size_t i = len; i <= static_cast<size_t>(lay.w); ++i) opt[i] = ' ';
    opt[lay.w + 1] = '\0';
  }
  return lay;
}

// Ties the options to screen rows. Options count from 1: option k stands on row menu_t + k and its
// text is opts[k - 1], so row 0 of the frame is the border.
struct Menu {
  int page;
  pmenu* pm;
  Layout lay;
  int bar_ltr;
  bool mouse;

  int bottom() const { return pm->menu_t + lay.n + 1; }
  // The w text columns start at menu_l + 2, with a blank column and the border on either side. For
  // menu_l = 10 and w = 6 the text fills 12 to 17 and the right border is column 19.
  int right() const { return pm->menu_l + lay.w + 3; }
  void show_option(int k) const {
    SHOWSTRH(page, pm->menu_t + k, pm->menu_l + 2, pm->attr_menuopt, pm->opts[k - 1],
             pm->attr_menultr);
  }
  void show_bar(int k) const {
    SHOWSTRH(page, pm->menu_t + k, pm->menu_l + 2, pm->attr_menubar, pm->opts[k - 1], bar_ltr);
  }
  // The old option is redrawn before the new bar, so a move to the same option still ends with the
  // bar showing.
  void move_bar(int& bar, int to) const {
    show_option(bar);
    bar = to;
    show_bar(bar);
  }
};

}  // namespace

int16_t M_MENU(int16_t page, int16_t dflt, int16_t save, int16_t extkeys, pmenu* pm,
               const mmenu* mm) {
  if (page < 0 || page > 3) return -1;
  SETVPAGE(page);
  if (m_menu_mouse == -1) m_menu_mouse = M_EXIST();

  // pad_options runs first because every coordinate below depends on its width. The bar's hot
  // letter takes its background from the bar and its foreground from the normal hot letter: 0x1F
  // and 0x74 give 0x14.
  Menu menu{page, pm, pad_options(pm), (pm->attr_menubar & 0x70) + (pm->attr_menultr & 0x0F),
            m_menu_mouse == 1};
  const int n = menu.lay.n;
  const int w = menu.lay.w;
  int bar = dflt < 1 ? 1 : (dflt > n ? n : dflt);

  kx::SavedCells menu_save;
  if (save) menu_save.reset(W_SAVE(page, pm->menu_t, pm->menu_l, menu.bottom(), menu.right()));
  SHOWBOX(page, pm->menu_t, pm->menu_l, menu.bottom(), menu.right(), pm->attr_menubox, 2, 2);
  W_CLEAR(page, pm->menu_t + 1, pm->menu_l + 1, menu.bottom() - 1, menu.right() - 1,
          pm->attr_menuopt);
  for (int k = 1; k <= n; ++k) menu.show_option(k);

  if (menu.mouse) {
    M_RESET();
    // With hot zones the pointer may roam over the area given by mm; without them it is confined
    // to the inside of the menu.
    if (mm)
      M_SETLIM(mm->x_min, mm->x_max, mm->y_min, mm->y_max);
    else
      M_SETLIM(pm->menu_l + 1, pm->menu_l + w + 3, pm->menu_t + 1, pm->menu_t + n);
    M_CURSET(pm->menu_l + 1, pm->menu_t + 1);
  }

  kx::SavedCells msg_save;
  int msg_bottom = 0, msg_right = 0;
  // A negative mssg_t means no message box. msg_save then stays empty, which the restore at the
  // end tests.
  if (pm->mssg_t >= 0) {
    int m = 0, v = 0;
    while (m < kMaxLines && pm->msgs[m][0] != '\0') {
      int len = static_cast<int>(text_len(pm->msgs[m]));
      if (len > v) v = len;
      ++m;
    }
    msg_bottom = pm->mssg_t + m + 1;
    msg_right = pm->mssg_l + v + 3;
    if (save) msg_save.reset(W_SAVE(page, pm->mssg_t, pm->mssg_l, msg_bottom, msg_right));
    SHOWBOX(page, pm->mssg_t, pm->mssg_l, msg_bottom, msg_right, pm->attr_mssgbox, 2, 2);
    W_CLEAR(page, pm->mssg_t + 1, pm->mssg_l + 1, msg_bottom - 1, msg_right - 1,
            pm->attr_mssglin);
    for (int j = 1; j <= m; ++j) {
      char line[kTextSize];
      std::memcpy(line, pm->msgs[j - 1], kTextSize - 1);
      line[kTextSize - 1] = '\0';
      SHOWSTR(page, pm->mssg_t + j, pm->mssg_l + 2, pm->attr_mssglin, line);
    }
  }

  const int title_len = static_cast<int>(text_len(pm->title));
  // The title and its two arrows must be narrower than the frame of w + 4 columns, otherwise no
  // title is drawn. With w = 10 the longest title shown has 11 characters.
  if (title_len > 0 && w + 4 > title_len + 2) {
    char title[kTextSize];
    std::memcpy(title, pm->title, kTextSize - 1);
    title[kTextSize - 1] = '\0';
    SHOWCHAR(page, pm->menu_t, pm->menu_l + 1, pm->attr_menubox, 0x11);
    SHOWSTR(page, pm->menu_t, pm->menu_l + 2, pm->attr_title, title);
    SHOWCHAR(page, pm->menu_t, pm->menu_l + 2 + title_len, pm->attr_menubox, 0x10);
  }

  CUR_TYPE(page, 0);
  menu.show_bar(bar);
  if (menu.mouse) {
    M_CURSET(pm->menu_l + 1, pm->menu_t + bar);
    M_CURSHO(1);
  }

  // 0 is a real result (Esc), so the loop needs another value for "nothing chosen yet".
  constexpr int kNone = -32768;
  int result = kNone;
  int last_row = 0, last_col = 0;  // (0, 0) is never inside a menu
  while (result == kNone) {
    int kind = -1, key = 0;
    if (kx::key_waiting()) {
      kx::read_key(kind, key);
    } else if (menu.mouse) {
      // Function 3 returns the buttons held now, left in bit 0 and right in bit 1. With both held
      // neither branch below runs, and the loop polls again.
      int16_t ax = 3, bx = 0, cx = 0, dx = 0;
      M_STATUS(&ax, &bx, &cx, &dx);
      if ((bx & 3) == 2) {
        kx::wait_release(1);
        kind = 0;
        key = 27;
      } else if ((bx & 3) == 1) {
        int16_t x = 0, y = 0;
        kx::wait_release(0, &x, &y);
        // The driver counts 8 units to a text cell, so x = 100 and y = 43 mean column 12, row 5.
        const int row = y / 8, col = x / 8;
        if (row > pm->menu_t && row < menu.bottom() && col > pm->menu_l && col < menu.right()) {
          // A second click on the very same cell counts as Enter. A click on another cell, even in
          // the same row, only moves the bar and becomes the cell to compare with.
          if (row == last_row && col == last_col) {
            kind = 0;
            key = 13;
          } else {
            // The pointer is hidden while cells change under it, because the driver puts back the
            // cell it saved when the pointer moves on.
            M_CURSHO(0);
            menu.move_bar(bar, row - pm->menu_t);
            M_CURSHO(1);
            kx::pause_ms(100);
            last_row = row;
            last_col = col;
          }
        } else {
          if (mm) {
            // The search does not stop at a hit, so of overlapping zones the last one wins. A zone
            // with ext 0 and key 27 returns 1027, one with ext 1 and key 59 returns 2059, well
            // away from the option numbers.
            for (int z = 0; z < mm->numkeys && z < 20; ++z) {
              const auto& zone = mm->keymap[z];
              if (zone.x1 <= col && col <= zone.x2 && zone.y1 <= row && row <= zone.y2)
                result = (zone.ext + 1) * 1000 + zone.key;
            }
          }
          kx::pause_ms(100);
          last_row = row;
          last_col = col;
        }
      }
    }

    if (kind == 1) {
      int to = bar;
      switch (key) {
        case 71: to = 1; break;                          // Home
        case 79: to = n; break;                          // End
        case 72: if (bar > 1) to = bar - 1; break;       // Up
        case 80: if (bar < n) to = bar + 1; break;       // Down
        default:
          // The limit of 26 keeps scan codes clear of option numbers, which end at 19. Whether
          // returned or ignored, such a key skips the bar movement below.
          if (extkeys && key > 26) result = key;
          continue;
      }
      menu.move_bar(bar, to);
      if (menu.mouse) M_CURSET(pm->menu_l + 1, pm->menu_t + bar);
    } else if (kind == 0) {
      const int up = std::toupper(key);
      if (up == 13) result = bar;
      if (up == 27) result = 0;
      // A hot letter chooses at once, without Enter. When two options share a letter the later one
      // wins, as the loop runs on.
      for (int k = 1; k <= n; ++k) {
        if (menu.lay.hot[k - 1] != 0 && static_cast<unsigned char>(menu.lay.hot[k - 1]) == up) {
          result = k;
          if (k != bar) menu.move_bar(bar, k);
        }
      }
    }
  }

  if (save) {
    // Restored in the reverse order of saving: the message box was saved after the menu was drawn,
    // so where they overlap its buffer holds menu cells, which the menu's own restore then
    // replaces.
    if (msg_save.held())
      W_RESTOR(page, pm->mssg_t, pm->mssg_l, msg_bottom, msg_right, msg_save.release(), 1);
    if (menu_save.held())
      W_RESTOR(page, pm->menu_t, pm->menu_l, menu.bottom(), menu.right(), menu_save.release(), 1);
  }
  CUR_TYPE(page, 0);
  if (menu.mouse) {
    M_CURSHO(0);
    M_RESET();
  }
  return static_cast<int16_t>(result);
}
