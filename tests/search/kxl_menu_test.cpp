// The main menu on the headless screen: the first screen, moving through the bar,
// hot letters, the messages of Add, Search, Display and Set File, Clear and Quit,
// and the query table's lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "kxl_test_env.h"
#include "platform/dosfs.h"
#include "platform/dosfs_extra.h"
#include "platform/headless.h"
#include "search/kxl_main.h"
#include "search/kxlocate.h"
#include "test_support.h"

namespace {

using plat::Headless;

// Drives the menu loop with scripted keys and then reads the result from the headless screen and
// from the program's globals. Each test may fill SearchSet, NumSets and Hits directly, queues its
// keys on h, and calls RunMenu. When the script runs dry, the loop is left by an exception at the
// point where it waits, so whatever was on the screen stays there to be checked. The globals also
// survive from one run to the next within a test, while every run begins with Add lit. Sets come
// in two kinds: AddSet makes one fit only for showing, RealSet one that can be searched.
constexpr int kLit = 0x47, kBar = 0x17;
// Each column is the blank just before an option's word, not its first letter: the hot letter has
// a colour of its own and would never equal kLit or kBar. Add starts at column 2, so its entry is
// 1.
const int kOptionCol[7] = {1, 6, 14, 23, 30, 36, 45};

class MenuTest : public ::testing::Test {
 protected:
  // A result of -1 means that start-up finished and the menu can run; any other value is an exit
  // code.
  void SetUp() override { ASSERT_EQ(kxltest::Start({"DB", "C"}), -1); }
  void TearDown() override { kxltest::Finish(); }

  // Runs the menu loop until Quit (true) or until it waits past the script (false).
  bool RunMenu() {
    // Only ScriptExhausted is caught, so any other exception still fails the test. A false result
    // is the normal end for a test that does not quit.
    try {
      MainMenu();
    } catch (const plat::ScriptExhausted&) {
      return false;
    }
    return true;
  }
  int Lit() const {
    // The first option in the lit colour wins, so a second lit one would go unnoticed here;
    // ArrowsWrapRoundTheBar checks the others separately. The result is -1 when none is lit.
    for (int o = 0; o < 7; ++o)
      if (Headless::attr(0, 22, kOptionCol[o]) == kLit) return o;
    return -1;
  }
  static std::string Message(const std::string& text) {
    // Reads as many cells as the expected text has, from the column where a centred message must
    // start. Comparing the result therefore checks position as well as wording: 24 characters
    // start at 39 - 12 = 27.
    return Headless::text(0, 0, 39 - static_cast<int>(text.size()) / 2, static_cast<int>(text.size()));
  }
  static void AddSet(int i, const char* index, char type, const char* t1, const char* t2, int logic,
                     int adj, long count) {
    SearchSetData& s = SearchSet[i];
    // Clearing first leaves the index number and the address at zero and Term2 empty when t2 is
    // empty, so such a set suits the query table but not a search.
    std::memset(&s, 0, sizeof s);
    std::snprintf(s.IndexName, sizeof s.IndexName, "%-12s", index);
    // Terms are 23 characters wide: type '3' is padded on the right, other types on the left.
    // "1990" of type '1' becomes 19 blanks and then the digits, which QueryTableLines relies on.
    std::snprintf(s.Term1, sizeof s.Term1, type == '3' ? "%-23s" : "%23s", t1);
    if (t2[0]) std::snprintf(s.Term2, sizeof s.Term2, type == '3' ? "%-23s" : "%23s", t2);
    s.IndexType = type;
    s.Logic = static_cast<int16_t>(logic);
    s.AdjDist = static_cast<int16_t>(adj);
    s.Count = static_cast<int32_t>(count);
  }

  // Built before SetUp and destroyed after TearDown, so the screen exists for the whole life of
  // the program under test. The argument false leaves out the mouse that the mouse test asks for
  // with true.
  Headless h{false};
};

TEST_F(MenuTest, FirstScreen) {
  // With no keys queued, the menu draws itself and stops at its first wait.
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(Headless::text(0, 3, 0, 80),
            "  OP    INDEX          SEARCH TERM                                     COUNT    ");
  EXPECT_EQ(Headless::text(0, 5, 28, 29), " No current query conditions ");
  // The frame with its three separators joined at both ends.
  const struct { int row, col; uint8_t ch; } frame[] = {
      {4, 0, 0xC9}, {4, 6, 0xCB}, {4, 21, 0xCB}, {4, 69, 0xCB}, {4, 79, 0xBB}, {4, 30, 0xCD},
      {12, 0, 0xBA}, {12, 6, 0xBA}, {12, 21, 0xBA}, {12, 69, 0xBA}, {12, 79, 0xBA}, {12, 30, ' '},
      {19, 0, 0xC8}, {19, 6, 0xCA}, {19, 69, 0xCA}, {19, 79, 0xBC},
  };
  for (const auto& f : frame) EXPECT_EQ(Headless::ch(0, f.row, f.col), f.ch) << f.row << "," << f.col;
  EXPECT_EQ(Headless::text(0, 22, 0, 51), "  Add  Search  Display  Clear  Edit  SetFile  Quit ");
  EXPECT_EQ(Headless::text(0, 23, 5, 32), " Add a set to the current query ");
  EXPECT_EQ(Headless::text(0, 22, 70, 9), "<F1> Help");
  EXPECT_EQ(Headless::text(0, 24, 57, 22), "<ENTER> Execute Choice");
  EXPECT_EQ(Lit(), 0);
  // Column 2 is the A of Add. Its background matches the lit bar (4) and only the foreground is
  // brighter, F instead of 7.
  EXPECT_EQ(Headless::attr(0, 22, 2), 0x4F);   // the hot letter of the lit option
  EXPECT_EQ(Headless::attr(0, 22, 7), 0x1F);   // the hot letter of another
  EXPECT_EQ(Headless::text(0, 20, 65, 5), "     ");   // no HITS line without sets
}

TEST_F(MenuTest, ArrowsWrapRoundTheBar) {
  struct Case {
    std::vector<int> scans;
    int lit;
    const char* msg;
  } cases[] = {
      {{75}, 6, " Quit KXLOCATE and return to DOS "},
      {{77, 77}, 2, " Display the current hits "},
      {{75, 77}, 0, " Add a set to the current query "},
      {{75, 75}, 5, " Save/Load a search set File "},
  };
  for (const Case& c : cases) {
    // The moves count from Add in every case, since MainMenu starts there anew: 75 is the left
    // arrow and 77 the right one, so two lefts go 0, 6, 5.
    for (int s : c.scans) h.ext(s);
    EXPECT_FALSE(RunMenu());
    EXPECT_EQ(Lit(), c.lit);
    EXPECT_EQ(Headless::text(0, 23, 5, static_cast<int>(std::strlen(c.msg))), c.msg);
    // Every other option is back in the bar colour.
    for (int o = 0; o < 7; ++o) {
      if (o != c.lit) {
        EXPECT_EQ(Headless::attr(0, 22, kOptionCol[o]), kBar) << o;
      }
    }
  }
}

TEST_F(MenuTest, MessagesOfOptionsThatCannotRun) {
  struct Case {
    const char* what;
    std::string keys;
    int sets;
    const char* msg;
  } cases[] = {
      {"Search without sets", "s", 0, " NO QUERY SPECIFIED YET "},
      {"Edit without sets", "e", 0, " NO QUERY SPECIFIED YET "},
      {"Display without hits", "D", 0, " NO RECORDS SELECTED YET "},
      {"Add to a full query", "A", 14, " TOO MANY SEARCH SETS "},
      {"Save without sets", "fs", 0, " NO QUERY SPECIFIED YET "},
  };
  for (const Case& c : cases) {
    // The count is set by hand for each case; 14 sets is already a full query, so Add has to
    // refuse a fifteenth.
    NumSets = c.sets;
    // The first set gets logic 0, as it has nothing before it to be joined to; the others get 1,
    // which the table shows as AND.
    for (int i = 0; i < c.sets; ++i) AddSet(i, "TITLE", '3', "HERON", "", i ? 1 : 0, 0, 1);
    // The bell counter keeps running across the cases, so each case compares with the value just
    // before its own keys.
    const int bells = h.bells();
    h.keys(c.keys);
    EXPECT_FALSE(RunMenu()) << c.what;   // waits with the message shown
    EXPECT_EQ(Message(c.msg), c.msg) << c.what;
    // The first cell of the message is its leading blank, which carries the message colour too.
    EXPECT_EQ(Headless::attr(0, 0, 39 - static_cast<int>(std::strlen(c.msg)) / 2), 0xCF) << c.what;
    EXPECT_EQ(h.bells(), bells + 1) << c.what;
    EXPECT_EQ(NumSets, c.sets) << c.what;
  }
}

TEST_F(MenuTest, AfterAMessageTheHeaderReturnsAndAddIsLit) {
  // The script is right arrow, Enter, then a key to dismiss the message. Without the last key the
  // run would stop under the message and the header could not be seen.
  h.ext(77).key(13).key(' ');   // Search with no sets, then the key the message waits for
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(Headless::text(0, 0, 2, 70), KX_Header);
  EXPECT_EQ(Headless::attr(0, 0, 30), 0x17);
  EXPECT_EQ(Lit(), 0);
}

TEST_F(MenuTest, ClearRemovesTheQueryAndTheHitsLine) {
  NumSets = 2;
  AddSet(0, "TITLE", '3', "HERON", "", 0, 0, 2);
  AddSet(1, "YEAR", '1', "1990", "1991", 1, 0, 2);
  Hits = 5;
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(Headless::text(0, 20, 65, 7), "HITS:  ");
  // The number is right-aligned in the 8 cells from 72 to 79, the end of the row.
  EXPECT_EQ(Headless::text(0, 20, 72, 8), "       5");
  EXPECT_EQ(Headless::attr(0, 20, 79), 0x30);

  // This second run starts from the query the first one showed, because the sets and the hit count
  // are globals.
  h.key('c');
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(NumSets, 0);
  EXPECT_EQ(Hits, 0);
  EXPECT_EQ(Headless::text(0, 5, 28, 29), " No current query conditions ");
  // All 15 cells from 65 to 79 must be blank, the label as well as the number.
  EXPECT_EQ(Headless::text(0, 20, 65, 15), std::string(15, ' '));
  EXPECT_EQ(Lit(), 0);
}

TEST_F(MenuTest, QueryTableLines) {
  NumSets = 4;
  AddSet(0, "TITLE", '3', "HERON", "", 0, 0, 12);
  AddSet(1, "YEAR", '1', "1990", "1993", 1, 0, 345);
  AddSet(2, "NOTES", '3', "GREY", "HERON", 2, 3, 7);
  AddSet(3, "NOTES", '3', "OTTER", "", 3, 0, 1234567);
  EXPECT_FALSE(RunMenu());
  const std::string row0 = Headless::text(0, 5, 0, 80);
  EXPECT_EQ(row0.substr(2, 3), "   ");
  EXPECT_EQ(row0.substr(8, 12), "TITLE       ");
  // A text term is shown from its first byte, unlike the numeric ones in the next row.
  EXPECT_EQ(row0.substr(23, 23), "HERON                  ");
  EXPECT_EQ(row0.substr(71, 7), "     12");
  const std::string row1 = Headless::text(0, 6, 0, 80);
  EXPECT_EQ(row1.substr(2, 3), "AND");
  EXPECT_EQ(row1.substr(23, 20), std::string(17, ' ') + "199");   // from the key's 3rd byte, "0" under " TO "
  EXPECT_EQ(row1.substr(43, 4), " TO ");
  // The second key is also shown from its third byte, but nothing covers its end: 23 - 2 = 21
  // cells, 17 blanks and all four digits.
  EXPECT_EQ(row1.substr(47, 21), std::string(17, ' ') + "1993");
  const std::string row2 = Headless::text(0, 7, 0, 80);
  EXPECT_EQ(row2.substr(2, 3), "OR ");
  EXPECT_EQ(row2.substr(23, 19), "GREY               ");
  // For a text index a second term means adjacency, so the joining word is ADJ instead of TO and
  // starts one column earlier, at 42.
  EXPECT_EQ(row2.substr(42, 5), " ADJ ");
  EXPECT_EQ(row2.substr(47, 5), "HERON");
  const std::string row3 = Headless::text(0, 8, 0, 80);
  EXPECT_EQ(row3.substr(2, 3), "NOT");
  // Seven digits fill the count column completely.
  EXPECT_EQ(row3.substr(71, 7), "1234567");
  EXPECT_EQ(Headless::attr(0, 5, 8), 0x30);
  EXPECT_EQ(Headless::ch(0, 5, 6), 0xBA);   // the separators survive the lines
  EXPECT_EQ(Headless::ch(0, 6, 69), 0xBA);
}

// A set of one stored term of the fixture's database, as the term dialog leaves it.
void RealSet(int i, const char* index, const char* word, int logic) {
  kxfix::TestDb& db = kxltest::Db();
  const int n = db.index_of(index);
  // The index must already be loaded by Start, as the number found here also selects the Index
  // entry used below.
  const kxfix::TermRange t = db.Find(n, word);
  SearchSetData& s = SearchSet[i];
  std::memset(&s, 0, sizeof s);
  std::memcpy(s.IndexName, Index[n].Name, sizeof s.IndexName);
  s.IndexNum = static_cast<int16_t>(n);
  s.DataFieldNum = Index[n].DataFieldNum;
  std::snprintf(s.Term1, sizeof s.Term1, "%-23s", t.term.c_str());
  s.IndexType = Index[n].Type;
  s.SearchType = static_cast<int16_t>(logic);
  s.Logic = static_cast<int16_t>(logic);
  s.Count = t.count;
  // The count and this address come from the same lookup and belong together: they tell the search
  // how many entries the term has and where they are.
  s.MainAddr = t.lv1_addr;
}

TEST_F(MenuTest, SearchWithHitsLightsDisplay) {
  NumSets = 1;
  RealSet(0, "NOTES", "heron", 0);
  h.key('s');
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(Hits, 2);
  EXPECT_EQ(Lit(), 2);
  EXPECT_EQ(Headless::text(0, 20, 72, 8), "       2");

  // A search that finds nothing says so and lights Add.
  NumSets = 2;
  RealSet(1, "TITLE", "otter", 1);
  // Title "heron" AND title "otter" have no record in common. The order of the two calls does not
  // matter, since each fills its own slot.
  RealSet(0, "TITLE", "heron", 0);
  h.key('s').key(' ');
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(Hits, 0);
  EXPECT_EQ(Lit(), 0);
}

TEST_F(MenuTest, SearchWithoutDiskSpaceKeepsSearchLit) {
  NumSets = 1;
  RealSet(0, "NOTES", "heron", 0);
  // Every drive now reports zero bytes free. The hook is removed right after the run so that
  // nothing later sees a full disk.
  plat::set_free_space_hook([](int) -> int64_t { return 0; });
  const int bells = h.bells();
  h.key('s');
  EXPECT_FALSE(RunMenu());   // waits under the message
  plat::set_free_space_hook(nullptr);
  EXPECT_EQ(Message(" NOT ENOUGH DISK SPACE TO RUN SEARCH "), " NOT ENOUGH DISK SPACE TO RUN SEARCH ");
  EXPECT_EQ(h.bells(), bells + 2);   // the space test's beep and the message's

  // The whole round: after the key the hit count is 0 and Search stays lit.
  Hits = 0;
  plat::set_free_space_hook([](int) -> int64_t { return 0; });
  h.key('s').key(' ');
  EXPECT_FALSE(RunMenu());
  plat::set_free_space_hook(nullptr);
  EXPECT_EQ(Hits, 0);
  EXPECT_EQ(Lit(), 1);
}

// A work folder that fills up (a file-size limit) or takes no file at all (a
// read-only mount): the search ends with its message, no hits and Search lit.
TEST_F(MenuTest, SearchIntoAFolderThatTakesNoWrites) {
  const std::string work = kxltest::Db().root() + "/WORK";
  kxtest::MakeDirs(work);
  const std::string not_writable = " CANNOT WRITE WORK FILES IN C:\\WORK ";
  // Four rounds: each kind of failure is run once up to its message and once with a key that
  // dismisses it.
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "full");
    const std::string message = read_only ? not_writable : " NOT ENOUGH DISK SPACE TO RUN SEARCH ";
    for (const bool whole_round : {false, true}) {
      NumSets = 1;
      RealSet(0, "NOTES", "heron", 0);
      ASSERT_TRUE(plat::change_dir("C:\\WORK"));   // after the set, which enters C:\KXFORGE
      Hits = 0;
      // Both guards are declared outside the branches so that the chosen one stays in force while
      // the menu runs.
      std::unique_ptr<kxtest::TestMount> mount;
      std::unique_ptr<kxtest::FileSizeLimit> limit;
      if (read_only) {
        mount = std::make_unique<kxtest::TestMount>(work, kxtest::TestMount::kReadOnly);
        ASSERT_TRUE(mount->ok()) << mount->error();
      } else {
        limit = std::make_unique<kxtest::FileSizeLimit>(8);
      }
      h.key('s');
      // Without this key the run ends under the message, which can then be read; with it the menu
      // comes back and shows which option is lit.
      if (whole_round) h.key(' ');
      EXPECT_FALSE(RunMenu());
      // The limits are lifted before the checks and before the next round prepares its set.
      limit.reset();
      mount.reset();
      if (!whole_round) {
        EXPECT_EQ(Message(message), message);
      } else {
        EXPECT_EQ(Hits, 0);
        EXPECT_EQ(Lit(), 1);
      }
    }
  }
  ASSERT_TRUE(plat::change_dir("C:\\KXFORGE"));
}

TEST_F(MenuTest, EditForgetsTheHitsAndLightsSearch) {
  NumSets = 1;
  RealSet(0, "NOTES", "heron", 0);
  Hits = 2;
  // A block such as an earlier search would leave behind. Edit takes it over and must null the
  // pointer along with the hit count, so the test does not free it.
  RecTag = static_cast<unsigned char*>(std::malloc(2));
  h.key('e').key(27);
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(Hits, 0);
  EXPECT_EQ(RecTag, nullptr);
  EXPECT_EQ(NumSets, 1);
  // The set itself survives, but its hits must be found again, hence Search and not Display.
  EXPECT_EQ(Lit(), 1);
}

TEST_F(MenuTest, QuitClearsTheScreenAndDeletesTheWorkFiles) {
  const std::string kit = kxltest::Db().kit_dir();
  // Created in capitals and looked up in small letters below, as names on a DOS drive ignore case.
  // The other file goes the opposite way round. Each is closed at once, since only its existence
  // matters.
  FILE* f = plat::dos_fopen("LEFTSIDE.VJD", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  f = plat::dos_fopen("riteside.vjd", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  h.key('q');   // a hot letter chooses at once
  // The one run in these tests that returns true, because Quit leaves the loop before the script
  // runs out.
  EXPECT_TRUE(RunMenu());
  EXPECT_FALSE(plat::file_exists("leftside.vjd"));
  EXPECT_FALSE(plat::file_exists("riteside.vjd"));
  EXPECT_EQ(Fields, nullptr);
  EXPECT_EQ(Index, nullptr);
  EXPECT_EQ(Headless::text(0, 0, 0, 80), std::string(80, ' '));
  EXPECT_EQ(Headless::attrs(0, 24, 0, 80), std::string(80, '\x07'));
}

TEST_F(MenuTest, EscInTheFirstDialogOfAddKeepsTheQuery) {
  h.key('a').key(27);
  EXPECT_FALSE(RunMenu());
  EXPECT_EQ(NumSets, 0);
  EXPECT_EQ(Lit(), 0);
}

TEST_F(MenuTest, ErrorMessageColumnAndExchangeScreen) {
  // Number 15 starts at column 39 - 21; it is on row 0 while the key is awaited.
  try {
    // With no key queued the call is cut off at its wait and the message remains; the second call
    // gets a key and returns normally.
    ShowErrorMessage(15, 0);
  } catch (const plat::ScriptExhausted&) {
  }
  EXPECT_EQ(Headless::text(0, 0, 18, 42), " SET FILE ERROR:  INVALID SEARCH SET FILE ");
  h.key(' ');
  ShowErrorMessage(15, 0);
  EXPECT_EQ(Headless::text(0, 0, 0, 18), "  KXLOCATE:  CD-RO");   // the header covers it again

  NumSets = 1;
  AddSet(0, "TITLE", '3', "HERON", "", 0, 0, 2);
  try {
    // Cut off in the same way, which leaves page 1 showing with the list of sets. Only the call
    // that gets a key switches back to page 0.
    ExchangeMainWindow();
  } catch (const plat::ScriptExhausted&) {
  }
  EXPECT_EQ(Headless::shown_page(), 1);
  EXPECT_EQ(Headless::text(1, 1, 30, 19), "SEARCH SETS DEFINED");
  EXPECT_EQ(Headless::text(1, 5, 8, 5), "TITLE");
  h.key(' ');
  ExchangeMainWindow();
  EXPECT_EQ(Headless::shown_page(), 0);
}

}  // namespace
