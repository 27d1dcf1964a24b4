// KXL_GETS, the query editor: the query table with one highlighted set, which the
// operator re-enters (Enter), inserts a new set above (Ins) or deletes (Del).
#include <cstring>

#include "platform/sound.h"
#include "search/kxl_gets.h"
#include "search/kxlocate.h"

using kxl_gets::Input;
using kxl_gets::Zone;

namespace {

int16_t s16(int v) { return static_cast<int16_t>(v); }

int edit_c_line = 24;
int edit_c_elem = 0;

constexpr int kFirstRow = 5;

const Zone kEditZones[] = {
    {0, 15, 21, 1, 59}, {35, 41, 22, 0, 13}, {0, 15, 23, 0, 27},
    {35, 39, 23, 1, 82}, {35, 39, 24, 1, 83},
};

const char* const kLegend[4] = {
    "\x05<F1>    Help    \xb3   SCROLL KEYS  \xb3      SEARCH SET EDITING ",
    "                \xb3   \x01\x18       \x01\x19    \xb3 \x07<ENTER>  Edit hilighted Set",
    "\x05<Esc> Exit Edit \xb3                \xb3 \x05<INS>    Insert above hilighted Set",
    "                \xb3                \xb3 \x05<DEL>    Delete hilighted Set",
};

void Draw(int hl) {
  W_CLEAR(0, 3, 0, 20, 79, s16(Color9));
  W_CLEAR(0, 21, 0, 24, 79, s16(Color11));
  for (int i = 0; i < 4; ++i) SHOWSTRH(0, s16(21 + i), 0, s16(Color10), kLegend[i], s16(Color11));
  ShowMainBox(0);
  SearchSet[0].Logic = 0;   // the first set never has an operator
  for (int i = 0; i < NumSets; ++i) ShowSearchSet(0, i, i == hl ? Color12 : Color7);
  kxl_gets::MouseOpen(kFirstRow, edit_c_line, edit_c_elem);
}

// The index a set was made from, by its name; the last index when none matches.
int FindIndex(const SearchSetData& set) {
  for (int i = 0; i < NumIndexes; ++i)
    if (std::strcmp(set.IndexName, Index[i].Name) == 0) return i;
  return NumIndexes - 1;
}

}  // namespace

void kxl_gets::ResetEditState() {
  edit_c_line = 24;
  edit_c_elem = 0;
}

void EditQuery() {
  CUR_TYPE(0, 0);
  int row = kFirstRow;
  Draw(0);
  kxl_gets::Poller poll(kEditZones, sizeof kEditZones / sizeof kEditZones[0], 0, &edit_c_line,
                        &edit_c_elem);
  kxl_gets::SecondPress second;
  bool done = false;
  while (!done && NumSets > 0) {
    Input in = poll.next();
    if (in.kind == -1) continue;
    int hl = row - kFirstRow;
    if (in.kind == 2) {
      // A held button acts once per press here: a held Del must not empty the query.
      if (!in.fresh) continue;
      if (in.row < kFirstRow || in.row >= kFirstRow + NumSets) continue;
      if (second.test(in.row, in.col)) {
        plat::sound_clock().wait_ms(static_cast<unsigned>(MouseDelay));
        in = Input{0, 13};
      } else {
        if (in.row != row) {
          ShowSearchSet(0, hl, Color7);
          row = in.row;
          ShowSearchSet(0, row - kFirstRow, Color12);
        }
        continue;
      }
    } else if (in.mouse && !in.fresh) {
      continue;   // a legend zone, too, gives its key once per press
    }
    if (in.kind == 1) {
      switch (in.key) {
        case 72:
          if (row > kFirstRow) {
            ShowSearchSet(0, hl, Color7);
            --row;
            ShowSearchSet(0, hl - 1, Color12);
          }
          break;
        case 80:
          if (hl + 1 < NumSets) {
            ShowSearchSet(0, hl, Color7);
            ++row;
            ShowSearchSet(0, hl + 1, Color12);
          }
          break;
        case 82:   // Ins
          if (NumSets >= kMaxSets) {
            ShowErrorMessage(1, 0);
            break;
          }
          if (GetSearchSet(kMaxSets, -1, "", -1) != -1) {
            for (int i = NumSets; i > hl; --i) SearchSet[i] = SearchSet[i - 1];
            SearchSet[hl] = SearchSet[kMaxSets];
            ++NumSets;
          }
          Draw(row - kFirstRow);
          poll.forget_press();
          break;
        case 83:   // Del
          for (int i = hl; i + 1 < NumSets; ++i) SearchSet[i] = SearchSet[i + 1];
          --NumSets;
          if (hl == NumSets && row > kFirstRow) --row;
          if (NumSets > 0) {
            Draw(row - kFirstRow);
            poll.forget_press();
          }
          break;
        case 59:
          if (Mouse) M_CURSHO(0);
          HelpScreens(8, -1);
          if (Mouse) {
            plat::sound_clock().wait_ms(200);
            M_CURSHO(1);
          }
          break;
        default:
          break;
      }
      continue;
    }
    if (in.key == 13) {
      CurNdx = FindIndex(SearchSet[hl]);
      W_CLEAR(0, 3, 0, 20, 79, s16(Color7));
      // A cancelled re-entry leaves the set as it was: the term dialog writes the
      // first term of a range or pair into the set before the second is chosen.
      SearchSetData before = SearchSet[hl];
      if (GetSearchSet(hl, CurNdx, before.Term1, before.Logic) == -1) SearchSet[hl] = before;
      Draw(hl);
      poll.forget_press();
    } else if (in.key == 27) {
      W_CLEAR(0, 3, 0, 20, 79, s16(Color9));
      done = true;
    }
  }
  if (Mouse) {
    M_CURSHO(0);
    M_RESET();
  }
}
