// KXL_HELP, the help viewer: one topic of the program's or the database's help
// file (the topic table of KXAIDGEN) in a full-screen scrolling window with a
// scroll bar, legend mouse zones and a menu between the two files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "build/common/le.h"
#include "platform/dosfs.h"
#include "platform/dosfs_extra.h"
#include "platform/keyboard.h"
#include "platform/sound.h"
#include "search/kxl_help.h"
#include "search/kxlocate.h"
#include "search/kxl_input.h"

char* ScreenPtr = nullptr;
char* LNumber[kHelpMaxLines];

namespace {

constexpr int kSlots = 1000;
constexpr int lineT = 4, lineB = 23, lpp = 20;

enum : int { kEsc = 27, kAltS = 31, kHome = 71, kUp = 72, kPgUp = 73, kEnd = 79, kDown = 80,
             kPgDn = 81 };
// A key as the viewer dispatches it: an extended scan code, or 1000 + a character.
constexpr int kKeyEsc = 1000 + kEsc;

const char* const kMessages[] = {
    nullptr,
    " NO HELP FILE AVAILABLE FOR THIS DATABASE.",
    " NO HELP INFORMATION FOR THIS TOPIC.",
    " NOT ENOUGH MEMORY TO DISPLAY HELP FILE INFORMATION.",
};

// Mouse zones of the legend on rows 1 and 2.
struct LegendZone {
  int row, first, last, key;
};
const LegendZone kLegend[] = {
    {1, 23, 23, kUp},   {2, 23, 23, kDown}, {1, 25, 30, kPgUp}, {2, 25, 30, kPgDn},
    {1, 32, 37, kHome}, {2, 32, 36, kEnd},  {1, 45, 49, kKeyEsc}, {2, 45, 50, kAltS},
};

// The last choice of the help menu: "Database info" until "Program info" is taken.
int choice = 1;

bool ReadSlot(FILE* f, int k, uint32_t& value) {
  unsigned char b[4];
  if (std::fseek(f, 4L * k, SEEK_SET) != 0 || std::fread(b, 1, 4, f) != 4) return false;
  value = kit::getu32(b);
  return true;
}

// Finds the topic's place in the help file: 0 with position and length, or the
// number of the message to show.
int LocateTopic(const char* helpname, int help_offset, long& position, long& length) {
  FILE* f = plat::dos_fopen(helpname, "rb");
  if (!f) return 1;
  int64_t file_len = plat::file_size(f);
  uint32_t slot = 0;
  // A topic outside the table has no help, like an empty slot.
  if (help_offset < 0 || help_offset >= kSlots || !ReadSlot(f, help_offset, slot)) {
    std::fclose(f);
    return 2;
  }
  // An empty slot at start-up (page 0) would make the text run from the start
  // of the file, table and all; it is shown as a topic without help instead.
  if (slot == 0) {
    std::fclose(f);
    return 2;
  }
  position = static_cast<long>(slot);
  // The next non-zero slot ends the text; a table without its end mark ends it
  // at the end of the file rather than scanning on.
  uint32_t next = 0;
  for (int k = help_offset + 1; k < kSlots && next == 0; ++k)
    if (!ReadSlot(f, k, next)) break;
  std::fclose(f);
  long end = next != 0 ? static_cast<long>(next) : static_cast<long>(file_len);
  if (end > file_len) end = static_cast<long>(file_len);
  length = end - position;
  if (length <= 0 || length > 65535) return 2;
  return 0;
}

class Viewer {
 public:
  Viewer(int KX_code, int DB_code) : kx_code_(KX_code), db_code_(DB_code) {
    vpage_ = (KX_code > 0 || DB_code > 0) ? 1 : 0;
  }
  // The text goes with the viewer, also when a test's script ends it early.
  ~Viewer() {
    std::free(ScreenPtr);
    ScreenPtr = nullptr;
  }
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;
  void Run();

 private:
  bool ChooseFile();
  bool LoadText(long position, long length);
  void Head();
  void SplitLines();
  void ShowLine(int line, int row) {
    SHOWSTRH(static_cast<int16_t>(vpage_), static_cast<int16_t>(row), 2,
             static_cast<int16_t>(Color12), LNumber[line], static_cast<int16_t>(Color13));
  }
  void ScrollBar();
  int NextInput();
  int MouseKey();
  void Back(int count);
  void Forward(int count);
  void Exchange();
  void Message(int n);

  int kx_code_, db_code_;
  int vpage_;
  const char* helpname_ = nullptr;
  int help_offset_ = 0;
  int lines_ = 0;                      // number of lines of the topic
  int numlines_ = 0, t_line_ = 0, b_line_ = 0;
  int y_loc_ = 5;
  int c_line_ = 0, c_elem_ = 0;
  int delayval_ = 100, last_line_ = -1, last_elem_ = -1;
  bool keepgoing_ = true, move_ = true;
};

void Viewer::Message(int n) {
  SHOWSTR(static_cast<int16_t>(vpage_), 7, 4, static_cast<int16_t>(Color13), kMessages[n]);
  STRK_ANY(static_cast<int16_t>(vpage_), 23, 4, static_cast<int16_t>(Color13));
}

// False when the menu was cancelled.
bool Viewer::ChooseFile() {
  if (db_code_ == -1 || (kx_code_ <= 0 && db_code_ <= 0)) {
    helpname_ = KXHelp;
    help_offset_ = kx_code_;
    return true;
  }
  pmenu menu{};
  menu.mssg_t = -1;
  menu.menu_t = 5;
  menu.menu_l = 31;
  menu.attr_menubox = menu.attr_menuopt = static_cast<int16_t>(Color1);
  menu.attr_menultr = static_cast<int16_t>(Color2);
  menu.attr_menubar = static_cast<int16_t>(Color12);
  menu.attr_title = static_cast<int16_t>(Color1);
  std::snprintf(menu.opts[0], sizeof menu.opts[0], "%s", "\x01" "Database info");
  std::snprintf(menu.opts[1], sizeof menu.opts[1], "%s", "\x01" "Program info");
  mmenu area{};
  area.x_min = 32;
  area.x_max = 46;
  area.y_min = 6;
  area.y_max = 8;
  int16_t answer = M_MENU(static_cast<int16_t>(vpage_), static_cast<int16_t>(choice), 0, 0, &menu, &area);
  W_CLEAR(static_cast<int16_t>(vpage_), 4, 1, 23, 78, static_cast<int16_t>(Color12));
  if (answer != 1 && answer != 2) return false;
  choice = answer;
  helpname_ = choice == 1 ? DBHelp : KXHelp;
  help_offset_ = choice == 1 ? db_code_ : kx_code_;
  return true;
}

// Reads the topic in text mode: CR LF is one line end and Ctrl-Z ends the text.
bool Viewer::LoadText(long position, long length) {
  ScreenPtr = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (!ScreenPtr) return false;
  long n = 0;
  FILE* f = plat::dos_fopen(helpname_, "rt");
  if (f) {
    if (std::fseek(f, position, SEEK_SET) == 0) {
      // Each text byte read stands for at least one byte of the file.
      for (long raw = plat::text_tell(f); n < length && raw < position + length;
           raw = plat::text_tell(f)) {
        int c = plat::text_getc(f);
        if (c == EOF) break;
        ScreenPtr[n++] = static_cast<char>(c);
      }
    }
    std::fclose(f);
  }
  ScreenPtr[n] = '\0';
  return true;
}

void Viewer::Head() {
  const int16_t p = static_cast<int16_t>(vpage_);
  W_CLEAR(p, 0, 0, 2, 79, static_cast<int16_t>(Color10));
  SHOWSTR(p, 0, 31, static_cast<int16_t>(Color10), "KXLOCATE HELP");
  SHOWSTRH(p, 1, 4, static_cast<int16_t>(Color10),
           "SCROLL:  MOUSE, or \x01\x18 \x06<PgUp> \x06<HOME>       \x05<ESC>,\x02<R\x06Mouse> - exit HELP ",
           static_cast<int16_t>(Color11));
  SHOWSTRH(p, 2, 4, static_cast<int16_t>(Color10), "INFO  :            \x01\x19 \x06<PgDn> \x05<END>        ",
           static_cast<int16_t>(Color11));
  if (vpage_ == 1)
    SHOWSTRH(p, 2, 45, static_cast<int16_t>(Color10), "\x04<@S>    - exchange Screen  ",
             static_cast<int16_t>(Color11));
}

// A line ends at a line feed or a carriage return. The empty rest after the
// last line end is not a line of its own, so a text of 20 lines ending in CR LF
// fits one window.
void Viewer::SplitLines() {
  lines_ = 0;
  char* p = ScreenPtr;
  LNumber[lines_++] = p;
  for (; *p; ++p) {
    if (*p != '\n' && *p != '\r') continue;
    *p = '\0';
    if (p[1] == '\0' || lines_ == kHelpMaxLines) break;
    LNumber[lines_++] = p + 1;
  }
  numlines_ = lines_ - 1;
}

void Viewer::ScrollBar() {
  const int16_t p = static_cast<int16_t>(vpage_);
  SHOWCHAR(p, static_cast<int16_t>(y_loc_), 79, static_cast<int16_t>(Color14), 186);
  y_loc_ = 5 + t_line_ * 18 / (lines_ - lpp);
  if (b_line_ < numlines_) {
    SHOWCHAR(p, lineB, 79, static_cast<int16_t>(Color13), 31);
  } else {
    SHOWCHAR(p, lineB, 79, static_cast<int16_t>(Color14), 186);
    y_loc_ = lineB;
  }
  if (t_line_ > 0) {
    SHOWCHAR(p, lineT, 79, static_cast<int16_t>(Color13), 30);
  } else {
    SHOWCHAR(p, lineT, 79, static_cast<int16_t>(Color14), 186);
    y_loc_ = lineT;
  }
  SHOWCHAR(p, static_cast<int16_t>(y_loc_), 79, static_cast<int16_t>(Color14), 219);
  if (Mouse) M_CURSET(static_cast<int16_t>(c_elem_), static_cast<int16_t>(c_line_));
}

// The key a held left button stands for at the pointer, 0 for none.
int Viewer::MouseKey() {
  if (c_line_ == 1 || c_line_ == 2) {
    for (const LegendZone& z : kLegend)
      if (z.row == c_line_ && c_elem_ >= z.first && c_elem_ <= z.last) return z.key;
    return 0;
  }
  if (c_elem_ != 79 || c_line_ >= 24) return 0;
  if (c_line_ == lineT) return kUp;
  if (c_line_ == lineB) return kDown;
  if (c_line_ < y_loc_) return kPgUp;
  if (c_line_ > y_loc_) return kPgDn;
  return 0;
}

// One round of input: a key (scan code, or 1000 + character), or 0 for nothing.
int Viewer::NextInput() {
  int extended = 0, c = 0;
  if (ReadWaitingKey(extended, c)) return extended ? c : 1000 + c;
  if (!Mouse) return 0;
  int16_t ax = 3, bx = 0, cx = 0, dx = 0;
  M_STATUS(&ax, &bx, &cx, &dx);
  int buttons = bx & 3;
  if (buttons == 2) {
    WaitRightRelease();
    return kKeyEsc;
  }
  if (buttons != 1) {
    delayval_ = MouseDelay;
    return 0;
  }
  c_line_ = dx / 8;
  c_elem_ = cx / 8;
  int key = MouseKey();
  if (c_line_ == last_line_ && c_elem_ == last_elem_) {
    if (delayval_ > 20) delayval_ -= MouseDelayDec;
  } else {
    delayval_ = MouseDelay;
    last_line_ = c_line_;
    last_elem_ = c_elem_;
  }
  plat::sound_clock().wait_ms(static_cast<unsigned>(delayval_ > 0 ? delayval_ : 0));
  return key;
}

void Viewer::Back(int count) {
  move_ = true;
  for (int i = 0; i < count && t_line_ > 0; ++i) {
    --t_line_;
    --b_line_;
    W_SCROLL(static_cast<int16_t>(vpage_), lineT, 2, lineB, 78, static_cast<int16_t>(Color12), -1);
    ShowLine(t_line_, lineT);
  }
}

void Viewer::Forward(int count) {
  move_ = true;
  for (int i = 0; i < count && b_line_ < numlines_; ++i) {
    ++t_line_;
    ++b_line_;
    W_SCROLL(static_cast<int16_t>(vpage_), lineT, 2, lineB, 78, static_cast<int16_t>(Color12), 1);
    ShowLine(b_line_, lineB);
  }
}

// Alt-S: the screen behind the help until a key.
void Viewer::Exchange() {
  if (vpage_ != 1) return;
  if (Mouse) M_CURSHO(0);
  SETVPAGE(0);
  STRK_ANY(0, 0, 0, static_cast<int16_t>(Color2));
  SETVPAGE(1);
  if (Mouse) {
    plat::sound_clock().wait_ms(100);
    M_RESET();
    M_CURSHO(1);
  }
}

void Viewer::Run() {
  const int16_t p = static_cast<int16_t>(vpage_);
  SETVPAGE(p);
  W_CLEAR(p, 0, 0, 24, 79, static_cast<int16_t>(Color12));
  SHOWBOX(p, 3, 0, 24, 79, static_cast<int16_t>(Color14), 2, 2);
  CUR_TYPE(p, 0);
  if (!ChooseFile()) return;
  long position = 0, length = 0;
  int error = LocateTopic(helpname_, help_offset_, position, length);
  if (error == 0 && !LoadText(position, length)) error = 3;
  if (error != 0) {
    Message(error);
    return;
  }
  Head();
  if (Mouse) {
    M_RESET();
    M_SETLIM(0, 79, 0, 23);
    c_elem_ = c_line_ = 0;
    M_CURSET(0, 0);
    M_CURSHO(1);
  }
  SplitLines();
  for (int i = 0; i < lpp && i < lines_; ++i) ShowLine(i, lineT + i);
  t_line_ = 0;
  b_line_ = (lines_ < lpp ? lines_ : lpp) - 1;
  y_loc_ = 5;
  delayval_ = MouseDelay;
  while (keepgoing_) {
    if (move_ && lines_ > lpp) ScrollBar();
    move_ = false;
    switch (NextInput()) {
      case kKeyEsc: keepgoing_ = false; break;
      case kUp: Back(1); break;
      case kPgUp: Back(lpp); break;
      case kHome: Back(10000); break;
      case kDown: Forward(1); break;
      case kPgDn: Forward(lpp); break;
      case kEnd: Forward(10000); break;
      case kAltS: Exchange(); break;
      default: break;
    }
  }
  if (Mouse) {
    M_CURSHO(0);
    M_RESET();
    M_EXIST();
  }
}

}  // namespace

void HelpScreens(int KX_code, int DB_code) {
  {
    Viewer viewer(KX_code, DB_code);
    viewer.Run();
  }
  SETVPAGE(0);
  CUR_TYPE(0, 0);
}
