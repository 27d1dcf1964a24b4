// KXL_SHOW's module-wide state that its browser and full-record view share: the
// list rows, the frame's record counter text, the number prompt's text and the
// full view's line table (a table of its own, not the bytes behind the browse lines).
#include "search/kxl_show.h"

int RowT = 5, RowB = 19;
char RecMsg[40] = "\x11 RECORD        OF        RETRIEVED \x10";
char LValStr[11] = {};
LineFormat* RecLine = nullptr;
int ChPerPnl = 63;

LineFormat* LineTable() {
  static LineFormat table[kRecLineMax];
  return table;
}
