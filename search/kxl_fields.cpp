// KXL_MAIN, the field selection panel: the list on columns 65 to 79 in which the
// operator tags the fields of the full-record view (mark 0) or of the output
// writers (mark 1), with typed-name search, scroll bar and mouse zones.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/sound.h"
#include "search/kxlocate.h"
#include "search/kxl_input.h"

namespace {

inline int16_t A(int attr) { return static_cast<int16_t>(attr); }

// Input codes of the panel: characters as themselves, extended keys as 1000 + scan.
enum : int {
  kBack = 8, kEnter = 13, kEsc = 27,
  kHome = 1071, kUp = 1072, kPgUp = 1073, kEnd = 1079, kDown = 1080, kPgDn = 1081,
  kIns = 1082, kDel = 1083, kCtrlUp = 1141, kCtrlDown = 1145, kCtrlIns = 1146, kCtrlDel = 1147,
};

constexpr int kTopRow = 9, kRows = 13, kBottomRow = kTopRow + kRows - 1;

int firsttime = 1;
int c_line = 24, c_elem = 79;   // where the pointer was left

// The mouse zones of the legend: columns, row and the key each stands for.
struct Zone {
  int first, last, row, key;
};
const Zone kZones[] = {
    {65, 69, 2, kIns},  {65, 70, 3, kCtrlIns}, {73, 77, 2, kDel},  {73, 78, 3, kCtrlDel},
    {65, 71, 4, kEnter}, {65, 69, 5, kEsc},    {65, 65, 23, kUp},  {65, 65, 24, kDown},
    {67, 73, 23, kPgUp}, {67, 73, 24, kPgDn},  {74, 79, 23, kHome}, {74, 79, 24, kEnd},
};

class Panel {
 public:
  explicit Panel(int offset) : offset_(offset) {}
  bool Run();   // true when closed with Enter

 private:
  void DrawFrame();
  void DrawPage();
  void DrawBar();
  void Step(int key);
  void Up();
  void Down();
  void Search();
  void ShowTyped();
  int NextInput();
  int MouseKey(bool& flip);

  int offset_;
  int top_ = 0;       // field on row 9
  int cur_ = 0;       // highlighted field
  char typed_[13] = {};
  int ntyped_ = 0;
  int thumb_ = kTopRow;
  int delay_ = 0;
  int last_line_ = -1, last_elem_ = -1;
};

void Panel::DrawFrame() {
  W_CLEAR(0, 0, 65, 24, 79, A(Color12));
  SHOWSTR(0, 0, 65, A(Color10), offset_ ? " OUTPUT FIELDS " : "DISPLAY FIELDS ");
  SHOWSTR(0, 1, 65, A(Color1), " Tag    UNTag");
  SHOWSTR(0, 2, 65, A(Color3), " <INS>  <DEL> ");
  SHOWSTR(0, 3, 65, A(Color3), "<^INS>  <^DEL>");
  SHOWSTRH(0, 4, 65, A(Color1), "\x07<ENTER> Accept", A(Color3));
  SHOWSTRH(0, 5, 65, A(Color1), "\x05<ESC>   Abort.", A(Color3));
  SHOWSTRH(0, 23, 65, A(Color1), "\x01\x18 \x06<PgUp> \x06<HOME>", A(Color3));
  SHOWSTRH(0, 24, 65, A(Color1), "\x01\x19 \x06<PgDn> \x05<END> ", A(Color3));
  SHOWBOX(0, 6, 65, 22, 79, A(Color1), 2, 2);
  SHOWLINH(0, 8, 65, 79, A(Color1), 2, 2, 2);
}

void Panel::DrawPage() {
  for (int r = 0; r < kRows; ++r) {
    const int f = top_ + r;
    if (f < NumFields)
      ShowFieldName(kTopRow + r, f, f == cur_ ? Color12 : Color1, offset_);
    else
      SHOWSTRI(0, static_cast<int16_t>(kTopRow + r), 66, A(Color1), Blank, 12);
  }
}

// The scroll bar of a list longer than the panel: arrows while fields lie beyond
// the page, and a thumb for the highlighted field.
void Panel::DrawBar() {
  if (NumFields <= kRows) return;
  SHOWSTR(0, static_cast<int16_t>(thumb_), 79, A(Color1), "\xba");
  thumb_ = kTopRow + 1 + cur_ * 11 / (NumFields - 1);
  if (top_ + kRows < NumFields)
    SHOWSTR(0, kBottomRow, 79, A(Color2), "\x1f");
  else
    SHOWSTR(0, kBottomRow, 79, A(Color1), "\xba");
  if (cur_ == NumFields - 1) thumb_ = kBottomRow;
  if (top_ > 0)
    SHOWSTR(0, kTopRow, 79, A(Color2), "\x1e");
  else
    SHOWSTR(0, kTopRow, 79, A(Color1), "\xba");
  if (cur_ == 0) thumb_ = kTopRow;
  SHOWSTR(0, static_cast<int16_t>(thumb_), 79, A(Color1), "\xdb");
}

void Panel::ShowTyped() {
  SHOWSTRI(0, 7, 67, A(Color1), Blank, 12);
  if (ntyped_) SHOWSTR(0, 7, 67, A(Color12), typed_);
}

void Panel::Up() {
  if (cur_ > top_) {
    --cur_;
  } else if (top_ > 0) {
    --top_;
    --cur_;
  }
}

void Panel::Down() {
  if (cur_ >= NumFields - 1) return;
  if (cur_ < top_ + kRows - 1) {
    ++cur_;
  } else {
    ++top_;
    ++cur_;
  }
}

// The first field whose name begins with the typed text, shown on a page that
// starts at it unless the list's end comes sooner.
void Panel::Search() {
  const size_t n = static_cast<size_t>(ntyped_);
  for (int f = 0; f < NumFields; ++f) {
    bool same = true;
    for (size_t i = 0; i < n && same; ++i)
      same = std::toupper(static_cast<unsigned char>(Fields[f].Name[i])) == typed_[i];
    if (!same) continue;
    if (NumFields <= kRows)
      top_ = 0;
    else if (NumFields - f < kRows)
      top_ = NumFields - kRows;
    else
      top_ = f;
    cur_ = f;
    return;
  }
}

void Panel::Step(int key) {
  bool moved = true;
  switch (key) {
    case kHome:
      top_ = cur_ = 0;
      break;
    case kEnd:
      top_ = NumFields > kRows ? NumFields - kRows : 0;
      cur_ = NumFields - 1;
      break;
    case kUp:
      Up();
      break;
    case kDown:
      Down();
      break;
    case kPgUp:
    case kCtrlUp:
      if (cur_ > top_)
        cur_ = top_;
      else
        for (int i = 0; i < kRows; ++i) Up();
      break;
    case kPgDn:
    case kCtrlDown:
      if (cur_ < top_ + kRows - 1)
        cur_ = top_ + kRows - 1 < NumFields ? top_ + kRows - 1 : NumFields - 1;
      else
        for (int i = 0; i < kRows; ++i) Down();
      break;
    case kIns:
    case kDel:
      Fields[cur_].Selected[offset_] = key == kIns ? kTagMark : ' ';
      ShowFieldName(kTopRow + cur_ - top_, cur_, Color12, offset_);
      Down();
      break;
    case kCtrlIns:
    case kCtrlDel:
      for (int f = 0; f < NumFields; ++f) Fields[f].Selected[offset_] = key == kCtrlIns ? kTagMark : ' ';
      moved = false;
      break;
    case kBack:
      if (ntyped_ == 0) return;
      typed_[--ntyped_] = 0;
      Search();
      moved = false;
      break;
    default:
      if (key < 0x20 || key > 0x7E || ntyped_ >= 12) return;
      typed_[ntyped_++] = static_cast<char>(std::toupper(key));
      typed_[ntyped_] = 0;
      Search();
      moved = false;
      break;
  }
  if (moved) {
    ntyped_ = 0;
    typed_[0] = 0;
  }
  ShowTyped();
  DrawPage();
  if (moved) DrawBar();
}

// The key a left-button press stands for where the pointer is (0: none); `flip`
// is set for a press on the tag column of a shown field.
int Panel::MouseKey(bool& flip) {
  flip = false;
  if (c_elem < 65) return 0;
  for (const Zone& z : kZones)
    if (z.row == c_line && c_elem >= z.first && c_elem <= z.last) return z.key;
  if (c_line < kTopRow || c_line > kBottomRow) return 0;
  if (c_elem == 79 && NumFields > kRows) {
    if (c_line == kTopRow) return kUp;
    if (c_line == kBottomRow) return kDown;
    if (c_line < thumb_) return kPgUp;
    if (c_line > thumb_) return kPgDn;
    return 0;
  }
  const int f = top_ + c_line - kTopRow;
  if (f >= NumFields || c_elem < 66 || c_elem > 78) return 0;
  // A press on a shown field highlights it; on its tag column it also flips the tag.
  cur_ = f;
  flip = c_elem == 66;
  return -1;
}

int Panel::NextInput() {
  int extended = 0, c = 0;
  if (ReadWaitingKey(extended, c)) return extended ? 1000 + c : c;
  if (!Mouse) return 0;
  int16_t ax = 3, bx = 0, cx = 0, dx = 0;
  M_STATUS(&ax, &bx, &cx, &dx);
  const int buttons = bx & 3;
  if (buttons & 2) {
    WaitRightRelease();
    return kEsc;
  }
  if (buttons != 1) {
    // A new press starts at the full pause, on whatever cell it lands.
    delay_ = MouseDelay;
    last_line_ = last_elem_ = -1;
    return 0;
  }
  c_line = dx / 8;
  c_elem = cx / 8;
  if (c_line == last_line_ && c_elem == last_elem_) {
    if (delay_ > 20) delay_ -= MouseDelayDec;
  } else {
    delay_ = MouseDelay;
    last_line_ = c_line;
    last_elem_ = c_elem;
  }
  plat::sound_clock().wait_ms(static_cast<unsigned>(delay_ > 0 ? delay_ : 0));
  bool flip = false;
  const int key = MouseKey(flip);
  if (key != -1) return key;
  if (flip) {
    char& mark = Fields[cur_].Selected[offset_];
    mark = mark == kTagMark ? ' ' : kTagMark;
  }
  ntyped_ = 0;
  typed_[0] = 0;
  ShowTyped();
  DrawPage();
  DrawBar();
  return 0;
}

bool Panel::Run() {
  DrawFrame();
  if (Mouse) {
    M_RESET();
    M_SETLIM(65, 79, 0, 24);
    M_CURSET(static_cast<int16_t>(c_elem), static_cast<int16_t>(c_line));
    M_CURSHO(1);
    int16_t l, r, h, v;
    M_RETURN(&l, &r, &h, &v);
  }
  CUR_TYPE(0, 2);
  delay_ = MouseDelay;
  Step(kHome);
  for (;;) {
    const int key = NumFields > 0 ? NextInput() : kEsc;
    if (key == kEnter) return true;
    if (key == kEsc) return false;
    if (key) Step(key);
  }
}

}  // namespace

void ShowFieldName(int row, int field_num, int color, int offset) {
  const char mark[2] = {Fields[field_num].Selected[offset], 0};
  SHOWSTR(0, static_cast<int16_t>(row), 66, A(Color2), mark);
  SHOWSTRI(0, static_cast<int16_t>(row), 67, A(color), Fields[field_num].Name, 11);
}

int SelectFields(int sel_type, int offset) {
  if (offset == 1 && (sel_type == 0 || firsttime)) {
    for (int f = 0; f < NumFields; ++f) Fields[f].Selected[1] = ' ';
    firsttime = 0;
  }
  // The saved area is freed also when a test seam ends the panel early.
  struct Saved {
    char* cells;
    ~Saved() { std::free(cells); }
  } saved{W_SAVE(0, 0, 65, 24, 79)};
  bool enter = false;
  if (sel_type != 2) {
    Panel panel(offset);
    enter = panel.Run();
  }
  if (Mouse) M_CURSHO(0);
  int count = 0;
  for (int f = 0; f < NumFields; ++f)
    if (Fields[f].Selected[offset] == kTagMark) ++count;
  if (enter && count == 0) {
    const int warn = Color13 | 0x80;
    SHOWBOX(0, 11, 66, 15, 78, A(warn), 2, 2);
    SHOWSTR(0, 12, 67, A(warn), " NO FIELDS");
    SHOWSTR(0, 13, 67, A(warn), " CURRENTLY");
    SHOWSTR(0, 14, 67, A(warn), " SELECTED.");
    BEEP();
    plat::sound_clock().wait_ms(2000);
  }
  W_RESTOR(0, 0, 65, 24, 79, saved.cells, 1);
  saved.cells = nullptr;
  CUR_TYPE(0, 0);
  return count;
}
