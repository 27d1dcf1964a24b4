// Search-set files on the headless screen: the saved text byte for byte with its
// stamps, the first name proposed, and loading through the file selector with
// the label and stamp checks, the OR join of an appended query and the 14-set limit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "platform/headless.h"
#include "search/kxlocate.h"
#include "kxl_test_env.h"
#include "test_support.h"

namespace {

using plat::Headless;

// Sets a file's modification time to a local date and time (seconds 30, so that
// the minute is safe from rounding).
void SetTime(const std::string& host, int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = 30;
  // With -1, mktime works out whether daylight saving applies, so the hour given stays the local
  // wall-clock hour. With 0, 07/04/94 09:05 would come out as 10:05 in a zone on summer time, and
  // the stamp would not match.
  tm.tm_isdst = -1;
  auto target = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  namespace fs = std::filesystem;
  // The file clock may count from another epoch than the system clock, so the target is carried
  // over as a distance from now. The two now() calls lie a moment apart, which the 30 seconds
  // absorb.
  auto ft = fs::file_time_type::clock::now() +
            std::chrono::duration_cast<fs::file_time_type::duration>(target - std::chrono::system_clock::now());
  fs::last_write_time(host, ft);
}

// Builds a set as the query holds it, with names and terms padded with blanks to full width. The
// one number serves as both index and data field number.
SearchSetData Set(const char* index, int num, const char* t1, const char* t2, char type, int stype,
                  long count, long count2, long addr, long addr2, int logic, int dist) {
  SearchSetData s{};
  std::snprintf(s.IndexName, sizeof s.IndexName, "%-12s", index);
  s.IndexNum = static_cast<int16_t>(num);
  s.DataFieldNum = static_cast<int16_t>(num);
  std::snprintf(s.Term1, sizeof s.Term1, "%-23s", t1);
  // An empty second term stays zero bytes rather than 23 blanks, since the tests compare it with
  // "" and its saved form is "NULL".
  if (*t2) std::snprintf(s.Term2, sizeof s.Term2, "%-23s", t2);
  s.IndexType = type;
  s.SearchType = static_cast<int16_t>(stype);
  s.Count = static_cast<int32_t>(count);
  s.Count2 = static_cast<int32_t>(count2);
  s.MainAddr = static_cast<int32_t>(addr);
  s.Address2 = static_cast<int32_t>(addr2);
  s.Logic = static_cast<int16_t>(logic);
  s.AdjDist = static_cast<int16_t>(dist);
  return s;
}

// The label, then one line for each of DbName[1] to DbName[4]. The year is counted from 1900, so
// 1999 is 99, 2000 is 100 and 2001 is 101. Sizes and times must agree with the files made in
// SetUp.
const char kStamps[] =
    "KXLOCATE SEARCH SET FILE\r\n"
    "C:\\DB\\DB.LV1  03/05/101  14:07  123456 bytes\r\n"
    "C:\\DB\\DB.LV2  12/31/99  23:59  20 bytes\r\n"
    "C:\\DB\\DB.LV3  01/01/100  00:00  30 bytes\r\n"
    "C:\\DB\\DB.VJD  07/04/94  09:05  40 bytes\r\n";
// Field order: index name, index number, data field number, both terms, index type, search type,
// Count, Count2, MainAddr, Address2, Logic, AdjDist. In the YEAR line, 11 is the search type, 9
// the count, 80 and 120 the addresses, and the closing 1 0 the logic and distance. A blank stands
// before each line end.
const char kTwoSets[] =
    "\"TITLE       \" 0 0 \"WATER                  \" \"NULL\" 3 0 5 0 40 0 0 0 \r\n"
    "\"YEAR        \" 1 1 \"   1990                \" \"   1995                \" 1 11 9 0 80 120 1 0 \r\n";

// Each test gets its own directory mapped as drive C:, with C:\WORK current and a two-set query in
// the program's globals. SetName is not reset here, so it carries over from one test to the next
// within a process.
class SetFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    kxtest::MakeDirs(dir_.file("DB"));
    kxtest::MakeDirs(dir_.file("WORK"));
    struct F {
      const char* name;
      size_t size;
      int y, mo, d, h, mi;
    };
    const F files[] = {{"DB/DB.LV1", 123456, 2001, 3, 5, 14, 7},
                       {"DB/DB.LV2", 20, 1999, 12, 31, 23, 59},
                       {"DB/DB.LV3", 30, 2000, 1, 1, 0, 0},
                       {"DB/DB.VJD", 40, 1994, 7, 4, 9, 5}};
    for (const F& f : files) {
      kxtest::WriteFile(dir_.file(f.name), std::string(f.size, 'x'));
      // The time is set after the contents are written, because writing would move it to the
      // present.
      SetTime(dir_.file(f.name), f.y, f.mo, f.d, f.h, f.mi);
    }
    // The map comes first: the drive and directory calls below depend on C: leading to the
    // temporary directory.
    plat::set_drive_map("C=" + dir_.path());
    plat::set_drive(2);
    plat::change_dir("C:\\WORK");
    const char* names[] = {"C:\\KXFORGE\\DB.CFG", "C:\\DB\\DB.LV1", "C:\\DB\\DB.LV2", "C:\\DB\\DB.LV3",
                           "C:\\DB\\DB.VJD"};
    // DbName[0], the configuration file, is not created and has no line in kStamps; the other four
    // are the stamped files.
    for (int i = 0; i < 5; ++i) std::strcpy(DbName[i], names[i]);
    SearchSet[0] = Set("TITLE", 0, "WATER", "", '3', 0, 5, 0, 40, 0, 0, 0);
    SearchSet[1] = Set("YEAR", 1, "   1990", "   1995", '1', 11, 9, 0, 80, 120, 1, 0);
    NumSets = 2;
  }
  void TearDown() override { plat::set_drive_map(""); }

  std::string Host(const std::string& name) { return dir_.file(name); }

  // Saves the query to C:\WORK\<name> (the name typed over the proposal).
  void SaveAs(const std::string& name) {
    // While SetName is empty, a save puts its own proposal there and would overwrite the name
    // wanted. A save cancelled with Esc uses that up; from then on whatever SetName holds is
    // proposed, so filling it in stands for typing.
    if (SetName[0] == '\0') {  // past the first save's proposal
      Headless first;
      first.key(27);
      SaveSetFile();
    }
    Headless h;
    std::snprintf(SetName, sizeof SetName, "C:\\WORK\\%s", name.c_str());
    h.key(13);
    // ASSERT_EQ needs a function returning void, and on failure it leaves this helper, not the
    // test that called it.
    ASSERT_EQ(SaveSetFile(), 1);
  }

  // Loads by typing the start of the file's name in the selector.
  int Load(const std::string& speed) {
    Headless h;
    h.keys(speed).key(13);
    // The tests expect 2 for a loaded file, 0 for a cancelled choice, -1 for a wrong label and -2
    // for stamps or sets that do not fit. The screen checks below hold for whichever result comes
    // back.
    int r = LoadSetFile();
    EXPECT_EQ(Headless::shown_page(), 0);
    EXPECT_TRUE(Headless::cursor_hidden());
    return r;
  }

  // The first save proposes its name once a process: where a save or load ran
  // before in this one, the test runs again alone in a process of its own.
  static bool RanInItsOwnProcess() {
    // An empty SetName means no proposal has been made yet, so the caller runs its body here. The
    // child process starts in that state too, which keeps it from starting another.
    if (SetName[0] == '\0') return false;
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    const kxtest::RunResult r =
        kxtest::Run(std::filesystem::read_symlink("/proc/self/exe").string(),
                    {std::string("--gtest_filter=") + t->test_suite_name() + "." + t->name()}, ".");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The exit code alone is not enough, as a filter that matches no test can also end with 0.
    // This line proves that the one test ran.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test."), std::string::npos) << r.out;
    return true;
  }

  kxtest::TempDir dir_;
};

TEST_F(SetFiles, FirstSaveProposesTheCurrentDirectoryAndWritesLabelStampsAndSets) {
  if (RanInItsOwnProcess()) return;
  Headless h;
  h.key(13);
  EXPECT_EQ(SaveSetFile(), 1);
  EXPECT_STREQ(SetName, "C:\\WORK\\SEARCH.SET");
  EXPECT_EQ(kxtest::ReadFile(Host("WORK/SEARCH.SET")), std::string(kStamps) + kTwoSets);
  // Later saves propose the last name again.
  Headless h2;
  // Esc makes the save return 0, but the proposed name stays in SetName and can be checked.
  h2.key(27);
  EXPECT_EQ(SaveSetFile(), 0);
  EXPECT_STREQ(SetName, "C:\\WORK\\SEARCH.SET");
}

TEST_F(SetFiles, FirstSaveAtTheRootHasOneBackslash) {
  if (RanInItsOwnProcess()) return;
  // The root already ends in a backslash, where C:\WORK needs one added before the file name.
  plat::change_dir("\\");
  Headless h;
  h.key(27);
  EXPECT_EQ(SaveSetFile(), 0);
  EXPECT_STREQ(SetName, "C:\\SEARCH.SET");
  EXPECT_FALSE(kxtest::FileExists(Host("SEARCH.SET")));
  EXPECT_EQ(Headless::text(0, 21, 0, 10), std::string(10, ' ')) << "rows 21 to 24 put back";
}

TEST_F(SetFiles, SaveFailsWhenADatabaseFileCannotBeStamped) {
  // No such file was made in SetUp, so there is no size or time to write for it.
  std::strcpy(DbName[3], "C:\\DB\\NONE.LV3");
  Headless h;
  h.key(13);
  EXPECT_EQ(SaveSetFile(), 0);
}

TEST_F(SetFiles, LoadAppendsAndJoinsTheFirstLoadedSetWithOr) {
  SaveAs("TWO.SET");
  struct Case {
    int before;   // sets already in the query
    int after;
  };
  // The third case has room for one more set: 13 + 2 would pass the limit of 14, so the second
  // loaded set is dropped, yet the load still returns 2.
  for (Case c : {Case{0, 2}, Case{2, 4}, Case{13, 14}}) {
    NumSets = c.before;
    for (int i = 0; i < c.before; ++i) SearchSet[i] = Set("X", 0, "Y", "", '3', i ? 1 : 0, 1, 0, 0, 0, i ? 1 : 0, 0);
    ASSERT_EQ(Load("TW"), 2) << c.before;
    ASSERT_EQ(NumSets, c.after);
    const SearchSetData& first = SearchSet[c.before];
    EXPECT_STREQ(first.IndexName, "TITLE       ");
    EXPECT_STREQ(first.Term1, "WATER                  ");
    EXPECT_STREQ(first.Term2, "");
    EXPECT_EQ(first.Count, 5);
    EXPECT_EQ(first.MainAddr, 40);
    // The set was saved with logic 0 and search type 0, as the first of its query. Behind other
    // sets both become 2, for OR; in an empty query both stay 0.
    EXPECT_EQ(first.Logic, c.before ? 2 : 0);
    EXPECT_EQ(first.SearchType, c.before ? 2 : 0);
    if (c.after - c.before == 2) {
      const SearchSetData& second = SearchSet[c.before + 1];
      EXPECT_STREQ(second.Term2, "   1995                ");
      EXPECT_EQ(second.IndexType, '1');
      EXPECT_EQ(second.SearchType, 11);
      EXPECT_EQ(second.Count, 9);
      EXPECT_EQ(second.MainAddr, 80);
      EXPECT_EQ(second.Address2, 120);
      // The second set keeps its saved logic and search type, since it still follows the set it
      // was saved after.
      EXPECT_EQ(second.Logic, 1);
    }
    // Set i is shown on row 5 + i, with its operator at column 2; a first set has blanks there.
    EXPECT_EQ(Headless::text(0, 5 + c.before, 2, 3), c.before ? "OR " : "   ");
  }
}

TEST_F(SetFiles, ARangeLoadedAfterSetsJoinsWithOrAsARange) {
  SearchSet[0] = Set("YEAR", 1, "   1990", "   1995", '1', 10, 9, 0, 80, 120, 0, 0);
  NumSets = 1;
  SaveAs("RANGE.SET");
  ASSERT_EQ(Load("RA"), 2);
  ASSERT_EQ(NumSets, 2);
  // Ranges keep their 10 in the search type: saved as 10 with logic 0, the set becomes 12 with
  // logic 2 when joined by OR.
  EXPECT_EQ(SearchSet[1].SearchType, 12);
  EXPECT_EQ(SearchSet[1].Logic, 2);
}

TEST_F(SetFiles, RefusedFiles) {
  SaveAs("GOOD.SET");
  const std::string good = kxtest::ReadFile(Host("WORK/GOOD.SET"));
  struct Case {
    const char* what;
    std::string text;
    int result;
  };
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    // The text in from must occur in the good file, otherwise find gives npos and replace throws.
    // The first match is the one changed.
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  // A wrong label gives -1 and a wrong stamp -2. The year is compared as written, so 01 does not
  // stand for 101, while the case of a path does not matter. The cut at 100 characters falls
  // inside the DB.LV2 line, after "23:5".
  const Case cases[] = {
      {"label with a trailing blank", replace("SET FILE\r\n", "SET FILE \r\n"), -1},
      {"another text file", "just some notes\r\n", -1},
      {"size differs", replace("123456 bytes", "123457 bytes"), -2},
      {"minute differs", replace("14:07", "14:08"), -2},
      {"year differs", replace("03/05/101", "03/05/01"), -2},
      {"other drive", replace("C:\\DB\\DB.LV2", "D:\\DB\\DB.LV2"), -2},
      {"stamps cut short", std::string(kStamps).substr(0, 100), -2},
      {"path in lower case", replace("C:\\DB\\DB.VJD", "c:\\db\\db.vjd"), 2},
  };
  for (const Case& c : cases) {
    kxtest::WriteFile(Host("WORK/GOOD.SET"), c.text);
    NumSets = 0;
    EXPECT_EQ(Load("GO"), c.result) << c.what;
    // A refused file leaves the query as it was, here empty.
    EXPECT_EQ(NumSets, c.result == 2 ? 2 : 0) << c.what;
  }
}

TEST_F(SetFiles, ASecondTermBeginningWithNullIsEmpty) {
  // The first four letters decide, in either case: "null" and "NULLABLE" both load as an empty
  // term, while "NUL" is one letter short and is kept.
  std::string text = std::string(kStamps) +
                     "\"TITLE       \" 0 0 \"A\" \"null\" 3 0 5 0 40 0 0 0 \r\n"
                     "\"TITLE       \" 0 0 \"B\" \"NULLABLE\" 3 10 5 0 40 0 1 0 \r\n"
                     "\"TITLE       \" 0 0 \"C\" \"NUL\" 3 10 5 0 40 0 1 0 \r\n";
  kxtest::WriteFile(Host("WORK/NULLS.SET"), text);
  NumSets = 0;
  ASSERT_EQ(Load("NU"), 2);
  ASSERT_EQ(NumSets, 3);
  EXPECT_STREQ(SearchSet[0].Term2, "");
  EXPECT_STREQ(SearchSet[1].Term2, "");
  EXPECT_STREQ(SearchSet[2].Term2, "NUL");
}

TEST_F(SetFiles, CancelledSelectionLoadsNothing) {
  Headless h;
  h.key(27);
  EXPECT_EQ(LoadSetFile(), 0);
  EXPECT_EQ(NumSets, 2);
  EXPECT_EQ(Headless::shown_page(), 0);
}

TEST_F(SetFiles, ANameThatCannotBeOpenedIsAskedForAgain) {
  // This also gets the first proposal out of the way, so that the name set below is the one
  // offered.
  SaveAs("FIRST.SET");
  Headless h;
  std::strcpy(SetName, "C:\\WORK");  // a directory: "already exists", Enter overwrites, the open fails
  h.key(13).key(13).key(' ').key(27);
  EXPECT_EQ(SaveSetFile(), 0);
  // The space dismisses the message and the Esc answers the prompt that follows. Had the prompt
  // not returned, a key would be left over.
  EXPECT_EQ(h.steps_left(), 0u) << "the name prompt came back after the message";
}

// ---- Sets checked against the database they are loaded into -------------------------------

// The fixture's database started as the program starts it: a set whose numbers stay
// inside the level files must still be the set its terms give, with codes the dialogs
// write, or the whole file is refused.
class LoadedSets : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(kxltest::Start({"DB", "C"}), -1); }
  void TearDown() override { kxltest::Finish(); }

  // For a single term the search type equals the logic, 0 for a first set and 2 for one joined by
  // OR, so one argument fills both.
  static SearchSetData TermSet(const kxfix::TermRange& t, int logic) {
    const int n = kxltest::Db().index_of("NOTES");
    SearchSetData s = Set("NOTES", n, t.term.c_str(), "", '3', logic, t.count, 0, t.lv1_addr, 0, logic, 0);
    // The data field number comes from the index table, replacing the copy of the index number
    // that Set put there.
    s.DataFieldNum = Index[n].DataFieldNum;
    return s;
  }
  // Writes a set in the saved format, so that altered sets can be put in a file without going
  // through the program's own save.
  static std::string Line(const SearchSetData& s) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "\"%s\" %d %d \"%s\" \"%s\" %c %d %ld %ld %ld %ld %d %d \r\n", s.IndexName,
                  s.IndexNum, s.DataFieldNum, s.Term1, s.Term2[0] ? s.Term2 : "NULL", s.IndexType, s.SearchType,
                  static_cast<long>(s.Count), static_cast<long>(s.Count2), static_cast<long>(s.MainAddr),
                  static_cast<long>(s.Address2), s.Logic, s.AdjDist);
    return buf;
  }
};

TEST_F(LoadedSets, ASetThatIsNotItsTermsIsRefused) {
  kxfix::TestDb& db = kxltest::Db();
  const int notes = db.index_of("NOTES");
  const kxfix::TermRange heron = db.Find(notes, "heron"), grey = db.Find(notes, "grey");
  ASSERT_GT(heron.count, 0);
  ASSERT_GT(grey.count, 0);
  const SearchSetData first = TermSet(heron, 0), second = TermSet(grey, 2);
  SearchSet[0] = first;
  SearchSet[1] = second;
  NumSets = 2;
  {
    Headless h;
    h.key(13);
    ASSERT_EQ(SaveSetFile(), 1);
  }
  std::string host;
  ASSERT_TRUE(plat::resolve(SetName, host)) << SetName;
  const std::string saved = kxtest::ReadFile(host);
  size_t stamps = 0;
  // Steps over the label and the four stamp lines, leaving stamps at the first character of the
  // first set.
  for (int line = 0; line < 5; ++line) stamps = saved.find('\n', stamps) + 1;
  ASSERT_EQ(saved.substr(stamps), Line(first) + Line(second)) << "the lines written as the program writes them";
  // A posting takes 8 bytes, so this is the number from grey's address to the end of the file: a
  // count that stays within the file but exceeds the term's own.
  const int64_t lv1_left = (plat::file_size(DBFile[1]) - grey.lv1_addr) / 8;

  const struct {
    const char* what;
    std::function<void(SearchSetData&)> change;
  } cases[] = {
      {"another term's address", [&](SearchSetData& s) { s.MainAddr = heron.lv1_addr; }},
      {"one posting more", [](SearchSetData& s) { ++s.Count; }},
      {"every posting to the end of the file", [&](SearchSetData& s) { s.Count = static_cast<int32_t>(lv1_left); }},
      {"logic 0 after the first set", [](SearchSetData& s) { s.Logic = 0; }},
      {"logic -1", [](SearchSetData& s) { s.Logic = -1; }},
      {"logic 7", [](SearchSetData& s) { s.Logic = 7; }},
      {"search code -1", [](SearchSetData& s) { s.SearchType = -1; }},
      {"search code 7", [](SearchSetData& s) { s.SearchType = 7; }},
      {"distance 10", [](SearchSetData& s) { s.AdjDist = 10; }},
      {"distance -1", [](SearchSetData& s) { s.AdjDist = -1; }},
      {"another index", [](SearchSetData& s) { s.IndexNum = static_cast<int16_t>(s.IndexNum == 0 ? 1 : 0); }},
  };
  for (const auto& c : cases) {
    SearchSetData bad = second;
    c.change(bad);
    // The label, stamps and first set stay valid, so the result hangs on the one field changed in
    // the second set. Even the good first set must not be appended.
    kxtest::WriteFile(host, saved.substr(0, stamps) + Line(first) + Line(bad));
    NumSets = 0;
    Headless h;
    h.keys("SE").key(13);
    EXPECT_EQ(LoadSetFile(), -2) << c.what;
    EXPECT_EQ(NumSets, 0) << c.what << ": nothing appended";
  }
  // The unaltered file must still load, which shows that the refusals above came from the changes.
  kxtest::WriteFile(host, saved);
  NumSets = 0;
  Headless h;
  h.keys("SE").key(13);
  EXPECT_EQ(LoadSetFile(), 2);
  ASSERT_EQ(NumSets, 2);
  EXPECT_EQ(SearchSet[1].MainAddr, grey.lv1_addr);
  EXPECT_EQ(SearchSet[1].Count, grey.count);
}

}  // namespace
