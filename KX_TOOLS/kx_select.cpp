// F_SELECT, the toolkit's file selector: the name table of one directory (two
// passes, one allocation), its panels of 5 columns by 20 rows, speed search,
// directory and drive changes and the mask, size, information and help keys.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KX_TOOLS/kx_tools.h"
#include "platform/dosfs.h"
#include "platform/exec.h"

namespace {

// A table entry: " <NAME>" for a directory, "NAME    .EXT" for a file, "[ X: ] " for
// a drive, zero-terminated. DOS kept 15 bytes, which cut directory names with an
// extension short; 16 bytes hold " <" + an 8.3 name + ">" whole.
constexpr int kEntry = 16;
constexpr int kPerPanel = 100;
constexpr int kSpeedMax = 12;     // typed characters of the speed text
constexpr int kSpeedRoom = 20;    // "<" + a directory name + ">" fits too
constexpr int16_t kNormal = 0x07;
constexpr int16_t kHilite = 0x70;
constexpr int16_t kSpeedAttr = 0x47;
constexpr int16_t kLegendAttr = 0x0E;

char* Names = nullptr;
int16_t TotNames = 0, TotDirs = 0, TotFiles = 0, TotDrives = 0;
int16_t NumPanels = 0, CurPanel = 1;
char DrvLtrs[27] = "";
char CurDrvLtr = 'C';
char DirMask[13] = "*.*";
const char D_MaskTag[] = " DIR MASK: ";
const char F_MaskTag[] = "FILE MASK: ";
int16_t Attr = 0x17;
int16_t Page = 0;

char* Entry(int k) { return Names + static_cast<long>(k) * kEntry; }

void ReleaseNames() {
  std::free(Names);
  Names = nullptr;
}

// The current directory as DOS getcwd gives it: "C:\" or "C:\DATA\SUB".
std::string CurDir() {
  return std::string(1, static_cast<char>('A' + plat::get_drive())) + ":\\" + plat::get_cwd();
}

std::string WithBackslash(const std::string& dir) {
  return (!dir.empty() && dir.back() == '\\') ? dir : dir + "\\";
}

// Makes a drive current the DOS way, with the command "X:" through the command
// interpreter. DOS keeps one current drive for every program, so the change the
// interpreter makes is this program's too; the stand-in keeps the current drive
// per process, so the same change is made here as well.
void DriveCommand(const std::string& drive) {
  if (drive.size() < 2 || drive[1] != ':' || !std::isalpha(static_cast<unsigned char>(drive[0])))
    return;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
  // What the interpreter says goes to a scratch file, not over the dialog's page.
  plat::ExecOptions quiet;
  quiet.out = std::tmpfile();
  plat::run_command(std::string(1, letter) + ":", quiet);
  if (quiet.out) std::fclose(quiet.out);
  plat::set_drive(letter - 'A');
}

// Compares the first n characters without regard to case, as strnicmp.
int CompareNoCase(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    int ca = std::toupper(static_cast<unsigned char>(a[i]));
    int cb = std::toupper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
  return 0;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// DOS sees only 8.3 names; a host name that does not fit one is not listed.
bool SplitDosName(const std::string& n, std::string& base, std::string& ext) {
  size_t dot = n.find('.');
  base = n.substr(0, dot);
  ext = dot == std::string::npos ? "" : n.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
    return false;
  return n.find(' ') == std::string::npos;
}

// One pass over the current directory; with a table (room entries) it also fills
// the entries. A name that appeared since the counting pass finds the table full
// and is left out instead of being written past its end.
void ScanDirectory(const char* dirmask, const char* filemask, int32_t minsize, bool fill,
                   int room = 0) {
  TotNames = TotDirs = TotFiles = 0;
  auto add = [&](const std::string& text) {
    if (fill) {
      if (TotNames >= room) return false;
      std::strncpy(Entry(TotNames), text.c_str(), kEntry - 1);
      Entry(TotNames)[kEntry - 1] = '\0';
    }
    ++TotNames;
    return true;
  };
  plat::FindData fd;
  for (bool more = plat::find_first("*.*", plat::ATTR_DIRECTORY, fd); more; more = plat::find_next(fd)) {
    if ((fd.attrib & plat::ATTR_DIRECTORY) && fd.name[0] == '.' && TotDirs < 2 &&
        add(" <" + fd.name + ">"))
      ++TotDirs;
  }
  for (bool more = plat::find_first(dirmask, plat::ATTR_DIRECTORY, fd); more; more = plat::find_next(fd)) {
    std::string base, ext;
    if (!(fd.attrib & plat::ATTR_DIRECTORY) || fd.name[0] == '.' || !SplitDosName(fd.name, base, ext))
      continue;
    if (add(" <" + Upper(fd.name) + ">")) ++TotDirs;
  }
  for (bool more = plat::find_first(filemask, 0, fd); more; more = plat::find_next(fd)) {
    std::string base, ext;
    if ((fd.attrib & plat::ATTR_DIRECTORY) || fd.size <= minsize || !SplitDosName(fd.name, base, ext))
      continue;
    base.resize(8, ' ');
    if (add(Upper(base + (ext.empty() ? "" : "." + ext)))) ++TotFiles;
  }
}

void ClearSpeedRow() {
  W_CLEAR(Page, 2, 13, 2, 25, 0x17);
  CUR_SET(Page, 2, 13);
}

void Highlight(int row, int col, bool on) { L_ATTRIB(Page, row, col, 12, on ? kHilite : kNormal); }

// The panel and cell of entry k.
void CellOf(int k, int16_t& panel, int& row, int& col) {
  panel = static_cast<int16_t>(k / kPerPanel + 1);
  int i = k % kPerPanel;
  row = 4 + i % 20;
  col = 2 + 16 * (i / 20);
}

// Text of the help screen, rows 12-15 and 17-20, 22-23 (column 3).
const char* const kHelpEdit[] = {
    "     Edit Options                            EDITING KEYS",
    "<Alt F> File      Mask      CURSOR:     <\x1b>,<^\x1b>,<HOME>,<\x1a>,<^\x1a>,<END>;",
    "<Alt D> Directory Mask      INSERTING:  <INS> to toggle insert/overstrike;",
    "<Alt S> File Size Min       DELETING:   <BackSpace>,<DEL>,<^HOME>,<^END>;"};
const char* const kHelpHighlight[] = {
    "HIGHLIGHT  <\x1b> -- Move left       <^\x1b> -- Move far left",
    "CONTROL    <\x1a> -- Move right      <^\x1a> -- Move far right",
    "           <\x18> -- Move up         <^\x18> -- Move to top",
    "           <\x19> -- Move down       <^\x19> -- Move to bottom"};
const char* const kHelpPanel[] = {
    "PANEL      <PgUp> -- Go to previous panel    <HOME> -- Go to first panel",
    "CONTROL    <PgDn> -- Go to next panel        <END>  -- Go to last panel"};

enum : int {
  kScanAltS = 31, kScanAltD = 32, kScanAltF = 33, kScanAltB = 48, kScanF1 = 59, kScanHome = 71,
  kScanUp = 72, kScanPgUp = 73, kScanLeft = 75, kScanRight = 77, kScanEnd = 79, kScanDown = 80,
  kScanPgDn = 81, kScanShiftF1 = 84, kScanCtrlF1 = 94, kScanAltF1 = 104, kScanCtrlLeft = 115,
  kScanCtrlRight = 116, kScanCtrlUp = 141, kScanCtrlDown = 145
};

// One call of the dialog: its locals and steps.
class Selector {
 public:
  Selector(char* path, char* mask, const char* caption, int32_t minsize, int16_t browse)
      : path_(path), mask_(mask), minsize_(minsize), browse_(browse) {
    title_ = std::string("KX FILE SELECT 6.7 >> ") + caption;
  }

  int16_t Run();

 private:
  bool Draw();
  void MoveTo(int row, int col, bool by_key);
  void ShowAt(int k);
  void SpeedSearch();
  void TypeKey(int key, bool automatic);
  bool Select(int16_t& result);
  void Info();
  void EditOption(int scan);
  void PutBack();
  void Finish();

  char* path_;
  char* mask_;
  int32_t minsize_;
  int16_t browse_;
  std::string title_;
  std::string call_dir_, call_drive_, start_drive_;
  int row_ = 4, col_ = 2;
  char speed_[kSpeedRoom + 1] = "";
  int speedlen_ = 0;
  int queued_ = 0;           // a key waiting to be handled as typed, 0 none
  bool rebuild_ = true;
};

// Drawing of the whole dialog; false when the table cannot be built.
bool Selector::Draw() {
  W_CLEAR(Page, 0, 0, 2, 79, 0x17);
  SHOWSTR(Page, 0, 0, Attr, title_.c_str());
  SHOWBOX(Page, 3, 0, 24, 79, kNormal, 1, 1);
  std::string search = WithBackslash(CurDir());
  std::string dir, name;
  plat::split_path(mask_, dir, name);
  search += name;
  SHOWSTR(Page, 1, 0, 0x17, "SEARCH PATH: ");
  SHOWSTR(Page, 1, 13, 0x17, search.c_str());
  SHOWSTR(Page, 2, 0, 0x17, "SEARCH NAME: ");
  CUR_TYPE(Page, 2);
  if (!queued_) {
    SHOWSTR(Page, 2, 13, kSpeedAttr, speed_);
    CUR_SET(Page, 2, static_cast<int16_t>(13 + speedlen_));
  }
  SHOWSTR(Page, 2, 29, 0x17, D_MaskTag);
  SHOWSTR(Page, 2, 40, 0x17, DirMask);
  if (rebuild_) {
    if (!FS_FindNames(DirMask, mask_, minsize_)) return false;
    rebuild_ = false;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "Dirs:  %4d", TotDirs);
  SHOWSTR(Page, 0, 69, 0x17, buf);
  std::snprintf(buf, sizeof buf, "Files: %4d", TotFiles);
  SHOWSTR(Page, 1, 69, 0x17, buf);
  std::snprintf(buf, sizeof buf, "Size Min:  %ld", static_cast<long>(minsize_));
  SHOWSTR(Page, 2, static_cast<int16_t>(80 - static_cast<int>(std::strlen(buf))), 0x17, buf);
  FS_ShowPanel(CurPanel);
  SHOWSTR(Page, 24, 63, kNormal, "\x11 <F1> = Help \x10");
  if (NumPanels > 1) {
    std::snprintf(buf, sizeof buf, "\x11 Panel %2d of %2d \x10", CurPanel, NumPanels);
    SHOWSTR(Page, 3, 60, kNormal, buf);
    if (CurPanel > 1) SHOWSTR(Page, 3, 33, kLegendAttr, " <PgUp>,<HOME> ");
    if (CurPanel < NumPanels) SHOWSTR(Page, 24, 33, kLegendAttr, " <PgDn>,<END> ");
  }
  path_[0] = '\0';
  Highlight(row_, col_, true);
  return true;
}

// The highlight moves by a key or the mouse: the speed text goes, and a move off
// the top or bottom row goes on to the neighbouring column or panel.
void Selector::MoveTo(int row, int col, bool by_key) {
  speed_[0] = '\0';
  speedlen_ = 0;
  ClearSpeedRow();
  Highlight(row_, col_, false);
  if (row < 4) {
    row = 4;
    if (col_ == 2 && CurPanel > 1) {
      --CurPanel;
      row_ = 23;
      col_ = 66;
      Draw();
      return;
    }
    if (by_key && col_ != 2) {
      row = 23;
      col = col_ - 16;
    }
  } else if (row > 23) {
    row = 23;
    if (col_ == 66 && CurPanel < NumPanels) {
      ++CurPanel;
      row_ = 4;
      col_ = 2;
      Draw();
      return;
    }
    if (by_key && col_ != 66) {
      row = 4;
      col = col_ + 16;
    }
  }
  if (col < 2) col = 2;
  if (col > 66) col = 66;
  row_ = row;
  col_ = col;
  Highlight(row_, col_, true);
}

// Puts the highlight on entry k, on its own panel.
void Selector::ShowAt(int k) {
  int16_t panel;
  CellOf(k, panel, row_, col_);
  CurPanel = panel;
  Draw();
}

void Selector::SpeedSearch() {
  if (TotNames <= 0) return;
  int from = speed_[0] == '<' ? 1 : 0;
  // Mended fault: the speed text is upper case, and the drive entries' '[' sorts
  // above every capital letter, so a text beyond every file stopped on the first
  // drive entry. Only a text that begins with '[' looks at the drive entries;
  // any other passes over them, on to the last entry.
  const bool drives = speed_[0] == '[';
  int k = 0;
  while (k < TotNames - 1 && ((!drives && Entry(k)[0] == '[') ||
                              CompareNoCase(Entry(k) + from, speed_, speedlen_) < 0))
    ++k;
  if (k != 0) ShowAt(k);
}

void Selector::TypeKey(int key, bool automatic) {
  if (key == 8) {
    if (speedlen_ > 0) {
      --speedlen_;
      speed_[speedlen_] = '\0';
      SHOWCHAR(Page, 2, static_cast<int16_t>(13 + speedlen_), 0x17, ' ');
    }
  } else if (std::isprint(key) && (speedlen_ < kSpeedMax || (automatic && speedlen_ < kSpeedRoom))) {
    speed_[speedlen_++] = static_cast<char>(std::toupper(key));
    speed_[speedlen_] = '\0';
    SHOWSTR(Page, 2, 13, kSpeedAttr, speed_);
    CUR_SET(Page, 2, static_cast<int16_t>(13 + speedlen_));
  }
  SpeedSearch();
}

// Enter on the highlighted cell. True when the dialog ends (result set).
bool Selector::Select(int16_t& result) {
  char name[kEntry];
  int16_t kind = FS_GetName(name, static_cast<int16_t>(row_), static_cast<int16_t>(col_));
  if (kind == 0) return false;
  std::string cwd = CurDir();
  if (kind == 3) {
    std::string full = WithBackslash(cwd) + name;
    std::snprintf(path_, 80, "%s", full.c_str());
    if (plat::file_exists(full) && !plat::dir_exists(full)) {
      result = 1;
      return true;
    }
  } else if (kind == 2 && std::strcmp(name, "..") == 0) {
    size_t cut = cwd.find_last_of("\\:");
    std::snprintf(speed_, sizeof speed_, "<%s", cwd.substr(cut + 1).c_str());
    speedlen_ = static_cast<int>(std::strlen(speed_));
    queued_ = '>';
    plat::change_dir("..");
  } else if (kind == 2 && std::strcmp(name, ".") == 0) {
    plat::change_dir("\\");
  } else if (kind == 2) {
    std::strcpy(speed_, "<..");
    speedlen_ = 3;
    queued_ = '>';
    if (!plat::change_dir(WithBackslash(cwd) + name)) {
      speed_[0] = '\0';
      speedlen_ = 0;
      queued_ = 0;
    }
  } else {
    DriveCommand(name);
    CurDrvLtr = static_cast<char>('A' + plat::get_drive());
    start_drive_ = std::string(1, CurDrvLtr) + ":";
  }
  row_ = 4;
  col_ = 2;
  rebuild_ = true;
  return false;
}

void Selector::Info() {
  char name[kEntry];
  int16_t kind = FS_GetName(name, static_cast<int16_t>(row_), static_cast<int16_t>(col_));
  if (kind != 2 && kind != 3) return;
  CUR_TYPE(Page, 0);
  std::string cwd = CurDir();
  std::string p;
  if (std::strcmp(name, "..") == 0) p = cwd.substr(0, cwd.find_last_of("\\:") + 1);
  else if (std::strcmp(name, ".") == 0) p = start_drive_ + "\\";
  else p = WithBackslash(cwd) + name;
  int16_t attrib = 0;
  uint16_t time = 0, date = 0;
  int32_t size = 0;
  int16_t found = F_GETDAT(p.c_str(), &attrib, &time, &date, &size);
  if (found) F_SHODAT(Page, 5, 10, 0x17, found, name, attrib, time, date, size);
  CUR_TYPE(Page, 2);
  CUR_SET(Page, 2, static_cast<int16_t>(13 + speedlen_));
}

void Selector::EditOption(int scan) {
  W_CLEAR(Page, 2, 0, 2, 79, 0x17);
  if (scan == kScanAltS) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(minsize_));
    if (GET_LSTR(Page, 2, 0, 0x17, "File size minimum:", text, 1, 1000000000, 10) == 1)
      minsize_ = static_cast<int32_t>(std::atol(text));
  } else {
    char* field = scan == kScanAltD ? DirMask : mask_;
    SHOWSTR(Page, 2, 0, 0x17, scan == kScanAltD ? D_MaskTag : F_MaskTag);
    STR_EDIT(Page, 2, 11, 0x17, field, 0, 12);
  }
  rebuild_ = true;
  W_CLEAR(Page, 2, 0, 2, 68, 0x17);
  row_ = 4;
  col_ = 2;
}

// Releases the table and puts back the drive and directory of the call.
void Selector::PutBack() {
  ReleaseNames();
  plat::change_dir("\\");
  DriveCommand(call_drive_);
  plat::change_dir(call_dir_);
}

// The normal end: also leaves the page blank.
void Selector::Finish() {
  PutBack();
  W_CLEAR(Page, 0, 0, 24, 79, 0x17);
  CUR_SET(Page, 2, 1);
  CUR_TYPE(Page, 2);
}

int16_t Selector::Run() {
  call_dir_ = CurDir();
  call_drive_ = call_dir_.substr(0, 2);
  std::string dir, name;
  plat::split_path(path_, dir, name);
  std::string start = call_dir_;
  if (!dir.empty()) {
    start = dir;
    if (start.size() > 1 && start.back() == '\\' && !(start.size() == 3 && start[1] == ':'))
      start.pop_back();
  }
  plat::change_dir("\\");
  if (start.size() >= 2 && start[1] == ':') DriveCommand(start.substr(0, 2));
  plat::change_dir(start);
  start_drive_ = CurDir().substr(0, 2);
  CurPanel = 1;
  rebuild_ = true;

  int16_t result = 0;
  // A table that cannot be built ends the dialog with its message left on screen.
  if (!Draw()) {
    PutBack();
    return 0;
  }
  for (;;) {
    int16_t key = 0, kind = 0, h = 0, v = 0;
    bool automatic = queued_ != 0;
    if (automatic) {
      key = static_cast<int16_t>(queued_);
      queued_ = 0;
    } else {
      GETINPUT(&key, &kind, &h, &v, 10);
    }
    if (kind == 2) {
      kind = 0;
      key = key == 0 ? 13 : 27;
    }
    if (kind == 0 && key == 0) {
      if (v != 0) MoveTo(row_ + v, col_, false);
      else if (h != 0) MoveTo(row_, col_ + 16 * h, false);
      continue;
    }
    bool redraw = false;
    if (kind == 0) {
      if (key == 13) {
        if (Select(result)) break;
        redraw = rebuild_;
      } else if (key == 27) {
        result = 0;
        path_[0] = '\0';
        break;
      } else if (key == '?') {
        Info();
      } else {
        TypeKey(key, automatic);
        if (automatic) {
          speed_[0] = '\0';
          speedlen_ = 0;
          ClearSpeedRow();
        }
      }
    } else {
      switch (key) {
        case kScanUp: MoveTo(row_ - 1, col_, true); break;
        case kScanDown: MoveTo(row_ + 1, col_, true); break;
        case kScanLeft: MoveTo(row_, col_ - 16, true); break;
        case kScanRight: MoveTo(row_, col_ + 16, true); break;
        case kScanCtrlLeft: MoveTo(row_, 2, true); break;
        case kScanCtrlRight: MoveTo(row_, 66, true); break;
        case kScanCtrlUp: MoveTo(4, col_, true); break;
        case kScanCtrlDown: MoveTo(23, col_, true); break;
        case kScanHome:
        case kScanEnd:
          // An empty listing has no panel at all; End stays on the first, or the
          // panel shown would be panel 0, before the table.
          CurPanel = key == kScanHome || NumPanels < 1 ? 1 : NumPanels;
          row_ = 4;
          col_ = 2;
          redraw = true;
          break;
        case kScanPgUp:
        case kScanPgDn:
          if (key == kScanPgUp ? CurPanel > 1 : CurPanel < NumPanels) {
            CurPanel = static_cast<int16_t>(CurPanel + (key == kScanPgUp ? -1 : 1));
            row_ = 4;
            col_ = 2;
            redraw = true;
          }
          break;
        case kScanAltS:
        case kScanAltD:
        case kScanAltF:
          EditOption(key);
          redraw = true;
          break;
        case kScanAltB:
          if (browse_) {
            char name_b[kEntry];
            if (FS_GetName(name_b, static_cast<int16_t>(row_), static_cast<int16_t>(col_)) == 3) {
              F_VIEW(1, name_b, 1);
              redraw = true;
            }
          }
          break;
        case kScanF1:
        case kScanShiftF1:
        case kScanCtrlF1:
        case kScanAltF1:
          FS_ShowHelp(browse_);
          redraw = true;
          break;
        default:
          break;
      }
    }
    if (redraw && !Draw()) {
      PutBack();
      return 0;
    }
  }
  Finish();
  return result;
}

}  // namespace

int16_t FS_FindNames(const char* dirmask, const char* filemask, int32_t minsize) {
  ReleaseNames();
  ScanDirectory(dirmask, filemask, minsize, false);
  const int names = TotNames;
  int count = names + (TotDrives > 0 ? TotDrives - 1 : 0);
  Names = static_cast<char*>(std::calloc(count > 0 ? count : 1, kEntry));
  if (!Names) {
    W_CLEAR(Page, 0, 0, 4, 79, 0x17);
    SHOWSTR(Page, 0, 10, Attr, "Not enough memory to run F_SELECT.");
    return 0;
  }
  ScanDirectory(dirmask, filemask, minsize, true, names);
  for (const char* d = DrvLtrs; *d && TotNames < count; ++d) {
    if (*d == CurDrvLtr) continue;
    std::snprintf(Entry(TotNames), kEntry, "[ %c: ] ", *d);
    ++TotNames;
  }
  NumPanels = static_cast<int16_t>((TotNames + kPerPanel - 1) / kPerPanel);
  std::qsort(Names, TotNames, kEntry, FS_Compare);
  if (CurPanel > NumPanels) CurPanel = 1;
  return 1;
}

int FS_Compare(const void* a, const void* b) {
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

void FS_ShowPanel(int16_t panel) {
  W_CLEAR(Page, 4, 2, 23, 78, kNormal);
  if (panel < 1) return;
  int first = (panel - 1) * kPerPanel;
  for (int i = 0; i < kPerPanel && first + i < TotNames; ++i) {
    const char* e = Entry(first + i);
    if (e[0] == ' ') ++e;  // a directory without its sorting blank
    SHOWSTR(Page, static_cast<int16_t>(4 + i % 20), static_cast<int16_t>(2 + 16 * (i / 20)), kNormal, e);
  }
}

int16_t FS_GetName(char* name, int16_t row, int16_t col) {
  long k = (CurPanel - 1) * static_cast<long>(kPerPanel) + ((col - 2) / 16) * 20 + (row - 4);
  name[0] = '\0';
  if (k < 0 || k >= TotNames) {
    BOOP(50, 500);
    return 0;
  }
  const char* e = Entry(static_cast<int>(k));
  if (e[0] == '[') {
    name[0] = e[2];
    name[1] = ':';
    name[2] = '\0';
    return 1;
  }
  bool dir = false;
  int n = 0;
  for (int i = 0; i < kEntry - 1 && e[i]; ++i) {
    if (e[i] == '<' || e[i] == '>') dir = true;
    else if (e[i] != ' ') name[n++] = e[i];
  }
  name[n] = '\0';
  if (n == 0) return 0;
  return dir ? 2 : 3;
}

void FS_ShowHelp(int16_t browse) {
  W_CLEAR(Page, 4, 2, 23, 78, kNormal);
  SHOWBOX(Page, 3, 0, 24, 79, kNormal, 1, 1);
  SHOWSTR(Page, 4, 3, kNormal, "Use arrow keys or mouse to move the highlight to a file or directory name");
  SHOWSTR(Page, 5, 3, kNormal, "  or");
  SHOWSTR(Page, 6, 3, kNormal, "SPEED SEARCH for a file by typing in the first letters of the file name.");
  SHOWSTR(Page, 7, 3, kNormal, "<ENTER>  or <MouseL> to select highlighted file. ");
  SHOWSTR(Page, 8, 3, kNormal, "<ESCape> or <MouseR> to exit.");
  SHOWSTR(Page, 9, 3, kNormal, "<?> -- Show file or directory Info");
  if (browse) SHOWSTR(Page, 10, 3, kNormal, "<Alt B> -- Browse an ASCII file");
  SHOWLINH(Page, 11, 0, 79, kNormal, 1, 1, 1);
  for (int i = 0; i < 4; ++i) SHOWSTR(Page, static_cast<int16_t>(12 + i), 3, kNormal, kHelpEdit[i]);
  SHOWLINH(Page, 16, 0, 79, kNormal, 1, 1, 1);
  SHOWLINV(Page, 28, 11, 16, kNormal, 1, 1, 1);
  for (int i = 0; i < 4; ++i) SHOWSTR(Page, static_cast<int16_t>(17 + i), 3, kNormal, kHelpHighlight[i]);
  SHOWLINH(Page, 21, 0, 79, kNormal, 1, 1, 1);
  for (int i = 0; i < 2; ++i) SHOWSTR(Page, static_cast<int16_t>(22 + i), 3, kNormal, kHelpPanel[i]);
  STRK_ANY(Page, 2, 13, kSpeedAttr);
}

int16_t F_SELECT(int16_t page, char* path, char* mask, const char* caption, int32_t minsize,
                 int16_t browse) {
  if (page < 0 || page > 3) return 0;
  Attr = 0x17;
  Page = page;
  SETVPAGE(page);
  if (M_EXIST() == 1) {
    int16_t l, r, h, v;
    M_RETURN(&l, &r, &h, &v);
  }
  CurDrvLtr = static_cast<char>('A' + plat::get_drive());
  TotDrives = 0;
  for (int d = 0; d < 26; ++d)
    if (plat::drive_exists(d)) DrvLtrs[TotDrives++] = static_cast<char>('A' + d);
  DrvLtrs[TotDrives] = '\0';
  std::strcpy(DirMask, "*.*");
  if (plat::file_exists(path) && !plat::dir_exists(path)) return 1;
  Selector dialog(path, mask, caption, minsize, browse);
  return dialog.Run();
}
