// KXL_GETS, the term dialog: pages through the terms of one index two LV2 blocks at
// a time (db_name.LV3 gives where each block starts), finds a typed term, and fills
// one search set as a single term, a range, a relational bound or an adjacency pair.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "build/common/terms.h"
#include "platform/dosfs.h"
#include "platform/sound.h"
#include "search/kxl_gets.h"
#include "search/kxlocate.h"

using kxl_gets::Input;
using kxl_gets::Zone;

namespace {

// Shows the terms of one index as a scrolling list and turns the highlighted term or terms into
// SearchSet[q_]. GetTerm builds a TermDialog whose run() loop passes input on to move(), typed(),
// sign(), first_term() or complete(). LV1Info holds one entry per block and LV2Info a window of
// two neighbouring blocks, which up(), down() and lookup() slide over the file; home() must run
// first, as it loads both. win_start_, s_, row_ and cur_term_ describe one position and are
// changed together. last_indexnum and last_term let a later dialog on the same index open at the
// term accepted last.
int16_t s16(int v) { return static_cast<int16_t>(v); }

// ---- Statics (program start values) ---------------------------------------------------
int last_indexnum = -2;
char last_term[24] = "";
int term_c_line = 7;
int term_c_elem = 36;

constexpr int kTop = 7;        // list rows 7 to 19
constexpr int kBottom = 19;
constexpr int kRows = 13;
constexpr int kCol = 36;       // list and first text field
constexpr int kCol2 = 59;      // text field of the second term
constexpr int kBar = 79;
constexpr int kLastCol = 78;   // last cell inside the frame
constexpr int kTermMax = 23;

const Zone kTermZones[] = {
    {0, 15, 21, 1, 59},  {0, 15, 22, 0, 13},  {0, 15, 23, 0, 27},  {0, 15, 24, 1, 31},
    {17, 24, 22, 1, 72}, {17, 24, 23, 1, 73}, {17, 24, 24, 1, 71}, {25, 32, 22, 1, 80},
    {25, 32, 23, 1, 81}, {25, 32, 24, 1, 79}, {37, 55, 22, 1, 51}, {37, 55, 23, 1, 52},
    {57, 79, 22, 0, 9},  {57, 79, 23, 1, 28},
};

// Reads `count` LV2Struct entries from db_name.LV2 at `addr` into LV2Info from
// `slot` on, never past the end of the table; a short read leaves zero entries.
int ReadLV2(int slot, long addr, long count) {
  if (slot < 0 || slot >= kLV2InfoMax) return 0;
  // Clipping to the slots left keeps a large block from running past LV2Info. The clipped count is
  // returned even after a failed read, because the remaining slots are then filled with zero
  // entries.
  if (count > kLV2InfoMax - slot) count = kLV2InfoMax - slot;
  if (count < 0) count = 0;
  unsigned char buf[kit::kLV2Size];
  FILE* f = DBFile[2];
  bool ok = f && std::fseek(f, addr, SEEK_SET) == 0;
  for (long i = 0; i < count; ++i) {
    if (!ok || std::fread(buf, 1, sizeof buf, f) != sizeof buf) {
      ok = false;
      std::memset(buf, 0, sizeof buf);
    }
    LV2Info[slot + i] = kit::GetLV2(buf);
  }
  return static_cast<int>(count);
}

LV2Struct ReadOneLV2(long addr) {
  unsigned char buf[kit::kLV2Size] = {};
  FILE* f = DBFile[2];
  if (!f || std::fseek(f, addr, SEEK_SET) != 0 || std::fread(buf, 1, sizeof buf, f) != sizeof buf)
    std::memset(buf, 0, sizeof buf);
  return kit::GetLV2(buf);
}

void ReadLV1(long addr, long count) {
  if (count > kLV1InfoMax) count = kLV1InfoMax;
  unsigned char buf[kit::kLV1Size];
  FILE* f = DBFile[3];
  bool ok = f && std::fseek(f, addr, SEEK_SET) == 0;
  for (long i = 0; i < count; ++i) {
    if (!ok || std::fread(buf, 1, sizeof buf, f) != sizeof buf) {
      ok = false;
      std::memset(buf, 0, sizeof buf);
    }
    LV1Info[i] = kit::GetLV1(buf);
  }
}

// An LV2Struct read at `addr` of db_name.LV2 against its neighbours. The postings of
// consecutive terms lie back to back in db_name.LV1 through the whole file, the indexes
// one after the other in build order, from offset 0 to the end of the file; a Count or
// LV1Addr that breaks that chain is damage, even one that still points into the file.
bool ChainHolds(long addr, const LV2Struct& e) {
  if (DBFile[1] == nullptr || DBFile[2] == nullptr) return true;
  if (e.Count < 1 || e.LV1Addr < 0) return false;
  const int64_t end = static_cast<int64_t>(e.LV1Addr) + kit::kHitEntrySize * static_cast<int64_t>(e.Count);
  if (addr < kit::kLV2Size) {
    if (e.LV1Addr != 0) return false;
  } else {
    const LV2Struct before = ReadOneLV2(addr - kit::kLV2Size);
    if (static_cast<int64_t>(before.LV1Addr) + kit::kHitEntrySize * static_cast<int64_t>(before.Count) != e.LV1Addr)
      return false;
  }
  if (addr + kit::kLV2Size >= plat::file_size(DBFile[2])) return end == plat::file_size(DBFile[1]);
  return ReadOneLV2(addr + kit::kLV2Size).LV1Addr == end;
}

// A numeric key's value; leading blanks are skipped, and the text stops at its NUL.
long double NumValue(const unsigned char* text, size_t n) {
  char tmp[32];
  if (n > sizeof tmp - 1) n = sizeof tmp - 1;
  std::memcpy(tmp, text, n);
  tmp[n] = '\0';
  return std::strtold(tmp, nullptr);
}

// The postings from term a through term b: contiguous in db_name.LV1.
int32_t Postings(const LV2Struct& a, const LV2Struct& b) {
  // A posting takes 8 bytes. With a at 800 and b at 960 holding 5, the span is 960 + 40 - 800 =
  // 200 bytes, or 25 postings, b's own included. The caller must pass the earlier term first.
  int64_t bytes = static_cast<int64_t>(b.LV1Addr) + 8 * static_cast<int64_t>(b.Count) - a.LV1Addr;
  return static_cast<int32_t>(bytes / 8);
}

void CopyTerm(char* to, const unsigned char* from) {
  std::memcpy(to, from, kTermMax);
  to[kTermMax] = '\0';
}

class TermDialog {
 public:
  TermDialog(int querynum, int ndx, int logic_op)
      : q_(querynum), ndx_(ndx), x_(Index[ndx]), logic_op_(logic_op) {
    N_ = x_.LV2TopBlkSize;
    E_ = x_.LV2EndBlkSize;
    B_ = x_.LV2NumBlks;
    if (B_ == 0 && N_ != 0) B_ = 1;
    T_ = (B_ - 1) * N_ + E_;
    // The window holds two blocks and LV1Info one entry per block and one more; an
    // index whose numbers do not fit them is shown empty rather than read past them.
    bool fits = B_ >= 1 && E_ >= 1 && B_ + 1 <= kLV1InfoMax &&
                (B_ == 1 ? E_ <= kLV2InfoMax : N_ >= 1 && E_ <= N_ && 2 * N_ <= kLV2InfoMax);
    damaged_ = !fits && (x_.LV2NumBlks != 0 || N_ != 0 || E_ != 0);
    if (!fits) B_ = N_ = E_ = T_ = 0;
  }
  int run(const char* search_term);
  bool damaged();

 private:
  // ---- window and list ----
  long block_size(long k) const { return k == B_ - 1 ? E_ : N_; }
  void load_window(long k) {
    // The window takes block k and, unless k is the last, block k + 1. With N_ = 50, k = 2 puts
    // term 100 in slot 0.
    long count = block_size(k) + (k + 1 < B_ ? block_size(k + 1) : 0);
    terms_in_mem_ = ReadLV2(0, LV1Info[k].Addr, count);
    win_start_ = k * N_;
  }
  void clear_list() { W_CLEAR(0, kTop, kCol, kBottom, kLastCol, s16(Color7)); }
  void draw_page(int top) {
    clear_list();
    for (int r = kTop; r <= kBottom && top + (r - kTop) < terms_in_mem_; ++r) {
      int slot = top + (r - kTop);
      ShowTerm(slot, r, kCol, slot == s_ ? Color12 : Color7);
    }
  }
  void home();
  void end();
  void up();
  void down();
  void go_row(int r);
  bool move(int kind, int key);
  void scroll_bar();

  // ---- typed text ----
  bool numeric() const { return x_.Type == '1'; }
  int field_col() const { return range_ ? kCol2 : kCol; }
  void blank_field() {
    if (range_)
      SHOWSTRI(0, 5, kCol2, s16(Color12), kxl_gets::kBlanks, kLastCol - kCol2 + 1);
    else
      SHOWSTRI(0, 5, kCol, s16(Color7), kxl_gets::kBlanks, kLastCol - kCol + 1);
  }
  void clear_typed() {
    blank_field();
    curcol_ = 0;
    term_[0] = '\0';
  }
  // keylen: the bytes of the key's array (an LV1Struct or LV2Struct term).
  int compare(const char* t, const unsigned char* key, size_t keylen) const;
  void lookup(const char* t);
  void typed(int c);
  void backspace();
  // The cursor follows the typed text; in the second field it stops at the frame.
  void place_cursor() {
    int col = field_col() + curcol_;
    CUR_SET(0, 5, s16(col < kLastCol ? col : kLastCol));
  }
  // A term as the text row shows it: 19 characters, a numeric one from its 4th.
  void show_term_text(int col, int attr, const unsigned char* t) {
    SHOWSTRI(0, 5, s16(col), s16(attr), reinterpret_cast<const char*>(t) + (numeric() ? 3 : 0), 19);
  }

  // ---- kinds of set ----
  void first_term(int kind);
  void sign(int which);
  void back_to_phase1();
  bool complete();

  int q_, ndx_;
  const IndexData& x_;
  int logic_op_;
  long N_ = 0, E_ = 0, B_ = 0, T_ = 0;
  bool damaged_ = false;
  long win_start_ = 0;
  int terms_in_mem_ = 0;
  int s_ = 0;           // window slot of the highlighted term
  int row_ = kTop;
  long cur_term_ = 0;
  char term_[kTermMax + 1] = "";
  int curcol_ = 0;
  int range_ = 0, less_ = 0, more_ = 0;
  LV2Struct first_;     // the first term of a range or pair
  long first_at_ = 0;   // its place in db_name.LV2
  long slot_addr() const { return x_.LV2Addr + kit::kLV2Size * (win_start_ + s_); }
  int edit_dist_ = 1;
  int thumb_ = -1;
};

// Positive means the typed text comes after the key. Only the typed length is compared for type
// '3', so "CAT" equals "CATTLE" and a prefix finds its first term; numbers go by value, so 9 comes
// before 10.
int TermDialog::compare(const char* t, const unsigned char* key, size_t keylen) const {
  size_t len = std::strlen(t);
  if (x_.Type == '3') return std::memcmp(t, key, len);
  if (numeric()) {
    long double a = NumValue(reinterpret_cast<const unsigned char*>(t), len);
    long double b = NumValue(key, keylen - 1);
    return a < b ? -1 : a > b ? 1 : 0;
  }
  return -1;   // other index types: always the first block and slot
}

// An index's numbers that no build writes, or a block table whose entries do not
// point at the first term of their block (entry B at the last term), mean a damaged
// configuration or level file: paging through it would show another index's terms,
// or none, as this one's.
bool TermDialog::damaged() {
  if (damaged_ || T_ <= 0) return damaged_;
  ReadLV1(x_.LV3Addr, B_ + 1);
  for (long k = 0; k <= B_; ++k) {
    const int64_t term = k < B_ ? k * N_ : T_ - 1;
    if (LV1Info[k].Addr != static_cast<int64_t>(x_.LV2Addr) + kit::kLV2Size * term) return true;
  }
  return false;
}

void TermDialog::home() {
  clear_typed();
  cur_term_ = 0;
  s_ = 0;
  row_ = kTop;
  clear_list();
  if (T_ <= 0) return;
  // One entry more than there are blocks is read: LV1Info[B_] stands for the last term, which
  // lookup() uses as the upper limit and complete() as the end of a greater-or-equal set. The
  // entries have to be there before load_window, which takes its address from LV1Info.
  ReadLV1(x_.LV3Addr, B_ + 1);
  load_window(0);
  draw_page(0);
}

void TermDialog::end() {
  if (cur_term_ >= T_ - 1) return;
  load_window(B_ == 1 ? 0 : B_ - 2);
  if (terms_in_mem_ == 0) return;
  s_ = terms_in_mem_ - 1;
  int top = terms_in_mem_ > kRows ? terms_in_mem_ - kRows : 0;
  row_ = kTop + s_ - top;
  cur_term_ = win_start_ + s_;
  draw_page(top);
}

void TermDialog::up() {
  if (cur_term_ <= 0) return;
  if (s_ == 0) {
    // Back one block: the first block moves to the second half, the one before it is read.
    long w = win_start_ / N_;
    // The move must precede the read, which overwrites the first half. From term 100 with N_ = 50,
    // block 2 goes to slots 50 to 99, block 1 fills 0 to 49, and s_ = 50 still names term 100
    // because win_start_ drops to 50.
    std::memmove(&LV2Info[N_], &LV2Info[0], sizeof(LV2Struct) * static_cast<size_t>(N_));
    ReadLV2(0, LV1Info[w - 1].Addr, N_);
    win_start_ -= N_;
    terms_in_mem_ = static_cast<int>(2 * N_);
    s_ = static_cast<int>(N_);
  }
  ShowTerm(s_, row_, kCol, Color7);
  --s_;
  --cur_term_;
  if (row_ > kTop)
    --row_;
  else
    W_SCROLL(0, kTop, kCol, kBottom, kLastCol, s16(Color7), -1);
  ShowTerm(s_, row_, kCol, Color12);
}

void TermDialog::down() {
  if (cur_term_ >= T_ - 1) return;
  if (s_ >= terms_in_mem_ - 1) {
    // Forward one block: the second block moves to the first half, the next is read.
    long w = win_start_ / N_;
    // The window ends at a block's end, so with a term still to come block w + 2 exists. From slot
    // 99 of a window on blocks 0 and 1 (N_ = 50), block 1 moves down, block 2 follows from slot
    // 50, and s_ becomes 49, still term 99.
    std::memmove(&LV2Info[0], &LV2Info[N_], sizeof(LV2Struct) * static_cast<size_t>(terms_in_mem_ - N_));
    int kept = static_cast<int>(terms_in_mem_ - N_);
    terms_in_mem_ = kept + ReadLV2(kept, LV1Info[w + 2].Addr, block_size(w + 2));
    win_start_ += N_;
    s_ -= static_cast<int>(N_);
  }
  ShowTerm(s_, row_, kCol, Color7);
  ++s_;
  ++cur_term_;
  if (row_ < kBottom)
    ++row_;
  else
    W_SCROLL(0, kTop, kCol, kBottom, kLastCol, s16(Color7), 1);
  ShowTerm(s_, row_, kCol, Color12);
}

// The bar to a pressed row, step by step, so that the window slides as needed.
void TermDialog::go_row(int r) {
  while (row_ < r && cur_term_ < T_ - 1) down();
  while (row_ > r && cur_term_ > 0) up();
}

bool TermDialog::move(int kind, int key) {
  if (kind != 1) return false;
  switch (key) {
    case 72: up(); break;
    case 80: down(); break;
    case 73:
    case 141:
      // The first press goes to the edge of the page, the next moves 12 terms, one less than a
      // page, so one line stays in view.
      if (row_ > kTop)
        go_row(kTop);
      else
        for (int i = 0; i < 12; ++i) up();
      break;
    case 81:
    case 145:
      if (row_ < kBottom && cur_term_ < T_ - 1)
        go_row(kBottom);
      else
        for (int i = 0; i < 12; ++i) down();
      break;
    case 71: home(); break;
    case 79: end(); break;
    default: return false;
  }
  return true;
}

void TermDialog::scroll_bar() {
  if (T_ <= kRows) return;
  if (thumb_ >= 0) SHOWCHAR(0, s16(thumb_), kBar, s16(Color9), 0xBA);
  // For T_ = 170 and cur_term_ = 85, 935 / 170 gives 5 and the thumb stands on row 13. The product
  // is taken in 64 bits so that a large index cannot overflow it.
  int t = kTop + 1 + static_cast<int>(static_cast<int64_t>(cur_term_) * 11 / T_);
  if (cur_term_ + (kBottom - row_) < T_ - 1)
    SHOWCHAR(0, kBottom, kBar, s16(Color8), 0x1F);
  else
    SHOWCHAR(0, kBottom, kBar, s16(Color9), 0xBA);
  if (cur_term_ == T_ - 1) t = kBottom;
  if (cur_term_ - (row_ - kTop) > 0)
    SHOWCHAR(0, kTop, kBar, s16(Color8), 0x1E);
  else
    SHOWCHAR(0, kTop, kBar, s16(Color9), 0xBA);
  if (cur_term_ == 0) t = kTop;
  SHOWCHAR(0, s16(t), kBar, s16(Color9), 0xDB);
  thumb_ = t;
}

void TermDialog::lookup(const char* t) {
  if (terms_in_mem_ == 0) return;
  // Counts up to the first entry whose term does not come before the text. The match can still lie
  // in the block ahead of it, so one is taken off below: k = 2 loads blocks 1 and 2. Running past
  // entry B_ means the text lies after the last term, which gives the message and a jump to the
  // end.
  long k = 0;
  if (x_.Type == '3' || numeric()) {
    while (k <= B_ && compare(t, LV1Info[k].Term, sizeof LV1Info[k].Term) > 0) ++k;
    if (k > B_) {
      ShowErrorMessage(6, 0);
      clear_typed();
      end();
      return;
    }
  }
  // k = B_ is the entry of the last term, not a block, so it is first brought back to the last
  // block; with 4 blocks, 4 becomes 3 and then 2, and the window holds the last two blocks.
  if (k == B_) --k;
  if (k > 0) --k;
  if (B_ > 2 && win_start_ != k * N_) load_window(k);
  int s = 0;
  if (x_.Type == '3' || numeric()) {
    while (s < terms_in_mem_ && compare(t, LV2Info[s].Term, sizeof LV2Info[s].Term) > 0) ++s;
    if (s == terms_in_mem_) s = terms_in_mem_ - 1;
  }
  s_ = s;
  cur_term_ = win_start_ + s;
  int top = s;
  // The term's own block decides, not the window: with blocks shorter than a page a
  // window of blocks B - 3 and B - 2 may hold a term of the last two blocks.
  bool last_two = B_ <= 2 || cur_term_ >= (B_ - 2) * N_;
  // Near the end the page is filled from the bottom: with 70 terms in memory and s = 65, top is 57
  // and the term shows on row 15. Elsewhere it goes to the top line.
  if (last_two && s > 0 && terms_in_mem_ - s < kRows) top = terms_in_mem_ > kRows ? terms_in_mem_ - kRows : 0;
  row_ = kTop + s - top;
  draw_page(top);
}

void TermDialog::typed(int c) {
  if (c < 0x20 || c > 0xFF) return;
  if (numeric() && !((c >= '0' && c <= '9') || c == '.')) {
    ShowErrorMessage(5, 0);
    return;
  }
  if (curcol_ >= kTermMax) return;
  int col = field_col() + curcol_;
  if (col <= kLastCol) SHOWCHAR(0, 5, s16(col), s16(Color12), c);
  term_[curcol_++] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  term_[curcol_] = '\0';
  lookup(term_);
}

void TermDialog::backspace() {
  if (curcol_ > 0) {
    term_[--curcol_] = '\0';
    int col = field_col() + curcol_;
    if (col <= kLastCol) SHOWCHAR(0, 5, s16(col), s16(range_ ? Color12 : Color7), ' ');
    lookup(term_);
  } else if (less_ || more_) {
    less_ = more_ = 0;
    SHOWCHAR(0, 5, kCol - 1, s16(Color9), ' ');
    ShowGetTermMenu();
  }
}

// TAB (kind 1), Alt-Enter or Shift-TAB (kind 2): the highlighted term starts a range or pair.
void TermDialog::first_term(int kind) {
  SearchSetData& set = SearchSet[q_];
  first_ = LV2Info[s_];
  first_at_ = slot_addr();
  range_ = kind;
  CopyTerm(set.Term1, first_.Term);
  set.MainAddr = first_.LV1Addr;
  if (kind == 2) set.Count = first_.Count;
  W_CLEAR(0, 21, 34, 23, 79, s16(Color4));
  W_CLEAR(0, 3, 53, 3, 77, s16(Color7));
  SHOWSTRI(0, 5, kCol, s16(Color12), kxl_gets::kBlanks, kLastCol - kCol + 1);
  show_term_text(kCol, Color12, first_.Term);
  SHOWSTR(0, 5, 55, s16(Color7), kind == 1 ? ToStr : AdjStr);
  curcol_ = 0;
  term_[0] = '\0';
  SHOWSTRI(0, 5, kCol2, s16(Color12), kxl_gets::kBlanks, kLastCol - kCol2 + 1);
}

// Alt-< (which 1) or Alt-> (which 2). A second sign replaces the first, so the set
// built is the one the sign on the screen names.
void TermDialog::sign(int which) {
  less_ = which == 1;
  more_ = which == 2;
  W_CLEAR(0, 21, 34, 23, 79, s16(Color4));
  W_CLEAR(0, 3, 53, 3, 77, s16(Color7));
  SHOWCHAR(0, 5, kCol - 1, s16(Color8), which == 1 ? 0xF3 : 0xF2);
  clear_typed();
}

void TermDialog::back_to_phase1() {
  range_ = 0;
  ShowGetTermMenu();
  SHOWSTRI(0, 5, 55, s16(Color7), kxl_gets::kBlanks, kLastCol - 55 + 1);
  char t[kTermMax + 1];
  CopyTerm(t, first_.Term);
  // "CAT" followed by blanks gives cut = 3, so the word returns as typed text that can be extended
  // or erased; a numeric term returns with no typed text.
  int cut = 0;
  if (!numeric()) {
    const char* b = std::strchr(t, ' ');
    cut = b ? static_cast<int>(b - t) : static_cast<int>(std::strlen(t));
  }
  if (numeric())
    show_term_text(kCol, Color7, first_.Term);
  else
    SHOWSTRI(0, 5, kCol, s16(Color7), t, 19);
  L_ATTRIB(0, 5, kCol, s16(cut < 19 ? cut : 19), s16(Color12));
  // lookup() may clear the typed text when it finds nothing, so term_ and curcol_ are set after
  // it.
  lookup(t);
  std::memcpy(term_, t, static_cast<size_t>(cut));
  term_[cut] = '\0';
  curcol_ = cut;
}

bool TermDialog::complete() {
  if (terms_in_mem_ == 0) return false;
  SearchSetData& set = SearchSet[q_];
  LV2Struct h = LV2Info[s_];
  // The terms the set is made of: the highlighted one, the first of a range or pair,
  // the index's first or last for a relational set.
  bool sound = ChainHolds(slot_addr(), h);
  if (range_ != 0) sound = sound && ChainHolds(first_at_, first_);
  if (less_) sound = sound && ChainHolds(LV1Info[0].Addr, ReadOneLV2(LV1Info[0].Addr));
  if (more_) sound = sound && ChainHolds(LV1Info[B_].Addr, ReadOneLV2(LV1Info[B_].Addr));
  if (!sound) {
    ShowErrorMessage(18, 0);
    return false;
  }
  int dist = 0;
  if (range_ == 2) {
    dist = GetAdjDist(edit_dist_);
    if (dist == -1) {
      W_CLEAR(0, 10, 0, 20, 16, s16(Color9));
      ShowScrollMenu();
      return false;
    }
    AdjDist = dist;
  }
  int col = field_col();
  show_term_text(col, Color12, h.Term);
  W_CLEAR(0, 3, kCol, 3, kLastCol, s16(Color8));
  W_CLEAR(0, 21, 34, 23, 79, s16(Color4));
  std::memcpy(set.IndexName, x_.Name, sizeof set.IndexName);
  set.IndexName[sizeof set.IndexName - 1] = '\0';
  set.DataFieldNum = x_.DataFieldNum;
  CUR_TYPE(0, 0);
  set.IndexNum = s16(ndx_);
  set.Logic = s16(logic_op_);
  set.AdjDist = s16(dist);
  set.IndexType = x_.Type;
  set.Term2[0] = '\0';
  set.Address2 = 0;
  set.Count2 = 0;
  CopyTerm(last_term, h.Term);
  last_indexnum = ndx_;
  if (more_ || less_) {
    if (more_) {
      LV2Struct L = ReadOneLV2(LV1Info[B_].Addr);
      CopyTerm(set.Term1, h.Term);
      set.MainAddr = h.LV1Addr;
      CopyTerm(set.Term2, L.Term);
      set.Count = Postings(h, L);
    } else {
      LV2Struct F = ReadOneLV2(LV1Info[0].Addr);
      CopyTerm(set.Term2, h.Term);
      CopyTerm(set.Term1, F.Term);
      set.Count = Postings(F, h);
      set.MainAddr = F.LV1Addr;
    }
    set.SearchType = s16(logic_op_ + 10);
  } else {
    if (range_ == 0) {
      CopyTerm(set.Term1, h.Term);
      set.MainAddr = h.LV1Addr;
      set.Count = h.Count;
    } else if (range_ == 1) {
      if (h.LV1Addr >= first_.LV1Addr) {
        CopyTerm(set.Term1, first_.Term);
        set.MainAddr = first_.LV1Addr;
        CopyTerm(set.Term2, h.Term);
        set.Address2 = h.LV1Addr;
        set.Count = Postings(first_, h);
      } else {
        CopyTerm(set.Term2, first_.Term);
        CopyTerm(set.Term1, h.Term);
        set.Address2 = first_.LV1Addr;
        set.MainAddr = h.LV1Addr;
        set.Count = Postings(h, first_);
      }
    } else {
      CopyTerm(set.Term1, first_.Term);
      set.MainAddr = first_.LV1Addr;
      set.Count = first_.Count;
      CopyTerm(set.Term2, h.Term);
      set.Address2 = h.LV1Addr;
      set.Count2 = h.Count;
    }
    set.MainAddr += x_.MainOffset;
    // The row's last cell is the frame, so the blank stops inside it.
    SHOWSTRI(0, 5, s16(col), s16(Color7), kxl_gets::kBlanks, s16(kLastCol - col + 1 < 35 ? kLastCol - col + 1 : 35));
    W_CLEAR(0, 3, kCol, 3, 79, s16(Color9));
    set.SearchType = s16(logic_op_ + (range_ == 1 ? 10 : 0));
  }
  CUR_TYPE(0, 0);
  return true;
}

int TermDialog::run(const char* search_term) {
  kxl_gets::MouseOpen(3, term_c_line, term_c_elem);
  bool editing = search_term && search_term[0] != '\0';
  if (editing && SearchSet[q_].AdjDist > 0) edit_dist_ = SearchSet[q_].AdjDist;
  ShowGetTermMenu();
  SHOWBOX(0, 4, 34, 20, kBar, s16(Color9), 2, 2);
  SHOWLINH(0, 6, 35, kLastCol, s16(Color9), 2, 0, 0);
  SHOWSTR(0, 6, 35, s16(Color9), "\x11 SEARCH TERMS \x10");
  SHOWSTR(0, 6, 64, s16(Color9), "\x11 OCCURRENCES \x10");
  CUR_TYPE(0, 2);
  home();
  // A term handed in goes before the remembered one, which counts only for the same index. The
  // text is cleared afterwards, leaving the bar in place and the field ready for typing.
  if (editing || ndx_ == last_indexnum) {
    char t[kTermMax + 1];
    std::strncpy(t, editing ? search_term : last_term, kTermMax);
    t[kTermMax] = '\0';
    if (t[0] != '\0') lookup(t);
    clear_typed();
  }
  scroll_bar();
  place_cursor();
  kxl_gets::Poller poll(kTermZones, sizeof kTermZones / sizeof kTermZones[0], 10, &term_c_line,
                        &term_c_elem);
  kxl_gets::SecondPress second;
  for (;;) {
    Input in = poll.next();
    if (in.kind == -1) continue;
    if (in.kind == 2) {
      if (in.col == kBar && T_ > kRows && in.row >= kTop && in.row <= kBottom) {
        if (in.row == kTop)
          in = Input{1, 72};
        else if (in.row == kBottom)
          in = Input{1, 80};
        else if (in.row < thumb_)
          in = Input{1, 73};
        else if (in.row > thumb_)
          in = Input{1, 81};
        else
          continue;
      } else if (in.col >= kCol && in.col <= 77 && in.row >= kTop && in.row <= kBottom) {
        if (in.fresh && second.test(in.row, in.col)) {
          plat::sound_clock().wait_ms(static_cast<unsigned>(MouseDelay));
          in = Input{0, 13};
        } else {
          clear_typed();
          go_row(in.row);
          scroll_bar();
          place_cursor();
          continue;
        }
      } else {
        continue;
      }
    }
    if (move(in.kind, in.key)) {
      clear_typed();
      scroll_bar();
      place_cursor();
      continue;
    }
    if (in.kind == 1) {
      switch (in.key) {
        case 59:
        case 31:
          if (in.key == 59)
            HelpScreens(3, x_.DataFieldNum + 1);
          else
            ExchangeMainWindow();
          kxl_gets::MouseAfterPopup(3, term_c_line, term_c_elem);
          poll.forget_press();
          break;
        case 28:
        case 15:
          if (range_ == 0 && !less_ && !more_ && terms_in_mem_ > 0) first_term(2);
          break;
        case 51:
        case 52:
          if (range_ == 0) sign(in.key == 51 ? 1 : 2);
          break;
        default:
          break;
      }
      place_cursor();
      continue;
    }
    switch (in.key) {
      case 13:
        if (complete()) return logic_op_;
        break;
      case 27:
        // Esc goes back one step: from the second term to the first, otherwise out of the dialog,
        // even with a relational sign set.
        if (range_) {
          back_to_phase1();
          scroll_bar();
          break;
        }
        kxl_gets::MouseClose();
        W_CLEAR(0, 3, 34, 20, 79, s16(Color9));
        W_CLEAR(0, 21, 34, 23, 79, s16(Color4));
        CUR_TYPE(0, 0);
        return -1;
      case 9:
        if (range_ == 0 && !less_ && !more_ && terms_in_mem_ > 0) first_term(1);
        break;
      case 8:
        backspace();
        scroll_bar();
        break;
      default:
        typed(in.key);
        scroll_bar();
        break;
    }
    place_cursor();
  }
}

}  // namespace

void kxl_gets::ResetTermState() {
  last_indexnum = -2;
  last_term[0] = '\0';
  term_c_line = 7;
  term_c_elem = 36;
}

int GetTerm(int querynum, int input_indexnum, const char* search_term, int opnum) {
  if (input_indexnum < 0 || input_indexnum >= NumIndexes) return -1;
  CurNdx = input_indexnum;
  TermDialog d(querynum, input_indexnum, opnum);
  if (d.damaged()) {
    ShowErrorMessage(18, 0);
    return -1;
  }
  return d.run(search_term);
}

int CheckLoadedSet(const SearchSetData& s, int position) {
  constexpr int kMismatch = 16, kDamaged = 18;
  // The codes the dialogs write (the logic, plus 10 for a range) and those of set files
  // that join alike (21 to 23, 31 to 33); a set after the first is shown and joined
  // as AND, OR or NOT, and a pair's distance is 1 to 9 words.
  const int tens = s.SearchType / 10, units = s.SearchType % 10;
  if (s.SearchType < 0 || tens > 3 || units > 3 || (tens >= 2 && units == 0)) return kMismatch;
  if (s.Logic < (position > 0 ? 1 : 0) || s.Logic > 3) return kMismatch;
  if (s.AdjDist < 0 || s.AdjDist > 9) return kMismatch;
  // Without the level files open (as in no run of the program) nothing more is known.
  if (DBFile[1] == nullptr || DBFile[2] == nullptr) return 0;
  if (s.IndexNum < 0 || s.IndexNum >= NumIndexes) return kMismatch;
  const IndexData& x = Index[s.IndexNum];
  if (std::strcmp(s.IndexName, x.Name) != 0 || s.DataFieldNum != x.DataFieldNum || s.IndexType != x.Type)
    return kMismatch;
  static const char kYears[] = "year_table";
  bool years = tens >= 1;
  for (int i = 0; years && i < 10; ++i)
    years = std::tolower(static_cast<unsigned char>(s.IndexName[i])) == kYears[i];
  if (years) return 0;   // a span of years takes no postings

  // The set's terms in the index's LV2 chain, as the dialog would have built the set.
  long b = x.LV2NumBlks, n = x.LV2TopBlkSize;
  if (b == 0 && n != 0) b = 1;
  const long terms = (b - 1) * n + x.LV2EndBlkSize;
  const auto find = [&](const char* term, long& addr, LV2Struct& e) {
    if (DBFile[2] == nullptr || terms <= 0 || std::fseek(DBFile[2], x.LV2Addr, SEEK_SET) != 0) return false;
    unsigned char buf[kit::kLV2Size];
    for (long k = 0; k < terms && std::fread(buf, 1, sizeof buf, DBFile[2]) == sizeof buf; ++k) {
      e = kit::GetLV2(buf);
      char t[kTermMax + 1];
      CopyTerm(t, e.Term);
      if (std::strcmp(t, term) != 0) continue;
      addr = x.LV2Addr + k * kit::kLV2Size;
      return true;
    }
    return false;
  };
  long addr1 = 0, addr2 = 0;
  LV2Struct t1, t2;
  if (!find(s.Term1, addr1, t1) || s.MainAddr != t1.LV1Addr + x.MainOffset) return kMismatch;
  const bool two = s.AdjDist != 0 || tens >= 1;
  if (two && !find(s.Term2, addr2, t2)) return kMismatch;
  if (!ChainHolds(addr1, t1) || (two && !ChainHolds(addr2, t2))) return kDamaged;
  if (s.AdjDist != 0) {
    if (s.Count != t1.Count || s.Address2 != t2.LV1Addr || s.Count2 != t2.Count) return kMismatch;
  } else if (tens >= 1) {
    if (addr2 < addr1 || s.Count != Postings(t1, t2) || (s.Address2 != 0 && s.Address2 != t2.LV1Addr))
      return kMismatch;
  } else if (s.Count != t1.Count) {
    return kMismatch;
  }
  return 0;
}

void ShowTerm(int termnum, int row, int col, int color) {
  if (termnum < 0 || termnum >= kLV2InfoMax) return;
  char term[kTermMax + 1];
  CopyTerm(term, LV2Info[termnum].Term);
  char line[64];
  // Term 23, gap 12 and count 7 make the 42 characters shown. The count passes through 32 unsigned
  // bits first, so a large one is not sign-extended where long is wider.
  std::snprintf(line, sizeof line, "%23s            %7lu", term,
                static_cast<unsigned long>(static_cast<uint32_t>(LV2Info[termnum].Count)));
  SHOWSTRI(0, s16(row), s16(col), s16(color), line, 42);
}

void ShowGetTermMenu() {
  SHOWSTR(0, 21, 37, s16(Color4), "        SEARCH RELATIONAL OPERATORS        ");
  SHOWSTRH(0, 22, 37, s16(Color4), " \x05<Alt> & \x01< for \xf3 \xb3 \x05<TAB>    for RANGE     ",
           s16(Color6));
  // The string is split after \x06 because a hex escape runs on through hex digits and would take
  // in the E of ENTER.
  SHOWSTRH(0, 23, 37, s16(Color4), " \x05<Alt> & \x01> for \xf2 \xb3 \x02<@\x06" "ENTER> for ADJACENCY ",
           s16(Color6));
  SHOWSTR(0, 3, kCol, s16(Color8), "ENTER SEARCH TERM OR RELATIONAL OPERATOR ");
}
