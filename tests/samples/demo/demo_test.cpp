// samples/demo.sh as a user meets it: the first run builds the field notes and the
// package list (here from a small status file) with their help files, every entry
// of the demo menus works from there, and a second run rebuilds only what the demo
// makes, keeping saved search sets, outputs and the databases they were made for.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"
#include "tmux_pane.h"

namespace {

using kxtest::FileExists;
using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::WriteFile;

const char kStatus[] =
    "Package: alpha\n"
    "Status: install ok installed\n"
    "Section: utils\n"
    "Installed-Size: 120\n"
    "Maintainer: A Person <a@example.org>\n"
    "Version: 1.0\n"
    "Description: the first test package\n"
    " It reads a paragraph of text\n"
    " over two lines.\n"
    " .\n"
    "  * a verbatim line\n"
    "\n"
    "Package: beta\n"
    "Status: install ok installed\n"
    "Section: libs\n"
    "Installed-Size: 4000\n"
    "Version: 2.0\n"
    "Description: the second test package\n";

class Demo : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(dir_.file("status"), kStatus); }

  std::string demo() const { return dir_.file("demo"); }
  std::string kit() const { return demo() + "/KXFORGE"; }

  RunResult RunDemo() {
    return kxtest::Run("/bin/bash", {std::string(KX_SOURCE_DIR) + "/samples/demo.sh", KX_BIN_DIR, demo()},
                       dir_.path(), {{"KX_DEMO_STATUS", dir_.file("status")}});
  }
  // A program of the kit folder, run there with drive C as the demo folder.
  RunResult RunKit(const std::string& program, const std::vector<std::string>& args,
                   const std::string& keys = "") {
    return kxtest::Run(kit() + "/" + program, args, kit(), {{"KX_DRIVES", "C=" + demo()}}, keys);
  }

  // The date of every file and folder of the demo.
  std::map<std::string, std::filesystem::file_time_type> Dates() const {
    std::map<std::string, std::filesystem::file_time_type> dates;
    for (const auto& f : std::filesystem::recursive_directory_iterator(demo()))
      dates[f.path().string()] = std::filesystem::last_write_time(f.path());
    return dates;
  }

  kxtest::TempDir dir_;
};

// The program lines of a menu data file: path, then the argument vector.
std::vector<std::vector<std::string>> MenuEntries(const std::string& text) {
  std::vector<std::vector<std::string>> entries;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("C:\\KXFORGE\\", 0) != 0) continue;
    std::vector<std::string> pieces;
    for (size_t p = 0, c; (c = line.find(',', p)) != std::string::npos; p = c + 1) pieces.push_back(line.substr(p, c - p));
    entries.push_back(pieces);
  }
  return entries;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(Demo, EveryMenuEntryWorksFromTheFirstRun) {
  RunResult r = RunDemo();
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  for (const char* f : {"KXLOCATE.HLP", "DEMO.CFG"}) EXPECT_TRUE(FileExists(kit() + "/" + f)) << f;
  for (const char* f : {"DB/PKGS.CFG", "DB/PKGS.HLP", "DEMO/DEMO.HLP"}) EXPECT_TRUE(FileExists(demo() + "/" + f)) << f;

  // What each database's help begins with, as F1 and "Database info" show it.
  const std::map<std::string, std::string> db_help = {
      {"DEMO", "SALTMARSH POINT FIELD NOTES 1987-1993"}, {"\\DB\\PKGS", "PACKAGES INSTALLED ON THIS MACHINE"}};
  int searches = 0, tools = 0;
  for (const char* menu : {"KXPICK.MNU", "KXTOOLS.MNU"}) {
    for (const std::vector<std::string>& e : MenuEntries(ReadFile(kit() + "/" + menu))) {
      ASSERT_GE(e.size(), 2u) << menu;
      SCOPED_TRACE(e[0] + " " + (e.size() > 2 ? e[2] : ""));
      const std::string name = Upper(e[1]);
      std::vector<std::string> args(e.begin() + 2, e.end());
      if (name == "KXPICK") {  // a sub-menu: its data file is there
        ASSERT_EQ(args.size(), 1u);
        EXPECT_TRUE(FileExists(kit() + "/" + args[0].substr(args[0].rfind('\\') + 1)));
        continue;
      }
      // Every other entry runs a batch file of the kit folder through the interpreter.
      ASSERT_EQ(name, "KXCMD");
      ASSERT_GE(args.size(), 2u);
      EXPECT_EQ(args[0], "/C");
      EXPECT_TRUE(FileExists(kit() + "/" + args[1]));
      if (args[1] == "SEARCH.BAT") {
        ++searches;
        ASSERT_EQ(args.size(), 5u);
        // F1 in the main menu, then "Database info": the database opened and its
        // help file is where its configuration says. (Each run ends when its input
        // runs out, which the program waits a while to be sure of.)
        RunResult db = RunKit("kxcmd", args, "\x1bOP\r");
        EXPECT_NE(db.out.find(db_help.at(args[2])), std::string::npos) << db.out;
        if (searches == 1) {  // "Program info": the program's help beside it in the kit folder
          RunResult prog = RunKit("kxcmd", args, "\x1bOPp");
          EXPECT_NE(prog.out.find("MAIN MENU"), std::string::npos) << prog.out;
        }
      } else {
        ++tools;
        RunResult t = RunKit("kxcmd", args);
        EXPECT_EQ(t.exit_code, 0) << t.out << t.err;
        for (const auto& f : std::filesystem::directory_iterator(kit()))
          EXPECT_NE(f.path().extension(), ".ERR") << f.path();
        if (args[1] == "LEVELS.BAT") {  // the summary under its headings, until a key
          EXPECT_NE(t.out.find("blocks  block  block    address    address offset\n     2   1000"),
                    std::string::npos) << t.out;
          EXPECT_NE(t.out.find("Press any key to continue"), std::string::npos) << t.out;
        }
      }
    }
  }
  EXPECT_EQ(searches, 2);
  EXPECT_EQ(tools, 2);
  EXPECT_TRUE(FileExists(demo() + "/DEMO/SIZE.TXT"));   // the tools menu's level summary
}

TEST_F(Demo, ASecondRunKeepsTheUsersFilesAndUnchangedDatabases) {
  ASSERT_EQ(RunDemo().exit_code, 0);
  const std::map<std::string, std::string> mine = {
      {kit() + "/SEARCH.SET", "KXLOCATE SEARCH SET FILE\r\n"},
      {kit() + "/OUTPUT.ASC", "PACKAGE     alpha\r\n\r\n"},
      {demo() + "/DB/NOTES.TXT", "mine\r\n"}};
  for (const auto& f : mine) WriteFile(f.first, f.second);
  const std::vector<std::string> built = {demo() + "/DB/PKGS.VJD", demo() + "/DEMO/DEMO.VJD", kit() + "/DEMO.CFG"};
  std::vector<std::filesystem::file_time_type> before;
  for (const std::string& f : built) before.push_back(std::filesystem::last_write_time(f));

  const std::map<std::string, std::filesystem::file_time_type> dates = Dates();

  RunResult again = RunDemo();
  ASSERT_EQ(again.exit_code, 0) << again.out << again.err;
  for (const auto& f : mine) EXPECT_EQ(ReadFile(f.first), f.second) << f.first;
  // Nothing changed, so nothing is written: every file and folder keeps its date.
  const auto after = Dates();
  EXPECT_EQ(after.size(), dates.size());
  for (const auto& d : dates) EXPECT_TRUE(after.count(d.first) && after.at(d.first) == d.second) << d.first;
  // A search set saved against a database holds its files' dates: they stay.
  for (size_t i = 0; i < built.size(); ++i)
    EXPECT_EQ(std::filesystem::last_write_time(built[i]), before[i]) << built[i];
  EXPECT_NE(again.out.find("is up to date"), std::string::npos) << again.out;

  // A changed package list builds that database again, and only that one.
  const std::string old_vjd = ReadFile(built[0]);
  WriteFile(dir_.file("status"), std::string(kStatus) +
                                     "\nPackage: gamma\nStatus: install ok installed\nDescription: a third\n");
  ASSERT_EQ(RunDemo().exit_code, 0);
  EXPECT_GT(ReadFile(built[0]).size(), old_vjd.size());
  EXPECT_EQ(std::filesystem::last_write_time(built[1]), before[1]);
  for (const auto& f : mine) EXPECT_EQ(ReadFile(f.first), f.second) << f.first;
}

// The rebuild of the tools menu on a terminal, with a misspelt tag in the field
// notes: the packer's message and the driver's closing line stay on the screen
// until a key, and then the menu comes back; the search of the database it left
// unusable says so instead of flashing past.
TEST_F(Demo, AFailedRebuildFromTheMenuStaysInView) {
  const std::string tmux = kxtest::FindOnPath("tmux");
  ASSERT_FALSE(tmux.empty()) << "tmux is missing: sudo apt-get install -y tmux";
  ASSERT_EQ(RunDemo().exit_code, 0);
  std::string notes = ReadFile(kit() + "/NOTES2.TAG");
  const size_t tag = notes.find("{TITLE}");
  ASSERT_NE(tag, std::string::npos);
  WriteFile(kit() + "/NOTES2.TAG", notes.replace(tag, 7, "{TITEL}"));

  kxtest::TmuxPane t(tmux, 80, 25, {"./kxpick", "KXPICK.MNU"}, {"KX_DRIVES=C=" + demo(), "KX_MOUSE=off"}, kit());
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("Kit tools")) << t.Text();
  t.Keys({"t"});
  ASSERT_TRUE(t.WaitForText("Rebuild the field notes")) << t.Text();
  t.Keys({"r"});
  ASSERT_TRUE(t.WaitForText("Press any key to continue")) << t.Text();
  const std::string shown = t.Cmd({"capture-pane", "-p", "-J", "-t", "t"}).out;
  EXPECT_NE(shown.find("Unknown data field name:  TITEL."), std::string::npos) << shown;
  EXPECT_NE(shown.find("The build of \\DEMO\\DEMO stopped at VJPACKER: ERROR in NOTES2.TAG file"),
            std::string::npos) << shown;
  t.Keys({"x"});
  ASSERT_TRUE(t.WaitFor([&] {
    const std::string s = t.Text();
    return s.find("KXPICK 7.3") != std::string::npos && s.find("Rebuild the field notes") != std::string::npos &&
           s.find("Press any key") == std::string::npos;
  })) << t.Text();

  // The build deleted the old level files before its packer stopped.
  ASSERT_FALSE(FileExists(demo() + "/DEMO/DEMO.LV1"));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitForText("Search the field notes")) << t.Text();
  t.Keys({"n"});
  ASSERT_TRUE(t.WaitForText("Press any key to continue")) << t.Text();
  EXPECT_NE(t.Text().find("The data base \\DEMO\\DEMO is not built"), std::string::npos) << t.Text();
}

// A search left open in another terminal runs the kit folder's kxlocate; a new
// build of the programs still replaces it, and the running one goes on.
TEST_F(Demo, ARunningProgramOfTheKitIsReplaced) {
  ASSERT_EQ(RunDemo().exit_code, 0);
  const std::string busy = kit() + "/kxlocate";
  std::filesystem::copy_file("/bin/sleep", busy, std::filesystem::copy_options::overwrite_existing);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(busy.c_str(), "kxlocate", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 100 && ReadFile("/proc/" + std::to_string(pid) + "/comm").rfind("kxlocate", 0) != 0; ++i)
    usleep(10000);
  RunResult again = RunDemo();
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  EXPECT_EQ(ReadFile(busy), ReadFile(std::string(KX_BIN_DIR) + "/kxlocate"));
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);   // still running from the file it started from
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
}

}  // namespace
