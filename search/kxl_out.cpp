// KXL_OUT dialog: the output state shared with the writers, the cascade of output
// menus down the right edge (records, format, fields, options, destination) and
// the output file name prompt.
#include <cstring>
#include <string>

#include "build/common/dbase.h"
#include "platform/dosfs.h"
#include "platform/printer.h"
#include "search/kxl_out.h"
#include "search/kxlocate.h"

// Runs the output dialog: Output steps through a table of menus, where a choice sets one of the
// shared output variables, opens the next menu or starts a write, until the index becomes -1. The
// variables must be set before WriteData runs, which happens only through WriteAndClose.
// GetSaveName or ToPrinter opens FP_Out and WriteAndClose closes it, so each write has its own
// stream. After a write the same menu comes up again, and the choices, field count and file name
// last from one call of the dialog to the next.
int OutRecs = 0;
// For tagged output this is the full hit count, not the number of tags; for a single record it is
// 1.
long NumberOut = 0;
int KeepNulls = 0;
int MakeHdr = 0;
FILE* FP_Out = nullptr;
char FileName[80];
int ColorCode = 3;

namespace {

// One menu of the cascade; the table is copied at each call, so a changed
// prevmenu lasts one call.
struct data {
  int num_opts;
  // Index in kOutOpts of the menu's first option; the num_opts entries from there belong to it.
  int opt_offset;
  // Menu that Escape returns to; -1 closes the dialog.
  int prevmenu;
  int row;
  char title[15];
};

enum Menu { kRecords, kFormat, kDataFields, kSelection, kNullFields, kFieldName, kDestination,
            kGrfxColor, kNumMenus };

// Rows follow the Menu enum, and each offset is the previous offset plus the previous count:
// FORMAT starts at 2 with 5 options, so DATA FIELDS starts at 7. Adding an option shifts the
// offsets after it.
constexpr data kOutMenus[kNumMenus] = {
    {2, 0, -1, 0, "RECORDS"},      {5, 2, 0, 3, "FORMAT"},       {2, 7, 0, 8, "DATA FIELDS"},
    {3, 9, 0, 11, "SELECTION"},    {2, 12, 0, 14, "NULL FIELDS"}, {2, 14, 0, 14, "FIELD NAME"},
    {2, 16, 0, 17, "DESTINATION"}, {16, 18, 1, 3, "GRFX COLOR"},
};

const char* const kOutOpts[] = {
    "\x01" "All        ", "\x01" "Tagged",
    "\x01" "ASCII      ", "\x01" "Fixed", "de\x01" "Limited", "\x01" "DBase", "\x01" "Graphics",
    "\x01" "All", "\x01" "Selected   ",
    "\x01" "New", "\x01" "Edit", "\x01" "Previous   ",
    "\x01" "Exclude    ", "\x01" "Retain",
    "\x01" "No Header  ", "\x01" "Header",
    "\x01" "File", "\x01" "Printer    ",
    "\x01" "0 Black    ", "\x01" "1 Dk grey", "\x01" "2 Lt grey", "\x01" "3 White", "\x01" "4 Buff",
    "\x01" "5 Lt Buff", "\x01" "6 Brown", "\x01" "7 Red", "\x01" "8 Orange", "\x01" "9 Yellow",
    "\x01" "A Green", "\x01" "B Med Green", "\x01" "C Dk Green", "\x01" "D Blue", "\x01" "E Dk Blue",
    "\x01" "F Magenta",
};
const char kExitOpt[] = "e\x01Xit ";

// Indexed by output format, in the order of the FORMAT menu: option 4, DBase, is format 3 and gets
// .DBF.
const char* const kExtensions[kOutFormats] = {".ASC", ".FIX", ".LIM", ".DBF", ".GRF"};

constexpr int kLeftCol = 65;
constexpr int kKeyF1 = 59, kKeyShiftF1 = 84, kKeyAltS = 31;

// The option last taken in each menu, counted from 1, where the bar stands when that menu opens
// again.
int choice[kNumMenus] = {1, 1, 1, 1, 1, 1, 1, 1};
// Fields chosen so far. Once it is not 0, "Selected" offers New, Edit or Previous instead of going
// straight to the field list.
int num_selected = 0;
int last_format = -1;
int firsttime = 1;

// Tags are indexed by hit number from 1 to Hits, so entry 0 is not looked at. A missing table
// counts as no tags.
bool AnyTagged() {
  if (RecTag == nullptr) return false;
  for (long n = 1; n <= Hits; ++n)
    if (RecTag[n] == kOutTagged) return true;
  return false;
}

// A blinking three-line notice on the dialog's strip, a beep, two seconds, gone.
void StripMessage(int top, int col, const char* const lines[3]) {
  // Adding 128 sets the top bit of the text attribute, which makes the characters blink.
  const int16_t attr = static_cast<int16_t>(Color13 + 128);
  SHOWBOX(0, static_cast<int16_t>(top), kLeftCol, static_cast<int16_t>(top + 4), 79, attr, 2, 2);
  for (int i = 0; i < 3; ++i) SHOWSTR(0, static_cast<int16_t>(top + 1 + i), static_cast<int16_t>(col), attr, lines[i]);
  BEEP();
  BOOP(0, 2000);
  W_CLEAR(0, static_cast<int16_t>(top), kLeftCol, static_cast<int16_t>(top + 4), 79, static_cast<int16_t>(Color1));
}

void WriteAndClose(unsigned char* recaddress, int out_format) {
  WriteData(recaddress, out_format, NumberOut);
  if (FP_Out != nullptr) std::fclose(FP_Out);
  FP_Out = nullptr;
}

// The status is checked before the printer is opened, so a printer error gives a notice and no
// write. If the open fails, the dialog just returns to its menu.
void ToPrinter(unsigned char* recaddress, int out_format) {
  if (plat::printer_status(0) & plat::PRN_IO_ERROR) {
    static const char* const kLines[3] = {" CANNOT", " ACCESS", " PRINTER."};
    StripMessage(20, 67, kLines);
    return;
  }
  FP_Out = plat::prn_open();
  if (FP_Out != nullptr) WriteAndClose(recaddress, out_format);
}

// F1 and Alt-S from any menu of the dialog, with the pointer out of the way.
void MenuKey(int code) {
  void (*call)() = nullptr;
  if (code == kKeyF1 || code == kKeyShiftF1) call = [] { HelpScreens(7, -1); };
  if (code == kKeyAltS) call = [] { ExchangeMainWindow(); };
  // Codes without an action, negative ones included, leave before the pointer is touched, and the
  // menu is simply shown again.
  if (call == nullptr) return;
  if (Mouse) M_CURSHO(0);
  call();
  if (Mouse) {
    BOOP(0, 200);
    M_CURSHO(1);
  }
}

}  // namespace

// Asks for the file name and returns 1 with FP_Out open, or 0 when the prompt is left. A name that
// cannot be used brings the prompt back with the text as typed.
int GetSaveName(int out_format) {
  OutScreenCopy saved(W_SAVE(0, 21, 0, 24, 79));
  // A change of format builds a new default name, so that the extension fits; with the same format
  // the last name is offered again.
  if (out_format != last_format) firsttime = 1;
  int cursor;
  if (firsttime == 1) {
    firsttime = 0;
    std::string dir = std::string(1, static_cast<char>('A' + plat::get_drive())) + ":\\" + plat::get_cwd();
    // At most 52 characters, a backslash and "OUTPUT.ASC" make 63, well within the 80 bytes of
    // FileName.
    if (dir.size() > 52) dir.resize(52);
    if (out_format < 4 && OutPath[0] != '\0') dir = OutPath;
    if (out_format == 4 && GRFPath[0] != '\0') dir = GRFPath;
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    // Puts the cursor on the first letter of the name: after "C:\DATA\" that is position 8, the O
    // of OUTPUT.
    cursor = static_cast<int>(dir.size());
    std::snprintf(FileName, sizeof FileName, "%sOUTPUT%s", dir.c_str(),
                  kExtensions[out_format >= 0 && out_format < kOutFormats ? out_format : 0]);
  } else {
    cursor = static_cast<int>(std::strlen(FileName)) - 1;
    if (cursor < 0) cursor = 0;
  }
  // Appending is not offered for format 3, the dBASE table.
  const int16_t append = out_format != 3;
  for (;;) {
    int r = F_TSTNAM(0, 21, static_cast<int16_t>(Color12), FileName, "record data",
                     static_cast<int16_t>(cursor), append, 79);
    if (r <= 0) {
      W_RESTOR(0, 21, 0, 24, 79, saved.p, 0);
      return 0;
    }
    // A table named .DBT would be its own memo file: records over memo blocks.
    // Refused before the file is opened, so that an existing memo file survives.
    if (out_format == 3 && kit::HasMemoExtension(FileName)) {
      SHOWSTR(0, 21, 1, static_cast<int16_t>(Color1), " .DBT NAMES THE MEMO FILE, NOT THE TABLE: ");
      SHOWSTRI(0, 21, 43, static_cast<int16_t>(Color1), FileName, 16);
      STRK_ANY(0, 22, 4, static_cast<int16_t>(Color1));
      continue;
    }
    last_format = out_format;
    // Result 2 from the prompt appends to the file; other positive results start it afresh.
    FP_Out = plat::dos_fopen(FileName, r == 2 ? "ab" : "wb");
    if (FP_Out != nullptr) break;
    SHOWSTR(0, 21, 1, static_cast<int16_t>(Color1), " COULD NOT OPEN ");
    SHOWSTRI(0, 21, 17, static_cast<int16_t>(Color1), FileName, 16);
    STRK_ANY(0, 22, 4, static_cast<int16_t>(Color1));
  }
  W_RESTOR(0, 21, 0, 24, 79, saved.p, 0);
  return 1;
}

// With start_menu 1 a single record is written: the RECORDS menu is skipped and Escape from FORMAT
// closes the dialog. Other values begin at RECORDS.
int Output(int start_menu, unsigned char* recaddress) {
  data menus[kNumMenus];
  std::memcpy(menus, kOutMenus, sizeof menus);
  int menu = kRecords;
  if (start_menu == 1) {
    OutRecs = 0;
    NumberOut = 1;
    menu = kFormat;
    menus[kFormat].prevmenu = -1;
  }
  // Without latitude and longitude fields the Graphics option is hidden. It is the last of the
  // five, so the others keep their numbers, and result 5 then means Exit.
  if (LatField == -1 && LonField == -1) menus[kFormat].num_opts = 4;

  pmenu OUTpm;
  std::memset(&OUTpm, 0, sizeof OUTpm);
  OUTpm.mssg_t = -1;
  OUTpm.menu_l = kLeftCol;
  OUTpm.attr_menubox = static_cast<int16_t>(Color1);
  OUTpm.attr_menuopt = static_cast<int16_t>(Color1);
  OUTpm.attr_menultr = static_cast<int16_t>(Color2);
  OUTpm.attr_menubar = static_cast<int16_t>(Color12);
  OUTpm.attr_title = static_cast<int16_t>(Color2);
  mmenu OUTmm;
  std::memset(&OUTmm, 0, sizeof OUTmm);
  OUTmm.x_min = 0;
  OUTmm.x_max = 79;
  OUTmm.y_min = 0;
  OUTmm.y_max = 24;
  OUTmm.numkeys = 2;
  // These two areas lie on the rows where ShowScrollMenu prints its F1 and @S legends, so the two
  // must be moved together.
  OUTmm.keymap[0] = {0, 15, 21, 21, 1, kKeyF1};
  OUTmm.keymap[1] = {0, 15, 24, 24, 1, kKeyAltS};

  OutScreenCopy saved(W_SAVE(0, 0, kLeftCol, 24, 79));
  W_CLEAR(0, 3, kLeftCol, 24, 79, static_cast<int16_t>(Color1));
  int out_format = 0;
  while (menu != -1) {
    data& m = menus[menu];
    if (menu == kRecords) {
      OutRecs = 0;
      if (AnyTagged()) choice[kRecords] = 2;
    }
    OUTpm.menu_t = static_cast<int16_t>(m.row);
    std::snprintf(OUTpm.title, sizeof OUTpm.title, "%s", m.title);
    for (int i = 0; i < m.num_opts; ++i)
      std::snprintf(OUTpm.opts[i], sizeof OUTpm.opts[i], "%s", kOutOpts[m.opt_offset + i]);
    std::snprintf(OUTpm.opts[m.num_opts], sizeof OUTpm.opts[0], "%s", kExitOpt);
    // OUTpm is reused for every menu, so the list must be ended here: after the 16 colours, a
    // shorter menu would still have old options behind its own.
    OUTpm.opts[m.num_opts + 1][0] = '\0';
    const int n = m.num_opts;
    int result = M_MENU(0, static_cast<int16_t>(choice[menu]), 0, 1, &OUTpm, &OUTmm);
    // Anything beyond the Exit option is a key code. The longest menu ends at 17, below Alt-S at
    // 31, so options and keys cannot be confused.
    if (result < 0 || result > n + 1) {
      MenuKey(result % 1000);
      continue;
    }
    if (result == 0) {
      // Wipes this menu before stepping back; the next pass draws the previous one again.
      W_CLEAR(0, static_cast<int16_t>(m.row), kLeftCol, static_cast<int16_t>(m.row + n + 3), 79,
              static_cast<int16_t>(Color1));
      menu = m.prevmenu;
      continue;
    }
    if (result == n + 1) {
      menu = -1;
      continue;
    }
    choice[menu] = result;
    auto go = [&](int next) {
      // Records the path really taken, since DESTINATION can be reached from NULL FIELDS or FIELD
      // NAME and Escape must return to the right one.
      menus[next].prevmenu = menu;
      menu = next;
    };
    // After a field choice: ASCII and delimited ask their option first; fixed and
    // dBASE go straight to the file name.
    auto field_chosen = [&]() {
      // With no field chosen the current menu stays up and nothing is written.
      if (num_selected <= 0) return;
      if (out_format == 0) {
        go(kNullFields);
      } else if (out_format == 2) {
        go(kFieldName);
      } else if (GetSaveName(out_format) == 1) {
        WriteAndClose(recaddress, out_format);
      }
    };
    switch (menu) {
      case kRecords:
        if (result == 1) {
          OutRecs = 1;
          NumberOut = Hits;
          go(kFormat);
        } else if (RecTag == nullptr) {
          OutRecs = 2;
          NumberOut = 0;
          ShowErrorMessage(7, 0);
        } else if (AnyTagged()) {
          OutRecs = 2;
          NumberOut = Hits;
          go(kFormat);
        } else {
          OutRecs = 2;
          NumberOut = 0;
          static const char* const kLines[3] = {" NO RECORDS", " CURRENTLY", " SELECTED."};
          StripMessage(11, 66, kLines);
        }
        break;
      case kFormat:
        out_format = result - 1;
        go(result == 5 ? kGrfxColor : kDataFields);
        break;
      case kDataFields:
        if (result == 1) {
          for (int f = 0; f < NumFields; ++f) Fields[f].Selected[1] = kTagMark;
          // Counting all fields as selected means that a later "Selected" opens the SELECTION
          // menu, where this choice can be edited.
          num_selected = NumFields;
          field_chosen();
        } else if (num_selected == 0) {
          num_selected = SelectFields(0, 1);
          field_chosen();
        } else {
          go(kSelection);
        }
        break;
      case kSelection:
        // Passes 0 for New, 1 for Edit and 2 for Previous; the first selection above uses 0 as
        // well.
        num_selected = SelectFields(result - 1, 1);
        field_chosen();
        break;
      case kNullFields:
        KeepNulls = result - 1;
        go(kDestination);
        break;
      case kFieldName:
        MakeHdr = result - 1;
        go(kDestination);
        break;
      case kDestination:
        if (result == 1) {
          FP_Out = nullptr;
          if (GetSaveName(out_format) == 1) WriteAndClose(recaddress, out_format);
        } else {
          ToPrinter(recaddress, out_format);
        }
        break;
      case kGrfxColor:
        ColorCode = result - 1;
        // Graphics skips the field and destination menus: after the colour it goes straight to a
        // file.
        if (GetSaveName(4) == 1) WriteAndClose(recaddress, 4);
        break;
      default:
        break;
    }
  }
  W_RESTOR(0, 0, kLeftCol, 24, 79, saved.p, 0);
  CUR_TYPE(0, 0);
  if (Mouse) {
    M_CURSHO(0);
    M_RESET();
  }
  return 0;
}
