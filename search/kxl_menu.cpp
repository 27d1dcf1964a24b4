// KXL_MAIN, the main menu: the menu loop with its bar of seven options, the query
// table on page 0 (and the query view on page 1), the list dialogs' key legend and
// the program's numbered message table with ShowErrorMessage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dosfs.h"
#include "platform/process.h"
#include "search/kxl_main.h"
#include "search/kxlocate.h"

namespace {

// Runs the main menu: each pass of MainMenu redraws page 0 from the query globals, takes keys or
// pointer input until an option is chosen, runs that option's action and picks the option to light
// next. NumSets and Hits carry state from one action to the next: a search sets Hits, its failure
// codes are turned into 0, and Display needs a nonzero Hits. Tags belong to one hit list, so
// searching, clearing and editing free RecTag. The box and set-row routines take a page number, so
// they serve both the main screen and the query view on page 1.
inline int16_t A(int attr) { return static_cast<int16_t>(attr); }

// The messages, by number; 13 is not used.
const char* const err_messages[] = {
    " NOT ENOUGH MEMORY FOR WORKING BUFFERS ",
    " TOO MANY SEARCH SETS ",
    " NO QUERY SPECIFIED YET ",
    " SEARCH RESULTED IN NO HITS ",
    " NO RECORDS SELECTED YET ",
    " INVALID ENTRY ",
    " ENTRY BEYOND VALID RANGE ",
    " NOT ENOUGH MEMORY FOR OUTPUT TAGS ",
    " NOT ENOUGH MEMORY TO INDEX RECORDS ",
    " INDEXING ERROR IN CONFIGURATION FILE ",
    " TOO MANY DATA FIELDS (MAX = 512) ",
    " TOO MANY INDEXED FIELDS (MAX = 512) ",
    " NOT ENOUGH DISK SPACE TO RUN SEARCH ",
    "",
    " CFG FILE ERROR:  COMMAND LINE PORTION ",
    " SET FILE ERROR:  INVALID SEARCH SET FILE ",
    " SET FILE ERROR:  DATABASE INFO MISMATCH ",
    " NOT ENOUGH DISK SPACE FOR OUTPUT FILE ",
    " DATABASE FILE IS DAMAGED ",
};
constexpr int kNumMessages = sizeof err_messages / sizeof err_messages[0];

// The arrays are sized to their longest entries: " Display " with its marker byte takes 10 bytes
// plus the terminator, and the Quit message takes 34 plus one. A longer text needs a larger array.
struct mainmenudata {
  int col;
  char opt[11];
  char msg[35];
};
// Entries stand in the order of Option, which indexes this table. Each column is the previous one
// plus that option's visible width, markers not counted: Search starts at 6 and shows 8
// characters, so Display starts at 14.
const mainmenudata kMenu[7] = {
    {1, " \x01""Add ", " \x01""Add a set to the current query "},
    {6, " \x01Search ", " \x01Search for specified records "},
    {14, " \x01""Display ", " \x01""Display the current hits "},
    {23, " \x01""Clear ", " \x01""Clear the query and begin again "},
    {30, " \x01""Edit ", " \x01""Edit the existing query "},
    {36, " Set\x01""File ", " Save/Load a search set \x01""File "},
    {45, " \x01Quit ", " \x01Quit KXLOCATE and return to DOS "},
};
// Two letters per option in Option order, so a letter's position halved is the option: 'd' is at
// 5, and 5 / 2 gives kDisplay. The letter for kSetFile is F.
const char optltrs[] = "AaSsDdCcEeFfQq";

enum Option { kAdd, kSearch, kDisplay, kClear, kEdit, kSetFile, kQuit };

// One cell of the query table's frame.
void FrameChar(int page, int row, int col, unsigned char ch) {
  const char s[2] = {static_cast<char>(ch), 0};
  SHOWSTR(static_cast<int16_t>(page), static_cast<int16_t>(row), static_cast<int16_t>(col), A(Color9), s);
}

// Text cut or padded with blanks to exactly `width` characters.
void ShowField(int page, int row, int col, int color, const char* text, int width) {
  // Holds one full screen row of 80 characters and the terminator; a wider field would be cut
  // here.
  char buf[81];
  std::snprintf(buf, sizeof buf, "%-*.*s", width, width, text);
  SHOWSTR(static_cast<int16_t>(page), static_cast<int16_t>(row), static_cast<int16_t>(col), A(color), buf);
}

// A numeric key is right-aligned in its 23 bytes; the table shows it from the 3rd.
const char* ShownTerm(const char* term, char type) {
  // Type '3' is shown whole. The length test keeps the pointer inside a term shorter than two
  // characters.
  if (type == '3') return term;
  return std::strlen(term) >= 2 ? term + 2 : "";
}

void ShowOption(int o, bool lit) {
  SHOWSTRH(0, 22, static_cast<int16_t>(kMenu[o].col), A(lit ? Color10 : Color4), kMenu[o].opt,
           A(lit ? Color11 : Color6));
}

void DrawMainScreen() {
  W_CLEAR(0, 3, 0, 20, 79, A(Color9));
  ShowMainBox(0);
  if (NumSets > 0) {
    SHOWSTR(0, 20, 65, A(Color9), "HITS:         ");
    char hits[24];
    std::snprintf(hits, sizeof hits, "%8ld", Hits);
    SHOWSTR(0, 20, 72, A(Color7), hits);
  } else {
    // Row 5 is also the row of set 0, so this notice can stand only while the query is empty.
    SHOWSTR(0, 5, 28, A(Color9), " No current query conditions ");
  }
  for (int i = 0; i < NumSets; ++i) ShowSearchSet(0, i, Color7);
  W_CLEAR(0, 21, 0, 24, 79, A(Color4));
  SHOWSTRH(0, 22, 70, A(Color4), "\x04<F1> Help", A(Color6));
  SHOWSTRH(0, 23, 62, A(Color4), "\x01\x1b,\x01\x1a Select Choice ", A(Color6));
  SHOWSTRH(0, 24, 57, A(Color4), "\x07<ENTER> Execute Choice", A(Color6));
  for (int o = 0; o < 7; ++o) ShowOption(o, false);
}

// RecTag is cleared as well as freed, because the output dialog tests it for null and a second
// call here must find nothing to free.
void FreeRecTag() {
  std::free(RecTag);
  RecTag = nullptr;
}

// Saves or loads the query through a small menu that uses the shared pm and mm structures; both
// are zeroed first so that nothing from an earlier use remains.
void SetFileMenu() {
  std::memset(&pm, 0, sizeof pm);
  pm.mssg_t = -1;
  pm.menu_t = 21;
  pm.menu_l = 10;
  pm.attr_menubox = A(Color1);
  pm.attr_menuopt = A(Color1);
  pm.attr_menultr = A(Color2);
  pm.attr_menubar = A(Color12);
  pm.attr_title = A(Color9);
  std::strcpy(pm.opts[0], "\x01Save current query set to a file ");
  std::strcpy(pm.opts[1], "\x01Load a query set from a file ");
  std::memset(&mm, 0, sizeof mm);
  mm.x_min = 0;
  mm.x_max = 79;
  mm.y_min = 21;
  mm.y_max = 24;
  mm.numkeys = 1;
  mm.keymap[0] = {70, 73, 22, 22, 1, 59};   // the "<F1>" legend
  int r;
  for (;;) {
    r = M_MENU(0, 1, 0, 1, &pm, &mm);
    if (r >= 0 && r <= 3) break;
    // Codes above 1000 carry the key code in their last three digits: 1059 becomes 59, the F1
    // code, and opens the help like the key itself. The menu is then shown again.
    if (r > 1000) r %= 1000;
    if (r == 59 || r == 84) {
      if (Mouse) M_CURSHO(0);
      HelpScreens(1, 0);
      if (Mouse) {
        BOOP(0, 200);
        M_CURSHO(1);
      }
    }
    if (r < 0) break;   // a page the menu refuses: nothing to show again
  }
  if (r == 1) {
    if (NumSets > 0)
      SaveSetFile();
    else
      ShowErrorMessage(2, 0);
  } else if (r == 2) {
    // Results 2 (sets appended) and 0 (nothing loaded) need no message here; LoadSetFile reports a
    // file it could not open by itself.
    const int loaded = LoadSetFile();
    if (loaded == -1) ShowErrorMessage(15, 0);
    if (loaded == -2) ShowErrorMessage(16, 0);
    if (loaded == -3) ShowErrorMessage(18, 0);
  }
}

// The shutdown frees the tables and buffers, so MainMenu must end its loop after this call and not
// draw again.
void Quit() {
  KxlShutdown();
  plat::dos_remove("leftside.vjd");
  plat::dos_remove("riteside.vjd");
  W_CLEAR(0, 0, 0, 24, 79, A(Color1));
}

}  // namespace

namespace {
void ShowMessageText(const char* text, int exitcode) {
  // Centres the text on row 0: " INVALID ENTRY " has 15 characters, so it starts at column 39 - 7
  // = 32.
  SHOWSTR(0, 0, static_cast<int16_t>(39 - static_cast<int>(std::strlen(text)) / 2), 0xCF, text);
  BEEP();
  // EndStartup does not return, so a fatal message stays on the screen. In the other case the
  // header is put back over the message, but only after a key.
  if (exitcode == 1) EndStartup(0);
  STRK_ANY(0, 1, 17, A(Color11));
  SHOWSTR(0, 0, 2, A(Color4), KX_Header);
}

// The work folder that took no file, named as DOS names it; a long path keeps its end,
// so that the text stays within the columns the header covers again.
void ShowNotWritable() {
  std::string dir = plat::full_path(".");
  const size_t kRoom = 40;
  // Keeps the last 37 characters behind the three dots, 40 in all. With the 29 characters around
  // it the text is 69 long and runs from column 5 to 73.
  if (dir.size() > kRoom) dir = "..." + dir.substr(dir.size() - kRoom + 3);
  const std::string text = " CANNOT WRITE WORK FILES IN " + dir + " ";
  ShowMessageText(text.c_str(), 0);
}
}  // namespace

// A number outside the table shows an empty text, yet still beeps and waits for a key or ends the
// program.
void ShowErrorMessage(int err_num, int exitcode) {
  ShowMessageText(err_num >= 0 && err_num < kNumMessages ? err_messages[err_num] : "", exitcode);
}

void ShowMainBox(int page) {
  SHOWSTR(static_cast<int16_t>(page), 3, 0, A(Color9),
          "  OP    INDEX          SEARCH TERM                                     COUNT    ");
  static const int kSeparators[] = {6, 21, 69};
  for (int col = 0; col < 80; ++col) {
    FrameChar(page, 4, col, 0xCD);
    FrameChar(page, 19, col, 0xCD);
  }
  // Rows 5 to 18 leave room for 14 sets, one row each.
  for (int row = 5; row < 19; ++row) {
    FrameChar(page, row, 0, 0xBA);
    FrameChar(page, row, 79, 0xBA);
  }
  // Corners and junctions are drawn after the straight lines because they replace characters of
  // those lines.
  FrameChar(page, 4, 0, 0xC9);
  FrameChar(page, 4, 79, 0xBB);
  FrameChar(page, 19, 0, 0xC8);
  FrameChar(page, 19, 79, 0xBC);
  for (int col : kSeparators) {
    FrameChar(page, 4, col, 0xCB);
    for (int row = 5; row < 19; ++row) FrameChar(page, row, col, 0xBA);
    FrameChar(page, 19, col, 0xCA);
  }
}

// Draws set numset, counted from 0, on row 5 + numset; a number above 13 would land on the bottom
// border. A Logic value outside 0 to 3 is shown as entry 0 of LogicTxt.
void ShowSearchSet(int page, int numset, int color) {
  const SearchSetData& s = SearchSet[numset];
  const int row = 5 + numset;
  ShowField(page, row, 2, color, LogicTxt[s.Logic >= 0 && s.Logic <= 3 ? s.Logic : 0], 3);
  ShowField(page, row, 8, color, s.IndexName, 12);
  if (s.IndexType == '3')
    ShowField(page, row, 23, color, s.Term1, 23);
  else
    ShowField(page, row, 23, color, ShownTerm(s.Term1, s.IndexType), 21);
  if (s.Term2[0]) {
    // The joining word starts at column 42 or 43, inside the 23 columns a type '3' first term
    // fills, so it must be written after that term.
    StrPtr1 = s.AdjDist != 0 ? AdjStr : ToStr;
    SHOWSTR(static_cast<int16_t>(page), static_cast<int16_t>(row), s.AdjDist != 0 ? 42 : 43, A(color), StrPtr1);
    ShowField(page, row, 47, color, ShownTerm(s.Term2, s.IndexType), 21);
  }
  char count[24];
  std::snprintf(count, sizeof count, "%7ld", static_cast<long>(s.Count));
  SHOWSTR(static_cast<int16_t>(page), static_cast<int16_t>(row), 71, A(color), count);
}

void ShowScrollMenu() {
  static const char* const kLines[4] = {
      "\x04<F1>    Help    \xb3   SCROLL KEYS  \xb3",
      "\x07<Enter> Select  \xb3   \x01\x18       \x01\x19    \xb3",
      "\x05<Esc>   Cancel  \xb3 \x06<PgUp>  \x06<PgDn> \xb3",
      "\x04<@S> ExchScreen \xb3 \x06<HOME>  \x05<END>  \xb3",
  };
  for (int i = 0; i < 4; ++i) SHOWSTRH(0, static_cast<int16_t>(21 + i), 0, A(Color4), kLines[i], A(Color6));
}

// Builds the view on page 1 while page 0 is still displayed, then flips to it until a key is
// struck. Page 0 is left as it was, so a dialog open there needs no redraw.
void ExchangeMainWindow() {
  W_CLEAR(1, 0, 0, 24, 79, A(Color4));
  SHOWSTR(1, 1, 30, A(Color4), "SEARCH SETS DEFINED");
  ShowMainBox(1);
  for (int i = 0; i < NumSets; ++i) ShowSearchSet(1, i, Color7);
  SETVPAGE(1);
  STRK_ANY(1, 24, 0, A(Color2));
  if (Mouse) {
    BOOP(0, MouseDelay);
    M_RESET();
  }
  SETVPAGE(0);
}

void MainMenu() {
  int opt = kAdd;
  int new_set = 0;
  while (new_set != 1000) {
    DrawMainScreen();
    if (Mouse) {
      int16_t l, r, h, v;
      M_RETURN(&l, &r, &h, &v);
    }
    int oldopt = opt;
    bool chosen = false;
    // Kind -1 matches no input branch, so the first pass only lights the current option and its
    // message before any input is read.
    int16_t key = 0, kind = -1, hmove = 0, vmove = 0;
    for (;;) {
      if (kind == 0) {
        if (key == 13) {
          chosen = true;
        } else if (const char* p = key > 0 ? std::strchr(optltrs, key) : nullptr) {
          // The key > 0 test matters because strchr also finds the terminator: key 0 would give 14
          // / 2 = 7, past the last option.
          opt = static_cast<int>(p - optltrs) / 2;
          chosen = true;
        }
      } else if (kind == 1) {
        if (key == 59) HelpScreens(1, 0);
        if (key == 75) opt = opt == kAdd ? kQuit : opt - 1;
        if (key == 77) opt = opt == kQuit ? kAdd : opt + 1;
      } else if (kind == 2 && key == 0) {
        chosen = true;
      }
      ShowOption(oldopt, false);
      ShowOption(opt, true);
      // Blanks out the previous message first, since a shorter one would leave its tail behind.
      SHOWSTRI(0, 23, 5, A(Color4), Blank, 35);
      SHOWSTRH(0, 23, 5, A(Color4), kMenu[opt].msg, A(Color6));
      oldopt = opt;
      if (chosen) break;
      GETINPUT(&key, &kind, &hmove, &vmove, static_cast<int16_t>(2 * MouseSense));
      if (kind == 0 && key == 0 && (hmove != 0 || vmove != 0)) {
        // A sideways pointer move steps through the bar without wrapping round.
        if (hmove < 0 && opt > kAdd) --opt;
        if (hmove > 0 && opt < kQuit) ++opt;
        kind = -1;
      }
    }
    switch (opt) {
      case kAdd:
        if (NumSets >= kMaxSets) {
          ShowErrorMessage(1, 0);
        } else if (GetSearchSet(NumSets, -1, "", -1) != -1) {
          // The new set is built in the slot just past the end and becomes part of the query only
          // here, so a cancelled dialog leaves the query unchanged.
          ++NumSets;
        }
        break;
      case kSearch:
        if (NumSets == 0) {
          ShowErrorMessage(2, 0);
          opt = kAdd;
          break;
        }
        // The old tags are numbered by the old hits and mean nothing for the new list.
        FreeRecTag();
        Hits = ExecuteSearch();
        if (Hits == kSearchNotWritable) {
          ShowNotWritable();
          // Failure codes must not stay in Hits: Display tests it only against 0 and the main
          // screen prints it as a count.
          Hits = 0;
        } else if (Hits == -1 || Hits == kSearchDamaged) {
          ShowErrorMessage(Hits == -1 ? 12 : 18, 0);
          Hits = 0;
        } else if (Hits == 0) {
          ShowErrorMessage(3, 0);
          opt = kAdd;
        } else {
          opt = kDisplay;
        }
        break;
      case kDisplay:
        if (Hits == 0)
          ShowErrorMessage(4, 0);
        else
          BrowseRecs();
        break;
      case kClear:
        Hits = 0;
        NumSets = 0;
        FreeRecTag();
        opt = kAdd;
        break;
      case kEdit:
        if (NumSets == 0) {
          ShowErrorMessage(2, 0);
          opt = kAdd;
          break;
        }
        FreeRecTag();
        EditQuery();
        // The hits came from the query before the edit, so they are dropped and Search is lit
        // next.
        Hits = 0;
        opt = kSearch;
        break;
      case kSetFile:
        SetFileMenu();
        break;
      case kQuit:
        Quit();
        new_set = 1000;
        break;
    }
  }
  CUR_TYPE(0, 2);
}
