// The build driver with the real kit on a real terminal (a tmux pane): once the
// job has ended, and its last program has cleared the screen, the closing line
// says how the build ended, for a good build and for one its packer refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "tmux_pane.h"

namespace {

namespace fs = std::filesystem;
using kxtest::TempDir;
using kxtest::WriteFile;

const char kScript[] =
    "TITLE~ 1 0 S~ 1 C\r\n"
    "YEAR~ 1 0 N~ 0 N\r\n"
    "NOTE~ 0 0 S~ 0 C\r\n"
    "EOR~ 0 1 S~ 0 C\r\n";
const char kTmp[] =
    "NOTES.CFG\r\n\r\n\\DB\\NOTES.LV1~\r\n\\DB\\NOTES.LV2~\r\n\\DB\\NOTES.LV3~\r\n\\DB\\NOTES.VJD~\r\n"
    "\\DB\\NOTES.HLP~\r\n\\DB\\NOTES.YRS~\r\n3\r\n2\r\n0\r\nNotes~\r\n"
    "TITLE~ 3 0\r\nYEAR~ 1 1\r\nTITLE~ 40 C\r\nYEAR~ 4 N\r\nNOTE~ 40 C\r\n";

struct Case {
  const char* what;
  std::string tagged;
  std::string closing;     // the closing line
  std::string stopped_by;  // the first line of the stopping program's message, "" for none
  std::string state;       // the line after it: what a failed build leaves, "" for none
};

TEST(VjChainOnTerminal, TheClosingLineStaysAfterTheBuild) {
  const std::string tmux = kxtest::FindOnPath("tmux");
  ASSERT_FALSE(tmux.empty()) << "tmux is missing: sudo apt-get install -y tmux";
  const Case cases[] = {
      {"a good build",
       "{TITLE}Salt marsh{YEAR}1990{NOTE}high tide{EOR}\r\n{TITLE}Dunes{YEAR}1991{EOR}\r\n"
       "{TITLE}Heath{EOR}\r\n",
       "Data base \\DB\\NOTES built: 3 records, 2 indexes, ", "", ""},
      {"a misspelt tag in the second record",
       "{TITLE}Salt marsh{YEAR}1990{EOR}\r\n{TITEL}Dunes{EOR}\r\n",
       "The build of \\DB\\NOTES stopped at VJPACKER: ERROR in NOTES.TAG file, record 1:   "
       "Unknown data field name:  TITEL.", "ERROR IN VJPACKER.EXE",
       "The data base \\DB\\NOTES is not usable until it is built again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    const std::string kit = root.file("KXFORGE");
    kxtest::MakeDirs(kit);
    kxtest::MakeDirs(root.file("DB"));
    for (const char* p : {"vj_chain", "vjpacker", "vjpluck", "vjorderc", "vjordern", "vjfusec", "vjfusen",
                          "vjtallyc", "vjtallyn", "vjwhere", "vjsetup", "kxcmd"})
      fs::copy_file(kxtest::BinPath(p), kit + "/" + p);
    WriteFile(kit + "/NOTES.SCR", kScript);
    WriteFile(root.file("DB/NOTES.TMP"), kTmp);
    WriteFile(kit + "/NOTES.INF", "NOTES.TAG\r\n");
    WriteFile(kit + "/NOTES.TAG", c.tagged);
    WriteFile(kit + "/STOPWORD.LST", "THE\r\n");

    // The shell's own line after the run stands for the prompt that follows it.
    kxtest::TmuxPane t(tmux, 80, 25,
                       {"/bin/sh", "-c", "./vj_chain NOTES.INF '\\DB\\NOTES' NOTES.SCR; echo END-OF-RUN; sleep 5"},
                       {"KX_DRIVES=C=" + root.path(), "COMSPEC="}, kit);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.WaitForText("END-OF-RUN")) << t.Text();
    // Lines the terminal wrapped are read back whole.
    const std::string text = t.Cmd({"capture-pane", "-p", "-J", "-t", "t"}).out;
    const size_t at = text.find(c.closing);
    ASSERT_NE(at, std::string::npos) << text;
    // It comes after everything the steps showed: after a good build it is the
    // last line, after a stop it follows the stopping program's own message.
    const size_t end = text.find('\n', at);
    if (c.stopped_by.empty()) {
      EXPECT_EQ(text.compare(end + 1, 10, "END-OF-RUN"), 0) << text;
    } else {
      const size_t own = text.find(c.stopped_by);
      EXPECT_NE(own, std::string::npos) << text;
      EXPECT_LT(own, at) << text;
      // Then the state the stop left the database in, the driver's last line.
      EXPECT_EQ(text.compare(end + 1, c.state.size() + 1, c.state + "\n"), 0) << text;
    }
  }
}

}  // namespace
