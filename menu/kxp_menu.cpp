// The menu loop of KXPICK: the usage screen, RunMenu with its help box, starting an
// option's program or opening its sub-menu, and the pop-up routine POPX.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KX_TOOLS/kx_tools.h"
#include "menu/kxpick.h"
#include "platform/exec.h"
#include "platform/screen_suspend.h"

// Runs text menus as nested calls. kxpick_main checks the command line and calls RunMenu, which
// reads a data file and asks POPX for a choice until the ESC line or 0 ends the menu. RunOption
// starts a program and waits for it, or calls RunMenu again for a sub-menu, so the call stack is
// the menu stack. The global level follows that depth and must be raised and lowered in pairs,
// while ret_val holds the result of the menu that ended last.
int16_t level = -1;
const char banner[] = "KXPICK 7.3";
char EscText[] = "\x05<ESC> to exit";
char RetText[] = "\x05<ESC> to Prev Menu";
int16_t ret_val = 0;

namespace {

constexpr int16_t kScreen = 0x17;
constexpr int kMaxPathChars = 79;     // the command line's path goes into an 80-byte buffer
constexpr int kStartErrorMs = 2000;

// Texts of a failed start, as the DOS library words them; any other error number
// takes the host library's text.
struct StartError {
  int error;
  const char* text;
};
constexpr StartError kStartErrors[] = {
    {ENOENT, "No such file or directory"},
    {ENOMEM, "Not enough memory"},
    {E2BIG, "Arg list too big"},
    {ENOEXEC, "Exec format error"},
};

const char* StartErrorText(int error) {
  for (const StartError& e : kStartErrors)
    if (e.error == error) return e.text;
  return std::strerror(error);
}

void UsageScreen() {
  W_CLEAR(0, 0, 0, 24, 79, kScreen);
  SHOWBOX(0, 0, 0, 7, 79, kScreen, 2, 2);
  SHOWSTR(0, 1, 3, kScreen, banner);
  SHOWSTR(0, 2, 5, kScreen, "KXPICK reads a datafile containing menu format instructions.");
  SHOWSTR(0, 3, 5, kScreen, "See KXPICK.DOC for information on the data file format.");
  SHOWSTR(0, 5, 5, kScreen, "KXPICK command format:");
  SHOWSTR(0, 6, 5, kScreen, "   KXPICK path\\datafile.ext <ENTER>");
  CUR_SET(0, 9, 0);
}

void MenuScreen() {
  W_CLEAR(0, 0, 0, 24, 79, kScreen);
  SHOWBOX(0, 0, 0, 2, 79, kScreen, 2, 2);
  SHOWSTR(0, 1, 3, kScreen, banner);
  SHOWSTRH(0, 1, 69, kScreen, "\x04<F1>=HELP", 0x1C);
}

void HelpBox() {
  char* saved = W_SAVE(0, 19, 7, 24, 73);
  SHOWBOX(0, 19, 7, 24, 73, kScreen, 2, 2);
  SHOWSTR(0, 20, 9, kScreen, "Use arrow keys or mouse to highlight an option.");
  SHOWSTR(0, 21, 9, kScreen, "Hit <ENTER>, <LMouse>, or highlighted key to execute the option.");
  SHOWSTR(0, 22, 9, kScreen, "Hit <ESCape> or <RMouse> to cancel.");
  STRK_ANY(0, 23, 8, 0x1F);
  W_RESTOR(0, 19, 7, 24, 73, saved, 1);
}

// Starts the option's program on the same screen and waits for it; a failed start
// shows the reason on row 24 for two seconds. The child's exit code is not used.
void StartProgram(const optdata& e) {
  std::vector<std::string> argv;
  // numargs counts the closing null, so a numargs of 3 passes args[0] and args[1]; a null found
  // earlier ends the list as well.
  for (int j = 0; j < e.numargs - 1 && e.args[j]; ++j) argv.push_back(e.args[j]);
  plat::suspend_screen();
  plat::ExecStatus st = plat::exec_wait(e.path, argv);
  plat::resume_screen();
  if (!st.ran()) {
    SHOWSTR(0, 24, 0, 0x47, StartErrorText(st.error));
    BOOP(0, kStartErrorMs);
  }
}

void RunOption(const optdata& e) {
  if (IsSubMenuEntry(e.args[0])) {
    // Each level keeps its records and screen copy; a menu that keeps opening
    // itself stops at a fixed depth instead of exhausting memory.
    if (level >= kMaxNesting) {
      // At level 32 the option is refused, so at most 33 menus are open, the top one included.
      BEEP();
      return;
    }
    RunMenu(e.args[1]);
    return;
  }
  StartProgram(e);
}

// ---- POPX ------------------------------------------------------------------------

struct Popup {
  // Must be set before the position and drawing methods are used. Lines count from 1 while opts
  // starts at 0, hence the line - 1 below.
  pxmenu* pm;
  int lines = 0;
  int menu_len = 0;
  int keystroke[kOptSlots] = {};      // upper-cased hot letter of each line, -1 none
  int16_t barhilite = 0;

  int16_t row(int line) const { return static_cast<int16_t>(pm->menu_t + line); }
  int16_t bar_col() const { return static_cast<int16_t>(pm->menu_l + 1); }
  int16_t bar_len() const { return static_cast<int16_t>(menu_len + 2); }
  int16_t text_col() const { return static_cast<int16_t>(pm->menu_l + 2); }

  void plain(int line) const {
    L_ATTRIB(0, row(line), bar_col(), bar_len(), pm->attr_menuopt);
    SHOWSTRH(0, row(line), text_col(), pm->attr_menuopt, pm->opts[line - 1], pm->attr_menultr);
  }
  void bar(int line) const {
    L_ATTRIB(0, row(line), bar_col(), bar_len(), pm->attr_menubar);
    SHOWSTRH(0, row(line), text_col(), pm->attr_menubar, pm->opts[line - 1], barhilite);
  }
};

// Needs lines and menu_len filled in. The frame takes lines + 2 rows and menu_len + 4 columns: at
// menu_t 5 and menu_l 20, three lines of up to 10 characters give rows 5 to 9 and columns 20 to
// 33, with the text starting at column 22 and the bar covering 21 to 32.
void DrawBoxes(Popup& p) {
  pxmenu* pm = p.pm;
  int16_t t = pm->menu_t, l = pm->menu_l;
  SHOWBOX(0, t, l, static_cast<int16_t>(t + p.lines + 1), static_cast<int16_t>(l + p.menu_len + 3),
          pm->attr_menubox, 2, 2);
  W_CLEAR(0, static_cast<int16_t>(t + 1), static_cast<int16_t>(l + 1), static_cast<int16_t>(t + p.lines),
          static_cast<int16_t>(l + p.menu_len + 2), pm->attr_menuopt);
  for (int i = 1; i <= p.lines; ++i)
    SHOWSTRH(0, p.row(i), p.text_col(), pm->attr_menuopt, pm->opts[i - 1], pm->attr_menultr);

  if (pm->mssg_t >= 0) {
    int m = 0, w = 0;
    while (m < kMaxMessages && pm->msgs[m]) {
      w = std::max(w, static_cast<int>(std::strlen(pm->msgs[m])));
      ++m;
    }
    int16_t mt = pm->mssg_t, ml = pm->mssg_l;
    SHOWBOX(0, mt, ml, static_cast<int16_t>(mt + m + 1), static_cast<int16_t>(ml + w + 3), pm->attr_mssgbox, 2, 2);
    W_CLEAR(0, static_cast<int16_t>(mt + 1), static_cast<int16_t>(ml + 1), static_cast<int16_t>(mt + m),
            static_cast<int16_t>(ml + w + 2), pm->attr_mssglin);
    for (int i = 1; i <= m; ++i)
      SHOWSTR(0, static_cast<int16_t>(mt + i), static_cast<int16_t>(ml + 2), pm->attr_mssglin, pm->msgs[i - 1]);
  }

  // strlen also counts highlight bytes inside the title. With menu_len 10 the test admits titles
  // of up to 11 bytes; a longer one is left out.
  if (pm->title && p.menu_len + 4 > static_cast<int>(std::strlen(pm->title)) + 2) {
    std::string framed = std::string("\x11 ") + pm->title + " \x10";
    SHOWSTRH(0, t, static_cast<int16_t>(l + 1), pm->attr_menubox, framed.c_str(), pm->attr_title);
  }
}

}  // namespace

int16_t POPX(int16_t startoption, pxmenu* pm) {
  static bool asked_mouse = false;
  SETVPAGE(0);
  if (!asked_mouse) {
    M_EXIST();
    asked_mouse = true;
  }

  Popup p;
  p.pm = pm;
  // Joins the bar's background to the hot letter's foreground: 0x1F and 0x74 give 0x10 + 0x04 =
  // 0x14.
  p.barhilite = static_cast<int16_t>((pm->attr_menubar & 0x70) + (pm->attr_menultr & 0x0F));
  // Byte 1 marks the next character as hot and adds no width, so byte 1 followed by Copy gives
  // width 4 and the letter C. A second mark in the same text replaces the first.
  while (p.lines < kOptSlots && pm->opts[p.lines]) {
    const char* text = pm->opts[p.lines];
    int shown = 0, hot = -1;
    for (const char* c = text; *c; ++c) {
      if (*c == 1) {
        hot = c[1] ? std::toupper(static_cast<unsigned char>(c[1])) : -1;
      } else {
        ++shown;
      }
    }
    p.keystroke[p.lines] = hot;
    p.menu_len = std::max(p.menu_len, shown);
    ++p.lines;
  }
  if (p.lines == 0) return 0;
  // Keeps the bar on an existing line: startoption 0 becomes 1, and 9 in a five-line menu becomes
  // 5.
  int bar = std::min(std::max(static_cast<int>(startoption), 1), p.lines);

  DrawBoxes(p);
  CUR_TYPE(0, 0);
  p.bar(bar);

  int16_t result = -1;
  while (result < 0) {
    int16_t key = 0, kind = 0, hmove = 0, vmove = 0;
    GETINPUT(&key, &kind, &hmove, &vmove, 10);
    p.plain(bar);
    // Vertical motion overrides a key or button reported in the same pass. Its codes 1072 and 1080
    // stop at the ends of the menu, where 72 and 80 wrap round.
    if (vmove != 0) {
      kind = 1;
      key = vmove < 0 ? 1072 : 1080;
    } else if (hmove != 0) {
      kind = -1;   // sideways motion does nothing
    } else if (kind == 2) {
      // Buttons are turned into Enter or Esc so that the keyboard branch below handles them.
      kind = 0;
      key = key == 0 ? 13 : 27;
    }
    if (kind == 1) {
      switch (key) {
        case 71: bar = 1; break;
        case 79: bar = p.lines; break;
        case 72: bar = bar == 1 ? p.lines : bar - 1; break;
        case 80: bar = bar == p.lines ? 1 : bar + 1; break;
        case 1072: bar = std::max(bar - 1, 1); break;
        case 1080: bar = std::min(bar + 1, p.lines); break;
        default:
          // A menu has at most 22 lines, so the caller cannot mistake a code above 26 for a line
          // number.
          if (key > 26) result = key;
      }
    } else if (kind == 0) {
      int c = std::toupper(static_cast<unsigned char>(key));
      if (c == 13) {
        result = static_cast<int16_t>(bar);
      } else if (c == 27) {
        result = 0;
      } else {
        // The loop runs on after a match, so of two lines sharing a letter the later one wins. The
        // -1 of a line without a letter cannot match, as c is never negative.
        for (int i = 0; i < p.lines; ++i) {
          if (p.keystroke[i] == c) {
            bar = i + 1;
            result = static_cast<int16_t>(bar);
          }
        }
      }
    }
    p.bar(bar);
  }
  CUR_TYPE(0, 0);
  return result;
}

int16_t RunMenu(const char* datname) {
  // Raised before reading because ShowReadError relies on it; both exits lower it again.
  ++level;
  MenuFile mf;
  ReadMenuFile(datname, mf);
  if (mf.read_error != 0) {
    ShowReadError(datname, mf);
    ret_val = 0;
    ReleaseMenuFile(mf);
    CUR_TYPE(0, 2);
    --level;
    return 0;
  }

  char* saved = mf.savescreen != 0 ? W_SAVE(0, 0, 0, 24, 79) : nullptr;
  int16_t optnum = mf.startopt;
  for (;;) {
    MenuScreen();
    int16_t r;
    for (;;) {
      r = POPX(optnum, mf.menu);
      if (r == 59 || r == 84) {
        HelpBox();
        continue;
      }
      // Other key codes stay in this loop, and POPX starts again at optnum.
      if (r == 0 || (r >= 1 && r <= mf.esc_line)) break;
    }
    CUR_TYPE(0, 2);
    if (r == 0 || r == mf.esc_line) break;
    // The reference stays valid while a sub-menu runs, since that call has its own MenuFile and
    // this one is released only after the loop.
    const optdata& e = *mf.argdata[r - 1];
    RunOption(e);
    optnum = e.nextopt;
  }

  W_CLEAR(0, 0, 0, 24, 79, kScreen);
  // Set here because a sub-menu that could not be read leaves 0 in this shared variable.
  ret_val = 1;
  ReleaseMenuFile(mf);
  if (saved) W_RESTOR(0, 0, 0, 24, 79, saved, 1);
  CUR_TYPE(0, 2);
  --level;
  return ret_val;
}

int kxpick_main(int argc, char** argv) {
  // argc is tested first, so argv[1] is read only when it was given. The length limit lets the
  // copy below hold the whole path, 79 characters and the null.
  if (argc != 2 || argv[1][0] == '?' || std::strlen(argv[1]) > kMaxPathChars) {
    UsageScreen();
    return 0;
  }
  char datname[kMaxPathChars + 1];
  std::snprintf(datname, sizeof datname, "%s", argv[1]);
  return RunMenu(datname);
}
