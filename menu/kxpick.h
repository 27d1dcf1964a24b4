// KXPICK, the menu launcher: the menu and option records read from a menu data
// file, the program's globals, and the routines that read, show and run a menu.
#pragma once
#include <cstdint>

// Option slots of a menu: 20 options, the ESC line and an end mark. The count
// check admits 20 options, so the table has room for all of them and the ESC line.
constexpr int kMaxOptions = 20;
constexpr int kOptSlots = kMaxOptions + 2;
constexpr int kMaxMessages = 5;
constexpr int kMaxArgs = 10;          // entries of an argument vector, its empty end included
constexpr int kMaxNesting = 32;       // menu levels below the top one that may be open at once

// One menu. Texts are the reader's own allocations, except the ESC line.
struct pxmenu {
  int16_t mssg_t, mssg_l;             // message box top row and left column; mssg_t < 0: no box
  int16_t attr_mssgbox, attr_mssglin;
  char* msgs[kMaxMessages];           // file order; unused slots null
  int16_t menu_t, menu_l;
  int16_t attr_menubox;               // frame and title
  int16_t attr_menuopt;               // option texts and box inside
  int16_t attr_menultr;               // hot letters
  int16_t attr_menubar;               // highlight bar
  char* opts[kOptSlots];              // options (byte 1 before the hot letter), ESC line, null end
  int16_t attr_title;                 // highlight runs inside the title; 0 without title
  char* title;                        // null: no title
};

// What one option starts.
struct optdata {
  char* path;                         // the program (any text for a sub-menu entry)
  char** args;                        // numargs entries, the last one null
  int16_t numargs;
  int16_t nextopt;                    // bar line after the option, 1 .. n + 1
};

extern int16_t level;                 // -1 before the first menu, 0 in the top menu
extern const char banner[];
extern char EscText[];
extern char RetText[];
extern int16_t ret_val;

// The program's entry: the usage screen or the top menu; returns the exit code.
int kxpick_main(int argc, char** argv);
// Reads the menu data file and runs its menu; 1 after a normal end, 0 after a
// faulty data file (the report is left on the screen).
int16_t RunMenu(const char* datname);
// Draws the menu and runs the highlight bar from line startoption: the line chosen
// (ESC line included), 0 for Esc or the right button, or an unused extended key's code.
int16_t POPX(int16_t startoption, pxmenu* pm);

// ---- Reading (kxp_data.cpp) ------------------------------------------------------
// The result of reading one menu data file.
struct MenuFile {
  pxmenu* menu = nullptr;
  optdata* argdata[kMaxOptions] = {};
  int16_t startopt = 0;
  int16_t savescreen = 0;
  int16_t n = 0;                      // number of options
  int16_t esc_line = 0;               // n + 1
  int16_t read_error = 0;             // 0 when the file was read whole
  int value = 0;                      // the number the error message names
  int line = 0;                       // the failing line's number
  char text[256] = {};                // the failing line as read
};
// Reads the file; on any error read_error is set and what was read stays allocated.
void ReadMenuFile(const char* datname, MenuFile& mf);
// The full-screen report of a read error (uses `level` for the key wait).
void ShowReadError(const char* datname, const MenuFile& mf);
// Releases every text and record of the file.
void ReleaseMenuFile(MenuFile& mf);
// True when an argument vector's own name is the launcher itself: a sub-menu entry.
bool IsSubMenuEntry(const char* arg0);
