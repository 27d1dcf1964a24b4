// Harness of the query dialogs' tests: two databases built by the kit (a small one of
// three indexes and one index of 2500 terms in three LV2 blocks), opened as start-up
// opens them, and readers of the term list on the headless screen.
#pragma once
#include <map>
#include <string>

#include "db_fixture.h"
#include "platform/headless.h"
#include "search/kxlocate.h"

namespace getstest {

// Page 0 as it stood at one moment.
struct Screen {
  std::string cells;   // 2 bytes a cell, 25 rows of 80
  uint8_t ch(int row, int col) const { return static_cast<uint8_t>(cells[(row * 80 + col) * 2]); }
  uint8_t attr(int row, int col) const { return static_cast<uint8_t>(cells[(row * 80 + col) * 2 + 1]); }
  std::string text(int row, int col, int n) const;
  int cur_row = -1, cur_col = -1;   // page 0's cursor at that moment
};

// The headless backend that also keeps page 0 as it was each time the program
// waited for the next step of the script, so that a test reads the screen a
// dialog showed before the Esc that cleared it.
class Recorder : public plat::Headless {
 public:
  explicit Recorder(bool mouse = false) : Headless(mouse) {}
  void pump(int wait_ms) override;
  // The screen just before the step that was `left` steps from the script's end
  // was taken (1: before the last step).
  Screen before(size_t left) const;
  static Screen now();

 private:
  std::map<size_t, Screen> screens_;
};

// TITLE (C), YEAR (N) and NOTES (C) over four records.
kxfix::TestDb& SmallDb();
// One field WORD: the terms W0000 to W2499; every term whose number is a multiple
// of 3 has two postings, the others one.
kxfix::TestDb& BigDb();

// Opens the level files as DBFile[2] and [3], fills Index from db_name.LV4 with the
// names and types of the indexed fields, and puts every static and global the
// dialogs read back to its start-up value. mouse: the `Mouse` global.
void Open(kxfix::TestDb& db, bool mouse = false);
void Close();

// The term under the bar of the term dialog (trimmed), "" when no row is highlighted.
std::string BarTerm();
int BarRow();                                  // its row, -1 when none
std::string ListTerm(int row);                 // the term shown on a list row, trimmed
std::string Trim(const std::string& s);

// A completed single-term set as the dialog writes it, for the editor's tests.
SearchSetData SingleSet(kxfix::TestDb& db, int index, const std::string& word, int logic);

}  // namespace getstest
