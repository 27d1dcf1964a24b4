// The query dialogs behind the main menu of the whole program: start-up reads the
// configuration the kit wrote, Add runs the dialog chain and the table shows the sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gets_env.h"
#include "platform/process.h"
#include "search/kxl_main.h"
#include "search/kxlocate.h"

namespace {

struct Exited {
  int code;
};

TEST(MainMenuAdd, TwoSetsThroughTheDialogChain) {
  kxfix::TestDb& db = getstest::SmallDb();
  getstest::Recorder h(false);
  plat::set_exit_hook([](int code) { throw Exited{code}; });
  std::vector<std::string> args = {"kxlocate", "DB", "C"};
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  try {
    KxlStartup(3, argv.data());
  } catch (const Exited& e) {
    FAIL() << "start-up ended with " << e.code;
  }
  ASSERT_EQ(NumIndexes, 3);
  // Add: TITLE, "salt". Add: Or, the list reopens on TITLE, two down to NOTES, "gull".
  h.key('a').key(13).keys("salt").key(13);
  h.key('a').ext(80).key(13).ext(80).ext(80).key(13).keys("gull").key(13);
  h.key('q');
  try {
    MainMenu();
  } catch (const Exited& e) {
    FAIL() << "ended with " << e.code;
  }
  EXPECT_EQ(h.steps_left(), 0u);
  ASSERT_EQ(NumSets, 2);
  kxfix::TermRange salt = db.Find(0, "SALT"), gull = db.Find(2, "GULL");
  EXPECT_EQ(getstest::Trim(SearchSet[0].Term1), "SALT");
  EXPECT_EQ(SearchSet[0].Count, salt.count);
  EXPECT_EQ(SearchSet[0].MainAddr, salt.lv1_addr);
  EXPECT_EQ(SearchSet[0].Logic, 0);
  EXPECT_EQ(getstest::Trim(SearchSet[1].Term1), "GULL");
  EXPECT_EQ(SearchSet[1].IndexNum, 2);
  EXPECT_EQ(SearchSet[1].MainAddr, gull.lv1_addr);
  EXPECT_EQ(SearchSet[1].Logic, 2);
  EXPECT_EQ(SearchSet[1].SearchType, 2);
  // The table before Quit: both sets with their operators and counts.
  getstest::Screen s = h.before(1);
  EXPECT_EQ(s.text(5, 8, 5), "TITLE");
  EXPECT_EQ(s.text(5, 23, 4), "SALT");
  EXPECT_EQ(s.text(6, 2, 3), "OR ");
  EXPECT_EQ(s.text(6, 23, 4), "GULL");
  EXPECT_EQ(s.text(5, 71, 7), "      2");
  plat::set_exit_hook(nullptr);
  KxlShutdown();
}

}  // namespace
