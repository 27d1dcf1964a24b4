// kxlocate on a real terminal (a tmux pane), over a database the kit builds: idle at
// the main menu it sleeps; in the hit browser a click on the "<G> Goto Rec" legend
// that is held longer than the mouse delay opens the prompt, and the release of
// that click does not close it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "db_fixture.h"
#include "tmux_pane.h"

namespace {

TEST(BrowseTerminal, IdleMenuSleepsAndAHeldGotoClickLeavesThePromptOpen) {
  const std::string tmux = kxtest::FindOnPath("tmux");
  ASSERT_FALSE(tmux.empty()) << "tmux is missing: sudo apt-get install -y tmux";
  kxfix::TestDb db;
  std::vector<std::string> records;
  for (int i = 1; i <= 5; ++i) records.push_back("{TITLE}Salt marsh " + std::to_string(i) + "\n");
  kxfix::DbSpec layout;
  layout.fields = {{"TITLE", 'C'}};
  ASSERT_TRUE(db.Build(records, layout)) << db.log();
  kxtest::TmuxPane t(tmux, 80, 25, {kxtest::BinPath("kxlocate"), "DB", "C"}, {"KX_DRIVES=" + db.drive_map()},
                     db.kit_dir());
  ASSERT_TRUE(t.ok());
  auto step = [&](const std::vector<std::string>& keys, const std::string& then) {
    t.Keys(keys);
    return t.WaitForText(then);
  };
  ASSERT_TRUE(t.WaitForText("Add")) << t.Text();
  ASSERT_TRUE(step({"a"}, "TITLE")) << t.Text();
  ASSERT_TRUE(step({"Enter"}, "SALT")) << t.Text();
  t.Keys({"-l", "salt"});
  ASSERT_TRUE(step({"Enter"}, "HITS:")) << t.Text();
  // Idle at the main menu the program sleeps: a handful of wake-ups in two seconds
  // at most (it used to poll the terminal some 425 times a second).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long before = t.Wakeups();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_LE(t.Wakeups() - before, 10) << "wake-ups at the idle main menu in two seconds";
  ASSERT_TRUE(step({"s"}, "HITS:         5")) << t.Text();
  ASSERT_TRUE(step({"d"}, "RECORD 1      OF 5")) << t.Text();
  // Pressed on "<G>  Goto Rec" (row 22, columns 53-66), held past the mouse delay.
  t.Bytes("\x1b[<0;56;23M");
  ASSERT_TRUE(t.WaitForText("GO TO RECORD NUMBER:")) << t.Text();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  t.Bytes("\x1b[<0;56;23m");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_NE(t.Text().find("GO TO RECORD NUMBER:"), std::string::npos) << "closed by the release\n" << t.Text();
  t.Keys({"3", "Enter"});
  EXPECT_TRUE(t.WaitForText("RECORD 3      OF 5")) << t.Text();
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitForText("HITS:")) << t.Text();
  t.Keys({"q"});
  EXPECT_TRUE(t.WaitFor([&] { return t.Show("#{pane_dead}") == "1"; })) << t.Text();
}

}  // namespace
