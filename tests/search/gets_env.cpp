// The query dialogs' harness: the two databases, opening them as start-up does and
// reading the term dialog's list back from the screen.
#include "gets_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "build/common/terms.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "platform/video.h"
#include "search/kxl_gets.h"

namespace getstest {

namespace {

// Backing store for the global `Index`. `Open` points `Index` at this vector's data once it is
// filled, so resizing it afterwards would leave `Index` dangling; `Close` only nulls the pointer.
std::vector<IndexData> index_table;

// The database is never deleted, because callers keep it in a function-local static for the whole
// run. A failed build is recorded as a non-fatal failure and the pointer is still returned.
kxfix::TestDb* BuildOnce(const std::vector<std::string>& records, const kxfix::DbSpec& layout) {
  auto* d = new kxfix::TestDb;
  if (!d->Build(records, layout)) ADD_FAILURE() << d->log();
  return d;
}

}  // namespace

std::string Screen::text(int row, int col, int n) const {
  std::string t;
  for (int i = 0; i < n; ++i) t += static_cast<char>(ch(row, col + i));
  return t;
}

Screen Recorder::now() {
  const uint8_t* v = plat::video_memory() + plat::cell_offset(0, 0, 0);
  // Copies 25 rows of 160 bytes, character and attribute interleaved, so later drawing cannot
  // change a saved screen.
  Screen s{std::string(reinterpret_cast<const char*>(v), 25 * 160)};
  plat::Headless::cursor(0, s.cur_row, s.cur_col);
  return s;
}

void Recorder::pump(int wait_ms) {
  // The copy precedes the base pump, which may take the next step. The key is the number of steps
  // left, so repeated waits for one step overwrite each other and the latest screen stays.
  if (wait_ms > 0 && steps_left() > 0) screens_[steps_left()] = now();
  Headless::pump(wait_ms);
}

Screen Recorder::before(size_t left) const {
  auto it = screens_.find(left);
  if (it == screens_.end()) {
    ADD_FAILURE() << "no screen before step " << left;
    return now();
  }
  return it->second;
}

kxfix::TestDb& SmallDb() {
  static kxfix::TestDb* db = [] {
    kxfix::DbSpec layout;
    layout.fields = {{"TITLE", 'C'}, {"YEAR", 'N', true, 6}, {"NOTES", 'C'}};
    return BuildOnce({"{TITLE}Salt marsh birds\n{YEAR}1990\n{NOTES}heron egret\n",
                      "{TITLE}Salt flats\n{YEAR}12.5\n{NOTES}egret\n",
                      "{TITLE}Marsh plants\n{YEAR}2001\n{NOTES}reed heron\n",
                      "{TITLE}Birds of the coast\n{YEAR}7\n{NOTES}gull\n"},
                     layout);
  }();
  // Runs on each call, not just the first, since a test may have activated the other database in
  // between.
  db->Activate();
  return *db;
}

kxfix::TestDb& BigDb() {
  static kxfix::TestDb* db = [] {
    kxfix::DbSpec layout;
    layout.fields = {{"WORD", 'C', true, 240}};
    std::vector<std::string> records;
    char w[16];
    // Each round covers 50 terms in two records: the first holds all of them, the second only
    // multiples of 3. W0003 thus gets two postings and W0004 one.
    for (int r = 0; r < 50; ++r) {
      std::string all = "{WORD}", thirds = "{WORD}";
      for (int i = 50 * r; i < 50 * r + 50; ++i) {
        std::snprintf(w, sizeof w, "W%04d ", i);
        all += w;
        if (i % 3 == 0) thirds += w;
      }
      records.push_back(all + "\n");
      records.push_back(thirds + "\n");
    }
    return BuildOnce(records, layout);
  }();
  db->Activate();
  return *db;
}

// A failed ASSERT returns from this function only; the calling test carries on.
void Open(kxfix::TestDb& db, bool mouse) {
  Close();
  db.Activate();
  DBFile[2] = plat::dos_fopen(kxfix::TestDb::dos_lv(2), "rb");
  DBFile[3] = plat::dos_fopen(kxfix::TestDb::dos_lv(3), "rb");
  ASSERT_NE(DBFile[2], nullptr);
  ASSERT_NE(DBFile[3], nullptr);
  std::string lv4 = kxtest::ReadFile(db.host(kxfix::TestDb::dos_lv(4)));
  index_table.clear();
  int field = 0;
  for (const kxfix::FieldDef& f : db.fields()) {
    // `k` is the index's position in LV4, negative for a field without an index. `field` counts
    // unindexed fields too, so the two can differ.
    int k = db.index_of(f.name);
    if (k >= 0) {
      ASSERT_GE(lv4.size(), static_cast<size_t>(kit::kLV4Size * (k + 1)));
      kit::LV4Record r = kit::GetLV4(reinterpret_cast<const unsigned char*>(lv4.data()) + kit::kLV4Size * k);
      IndexData x{};
      std::snprintf(x.Name, sizeof x.Name, "%-12s", f.name.c_str());
      x.Type = f.type == 'C' || f.type == 'c' ? '3' : '1';
      // The stored number is one above the count of blocks the dialogs expect: for BigDb's 2500
      // terms it is 4, giving 3.
      x.LV2NumBlks = static_cast<int16_t>(r.LV2NumBlks - 1);
      x.LV2TopBlkSize = r.LV2TopBlkSize;
      x.LV2EndBlkSize = r.LV2EndBlkSize;
      x.LV3Addr = r.LV3Addr;
      x.LV2Addr = r.LV2Addr;
      x.MainOffset = 0;
      x.DataFieldNum = static_cast<int16_t>(field);
      // Indexes need not come in field order; skipped slots stay zeroed until their field arrives.
      if (static_cast<size_t>(k) >= index_table.size()) index_table.resize(k + 1);
      index_table[k] = x;
    }
    ++field;
  }
  Index = index_table.data();
  NumIndexes = static_cast<int>(index_table.size());
  CurNdx = 0;
  NumSets = 0;
  std::memset(SearchSet, 0, sizeof SearchSet);
  std::memset(Blank, ' ', 81);
  Blank[81] = '\0';
  // The values are all different, so a test can tell from an attribute alone which colour a cell
  // was drawn in.
  Color1 = 0x07, Color2 = 0x0C, Color3 = 0x0F, Color4 = 0x17, Color6 = 0x1F, Color7 = 0x30;
  Color8 = 0x34, Color9 = 0x3F, Color10 = 0x47, Color11 = 0x4F, Color12 = 0x70, Color13 = 0x74;
  Color14 = 0x7F;
  Mouse = mouse ? 1 : 0;
  MouseDelay = 100;
  MouseDelayDec = 4;
  kxl_gets::ResetForTest();
}

// Also closes files a test put into `DBFile` itself, and drops an `Index` that may point at a
// test's local variable. A repeated call finds null handles and skips them.
void Close() {
  for (int i = 2; i <= 3; ++i) {
    if (DBFile[i]) std::fclose(DBFile[i]);
    DBFile[i] = nullptr;
  }
  Index = nullptr;
  NumIndexes = 0;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

std::string ListTerm(int row) { return Trim(plat::Headless::text(0, row, 36, 23)); }

// Both the first and last cell of the 42-column row must be highlighted, so a partly painted bar
// gives -1.
int BarRow() {
  for (int r = 7; r <= 19; ++r)
    if (plat::Headless::attr(0, r, 36) == Color12 && plat::Headless::attr(0, r, 77) == Color12) return r;
  return -1;
}

std::string BarTerm() {
  int r = BarRow();
  return r < 0 ? "" : ListTerm(r);
}

// Needs `Open` first, as it reads `Index`. `SearchType` equals the operator for a single term,
// whereas a range adds 10: AND gives 1 here, 11 there.
SearchSetData SingleSet(kxfix::TestDb& db, int index, const std::string& word, int logic) {
  kxfix::TermRange t = db.Find(index, word);
  SearchSetData s{};
  std::memcpy(s.IndexName, Index[index].Name, sizeof s.IndexName);
  s.IndexNum = static_cast<int16_t>(index);
  s.DataFieldNum = Index[index].DataFieldNum;
  std::snprintf(s.Term1, sizeof s.Term1, "%-23s", t.term.c_str());
  s.IndexType = Index[index].Type;
  s.SearchType = static_cast<int16_t>(logic);
  s.Count = t.count;
  s.MainAddr = t.lv1_addr;
  s.Logic = static_cast<int16_t>(logic);
  return s;
}

}  // namespace getstest
