// The build driver over a kit of stand-in programs: the order of starts and deletions,
// the screens, the stop rules, and the checks that end it before anything is touched.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "stub_kit.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::StubKit;
using kxtest::WriteFile;

// Input list, database name and script, in the order the driver takes them. The names have no
// path, so they resolve only when the driver is started in the kit folder.
const std::vector<std::string> kArgs = {"DB.INF", "DB", "DB.SCR"};

// A string shorter than the prefix compares unequal rather than throwing, because the comparison
// starts at position 0 and is cut at the string's end.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::string Dos(const std::string& command) { return "kxcmd|COMSPEC|/C|" + command; }

// The whole run over kStubScript: fields 0 (C), 2 (n) and 3 (D) are indexed.
std::vector<std::string> FullRun() {
  // These five lines come once, before any field, so a stop at the packer leaves a log of exactly
  // 5 lines.
  std::vector<std::string> log = {Dos("CLS"), Dos("DEL \\KXFORGE\\VJ*.ERR"), Dos("DEL SIZE.TXT"),
                                  Dos("DEL XTRACTED.TXT"), "vjpacker|VJPACKER|DB.INF|DB|DB.SCR"};
  // Field 1 (NOTE) has index flag 0 and is passed over, yet it still counts as a position, hence
  // 0, 2, 3. The date field goes through the character programs, so its kind is C.
  struct Field { const char* num; const char* kind; } fields[] = {{"0", "C"}, {"2", "N"}, {"3", "C"}};
  for (const Field& f : fields) {
    // A log line starts with the program's file name and then its argument vector, whose first
    // entry is in capitals; k serves the one and K the other.
    std::string k = f.kind[0] == 'N' ? "n" : "c", K = f.kind;
    log.push_back(std::string("vjpluck|VJPLUCK|DB.VJD|DB.SCR|") + f.num);
    log.push_back("vjorder" + k + "|VJORDER" + K);
    // Each intermediate file is deleted as soon as the next program has used it. A field adds
    // seven lines, so the whole log has 5 + 3 * 7 + 2 = 28.
    log.push_back(Dos("DEL XTRACTED.TXT"));
    log.push_back("vjfuse" + k + "|VJFUSE" + K);
    log.push_back(Dos("DEL SORTED.TXT"));
    log.push_back("vjtally" + k + "|VJTALLY" + K + "|1000|DB");
    log.push_back(Dos("DEL MERGED.TXT"));
  }
  // The last two programs run once per build, after all fields, and they run even when no field is
  // indexed.
  log.push_back("vjwhere|VJWHERE|DB.LV4|SIZE.TXT");
  log.push_back("vjsetup|VJSETUP|DB.TMP|SIZE.TXT");
  return log;
}

// The first n entries; n must not exceed v.size(), since the end iterator is computed without a
// check.
std::vector<std::string> Prefix(const std::vector<std::string>& v, size_t n) {
  return std::vector<std::string>(v.begin(), v.begin() + static_cast<long>(n));
}

// Position of the nth match, counting from 1. The count drops only on a match, because the
// equality is tested first. In the full run "vjfusec|VJFUSEC" stands at 8 for field 0 and at 22
// for field 3, so nth = 2 gives 22.
size_t IndexOf(const std::vector<std::string>& v, const std::string& s, int nth = 1) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == s && --nth == 0) return i;
  // With too few matches the result is the size, one past the last valid position.
  return v.size();
}

TEST(VjChainTest, RunsEveryStepInOrderWithItsScreens) {
  StubKit kit(true);
  for (const char* lv : {"DB.LV1", "DB.LV2", "DB.LV3", "DB.LV4"}) WriteFile(kit.kit(lv), "old");
  WriteFile(kit.kit("OTHER.LV1"), "another database");
  RunResult r = kxtest::Run("vj_chain", kArgs, kit.kit(), kit.env("vjsetup#*=cfg", "DB.LV1;DB.LV4"));
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;

  // The old level files are gone right after CLS, before the error files are deleted.
  std::vector<std::string> want = FullRun();
  // CLS runs while both watched files are there; every later line must show an empty list after
  // the " @ ".
  want[0] += " @ DB.LV1,DB.LV4";
  for (size_t i = 1; i < want.size(); ++i) want[i] += " @ ";
  EXPECT_EQ(kit.log(), want);
  EXPECT_EQ(ReadFile(kit.kit("OTHER.LV1")), "another database");
  EXPECT_FALSE(fs::exists(kit.kit("VJ_CHAIN.ERR")));

  // The driver's own lines between the children's (the stand-ins print their log line).
  std::string screen = "\nReading DB.SCR.\nReading DB.SCR.\nGenerating data base.";
  // Rebuilds the expected screen from the log lines, putting the driver's headings in front of the
  // child line they precede.
  for (size_t i = 0; i < want.size(); ++i) {
    std::string line = want[i];
    if (line.compare(0, 7, "vjorder") == 0) screen += "\nSORTING\n";
    // Entry 3 is the clean-up deletion of the same file before the packer and has no heading, so
    // only matches after entry 4 count. The heading comes before the deletion, not directly before
    // the merge; COUNTING below works the same way.
    if (i > 4 && StartsWith(line, Dos("DEL XTRACTED.TXT"))) screen += "\nMERGING\n";
    if (StartsWith(line, Dos("DEL SORTED.TXT"))) screen += "\nCOUNTING\n";
    // On the screen the interpreter shows its real path, which log() had replaced. "kxcmd|COMSPEC"
    // is 13 characters long, so the rest of the line starts at "|/C|".
    if (line.compare(0, 6, "kxcmd|") == 0) line = "kxcmd|" + kit.root() + "/SHELL/kxcmd" + line.substr(13);
    screen += line + "\n";
  }
  // The closing line (the stand-in packer writes no data file); its seconds vary.
  screen += "\nData base DB built: 0 records, 3 indexes, ";
  EXPECT_EQ(r.out.substr(0, screen.size()), screen);
  const std::string seconds = r.out.substr(screen.size());
  EXPECT_NE(seconds.find(" second"), std::string::npos) << r.out;
  // Ending on the full stop and line end also shows that nothing is printed after the closing
  // line.
  EXPECT_EQ(seconds.substr(seconds.size() - 2), ".\n") << r.out;
}

// An unindexed field still takes up a number: in the first script the two indexed fields are the
// fourth and fifth, so the extractor gets 3 and 4, not 0 and 1. Only N and n lead to the numeric
// sort; the other letters used here lead to the character sort.
TEST(VjChainTest, FieldNumbersArePositionsAndTypesChooseThePrograms) {
  struct Row {
    const char* script;
    std::vector<std::string> plucks;  // the extractor's field numbers, in order
    std::vector<std::string> kinds;   // the sort programs started, in order
  } rows[] = {
      {"A~ 0 0 S~ 0 C\r\nB~ 0 0 S~ 0 C\r\nC~ 0 0 S~ 0 C\r\nD~ 1 0 S~ 0 L\r\nE~ 1 1 S~ 0 M\r\nEOR~ 0 1 S~ 0 C\r\n",
       {"3", "4"}, {"vjorderc", "vjorderc"}},
      {"P~ 1 0 N~ 0 N\r\nQ~ 1 0 N~ 0 n\r\nR~ 1 0 S~ 0 c\r\nEOR~\r\n", {"0", "1", "2"},
       {"vjordern", "vjordern", "vjorderc"}},
      {"A~ 0 0 S~ 0 C\r\neor~ 0 1 S~ 0 C\r\nB~ 1 0 S~ 0 C\r\n", {}, {}},  // fields after the end line are not read
      {"EOR~ 0 1 S~ 0 C\r\n", {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    StubKit kit(true);
    WriteFile(kit.kit("DB.SCR"), row.script);
    RunResult r = kxtest::Run("vj_chain", kArgs, kit.kit(), kit.env());
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::vector<std::string> plucks, kinds;
    for (const std::string& l : kit.log()) {
      // The field number is the extractor's last argument. Cutting at the last bar works because
      // no watch list is given, so nothing follows the number.
      if (l.compare(0, 8, "vjpluck|") == 0) plucks.push_back(l.substr(l.rfind('|') + 1));
      if (l.compare(0, 7, "vjorder") == 0) kinds.push_back(l.substr(0, l.find('|')));
    }
    EXPECT_EQ(plucks, row.plucks);
    EXPECT_EQ(kinds, row.kinds);
    std::vector<std::string> log = kit.log();
    // Must stop the test when it fails: with fewer than two lines, size() - 2 would wrap around to
    // a huge index.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "vjwhere|VJWHERE|DB.LV4|SIZE.TXT");
    EXPECT_EQ(log.back(), "vjsetup|VJSETUP|DB.TMP|SIZE.TXT");
  }
}

// Each row makes one program go wrong at a chosen start, and the log must then end with that
// program. An error file stops the build quietly whatever the exit code; a failing exit code
// without one makes the driver write its own message.
TEST(VjChainTest, StopRules) {
  const std::vector<std::string> full = FullRun();
  struct Row {
    const char* title;
    // Entries have the form program#start=action and are joined by semicolons, with * for every
    // start. Most rows still let vjsetup make DB.CFG, so a build that wrongly went on to the end
    // would be caught by the missing-file check too.
    std::string actions;            // for the stand-ins
    // The failing program has logged its own line, so this is its position plus one: the numeric
    // sort stands at 13, which gives 14 lines.
    size_t runs;                    // log lines up to the stop
    // The 134 expected for the crash is 128 plus signal 6 (SIGABRT), the way a shell reports a
    // program ended by a signal.
    std::string message;            // the driver's own message, "" for a quiet stop
  } rows[] = {
      {"the packer's error file", "vjpacker#1=err;vjsetup#*=cfg", 5, ""},
      {"the packer's error file, exit code 0 notwithstanding", "vjpacker#1=err;vjpacker#1=exit=0;vjsetup#*=cfg", 5, ""},
      {"an extractor's error file at the second field", "vjpluck#2=err;vjsetup#*=cfg",
       IndexOf(full, "vjpluck|VJPLUCK|DB.VJD|DB.SCR|2") + 1, ""},
      {"a packer that fails without its error file", "vjpacker#1=exit=1;vjsetup#*=cfg", 5,
       "\nKXFORGE program \\KXFORGE\\VJPACKER.EXE failed with exit code 1; the build is stopped. \n"},
      {"a failing numeric sort", "vjordern#1=exit=2;vjsetup#*=cfg", IndexOf(full, "vjordern|VJORDERN") + 1,
       "\nKXFORGE program \\KXFORGE\\VJORDERN.EXE failed with exit code 2; the build is stopped. \n"},
      {"a merge that crashes", "vjfusec#2=crash;vjsetup#*=cfg", IndexOf(full, "vjfusec|VJFUSEC", 2) + 1,
       "\nKXFORGE program \\KXFORGE\\VJFUSEC.EXE failed with exit code 134; the build is stopped. \n"},
      {"a failing count", "vjtallyn#1=exit=1;vjsetup#*=cfg", IndexOf(full, "vjtallyn|VJTALLYN|1000|DB") + 1,
       "\nKXFORGE program \\KXFORGE\\VJTALLYN.EXE failed with exit code 1; the build is stopped. \n"},
      {"a failing level lister", "vjwhere#1=exit=1;vjsetup#*=cfg", full.size() - 1,
       "\nKXFORGE program \\KXFORGE\\VJWHERE.EXE failed with exit code 1; the build is stopped. \n"},
      {"a failing configuration maker", "vjsetup#1=exit=255", full.size(),
       "\nKXFORGE program \\KXFORGE\\VJSETUP.EXE failed with exit code 255; the build is stopped. \n"},
      {"no configuration file after all", "", full.size(),
       "\nThe configuration file DB.CFG was not made; the build is stopped. \n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    StubKit kit(true);
    // Planted so that its absence afterwards proves a deletion; without it the check would pass
    // for a driver that deletes nothing.
    WriteFile(kit.kit("DB.CFG"), "old");
    RunResult r = kxtest::Run("vj_chain", kArgs, kit.kit(), kit.env(row.actions));
    EXPECT_NE(r.exit_code, 0);
    // Equality with the prefix checks both sides of the stop: no step before it was skipped, and
    // none was started after it.
    EXPECT_EQ(kit.log(), Prefix(full, row.runs));
    // The old configuration file went with the level files, so nothing opens the
    // half-built ones, and the last line says so.
    EXPECT_FALSE(fs::exists(kit.kit("DB.CFG")));
    const std::string last = "\nThe data base DB is not usable until it is built again.\n";
    // The size is tested first because the subtraction would wrap around for output shorter than
    // the expected last line.
    EXPECT_TRUE(r.out.size() >= last.size() && r.out.compare(r.out.size() - last.size(), last.size(), last) == 0)
        << r.out;
    if (row.message.empty()) {
      // The stand-ins' error files hold only their first line, as a full disk can
      // leave them: the closing line says so instead of ending on a bare colon.
      const std::string program = row.actions.substr(0, row.actions.find('#'));
      // The name is the part of the actions before the first '#', so a quiet row must list its
      // failing program first: "vjpluck#2=err;..." gives VJPLUCK.
      std::string upper;
      for (char c : program) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_NE(r.out.find("\nThe build of DB stopped at " + upper + "; its error file " + upper +
                           ".ERR holds no message.\n"),
                std::string::npos)
          << r.out;
      // On a quiet stop the child's error file is the only one; the driver adds neither a file nor
      // an error heading of its own.
      EXPECT_FALSE(fs::exists(kit.kit("VJ_CHAIN.ERR")));
      EXPECT_EQ(r.out.find("ERROR IN VJ_CHAIN"), std::string::npos);
    } else {
      std::string file = "ERROR IN VJ_CHAIN.EXE\n  " + row.message;
      std::string crlf;
      // The error file holds the same text as the screen, but with CR LF line ends, so each "\n"
      // is widened before the comparison.
      for (char c : file) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      EXPECT_EQ(ReadFile(kit.kit("VJ_CHAIN.ERR")), crlf);
      EXPECT_NE(r.out.find(file), std::string::npos) << r.out;
    }
  }
}

TEST(VjChainTest, ChildrenThatCannotStartEndTheBuild) {
  {
    SCOPED_TRACE("a kit program that is no program");
    StubKit kit(true);
    WriteFile(kit.kit("vjfusen"), "not a program");
    // Execute permission is set so that the start can fail only because of what the file contains.
    fs::permissions(kit.kit("vjfusen"), fs::perms::owner_all);
    RunResult r = kxtest::Run("vj_chain", kArgs, kit.kit(), kit.env());
    EXPECT_EQ(r.exit_code, 1);
    // The numeric merge is first due at field 2, right after this deletion. It cannot log anything
    // itself, so the deletion stays the last line.
    EXPECT_EQ(kit.log().back(), Dos("DEL XTRACTED.TXT"));
    EXPECT_NE(ReadFile(kit.kit("VJ_CHAIN.ERR")).find("KXFORGE program \\KXFORGE\\VJFUSEN.EXE cannot be started: "),
              std::string::npos);
  }
  {
    SCOPED_TRACE("no command interpreter: nothing is deleted, nothing runs");
    StubKit kit(true);
    WriteFile(kit.kit("DB.LV1"), "old");
    auto env = kit.env();
    // CLS is the first command of a build and comes before the level files are deleted, so an
    // interpreter that cannot start is noticed while DB.LV1 is still there.
    env["COMSPEC"] = "C:\\SHELL\\NONE.COM";
    RunResult r = kxtest::Run("vj_chain", kArgs, kit.kit(), env);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(kit.log().empty());
    EXPECT_TRUE(fs::exists(kit.kit("DB.LV1")));
    EXPECT_NE(ReadFile(kit.kit("VJ_CHAIN.ERR")).find("The command interpreter cannot run CLS: "), std::string::npos);
  }
}

TEST(VjChainTest, WithTheRealInterpreterTheOldOutputsGo) {
  // The real interpreter carries out the DEL commands and writes no log lines, so the first log
  // line is the packer's and shows what the clean-up left. VJ*.ERR must match in either letter
  // case, and DB.LVX must survive, which a pattern such as DB.LV? would not allow.
  StubKit kit(false);
  for (const char* f : {"DB.LV1", "DB.LV2", "DB.LV3", "DB.LV4", "VJPLUCK.ERR", "vjpacker.err", "SIZE.TXT",
                        "XTRACTED.TXT", "OTHER.LV1", "DB.LVX", "DB.VJD"})
    WriteFile(kit.kit(f), "old");
  // Each run shows which of them are still there.
  RunResult r = kxtest::Run("vj_chain", kArgs, kit.kit(),
                            kit.env("vjsetup#*=cfg", "DB.LV1;DB.LV4;VJPLUCK.ERR;vjpacker.err;SIZE.TXT;"
                                                     "XTRACTED.TXT;OTHER.LV1;DB.LVX"));
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> log = kit.log();
  ASSERT_FALSE(log.empty());
  // A stale extractor error file does not stop the new build; only this database's
  // four level files are deleted.
  EXPECT_EQ(log[0], "vjpacker|VJPACKER|DB.INF|DB|DB.SCR @ OTHER.LV1,DB.LVX");
  // The DOS commands are not in the log now: only the kit programs, in the same order.
  std::vector<std::string> programs, want;
  // Cuts off the watch list, which varies from step to step, so that the lines can be compared
  // with those of FullRun().
  for (const std::string& l : log) programs.push_back(l.substr(0, l.find(" @ ")));
  for (const std::string& l : FullRun())
    if (!StartsWith(l, "kxcmd|")) want.push_back(l);
  EXPECT_EQ(programs, want);
  EXPECT_TRUE(fs::exists(kit.kit("DB.CFG")));
}

// These names hold characters that a command shell would act on: a separator, a command
// substitution, a wildcard and a blank. Each must reach every program as one unchanged argument
// and must name just its own files.
TEST(VjChainTest, HostileDatabaseNamesStayOneArgument) {
  for (const char* db : {"a;b", "$(touch PWNED)", "*", "x y"}) {
    SCOPED_TRACE(db);
    StubKit kit(false);
    // The driver looks for a .TMP file under the database name; its first line names the
    // configuration file, here DB.CFG for every row.
    WriteFile(kit.kit(std::string(db) + ".TMP"), "DB.CFG\r\n");
    WriteFile(kit.kit("KEEP.LV1"), "another database");
    WriteFile(kit.kit(std::string(db) + ".LV2"), "old");
    RunResult r = kxtest::Run("vj_chain", {"DB.INF", db, "DB.SCR"}, kit.kit(), kit.env());
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::vector<std::string> log = kit.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], std::string("vjpacker|VJPACKER|DB.INF|") + db + "|DB.SCR");
    EXPECT_EQ(log[1], std::string("vjpluck|VJPLUCK|") + db + ".VJD|DB.SCR|0");
    // Without DOS lines in the log, the first field takes entries 1 to 4: extractor, sort, merge,
    // count.
    EXPECT_EQ(log[4], std::string("vjtallyc|VJTALLYC|1000|") + db);
    EXPECT_EQ(log[log.size() - 2], std::string("vjwhere|VJWHERE|") + db + ".LV4|SIZE.TXT");
    EXPECT_EQ(log.back(), std::string("vjsetup|VJSETUP|") + db + ".TMP|SIZE.TXT");
    // Were the name "*" expanded as a pattern, deleting its .LV1 file would take this one along.
    EXPECT_EQ(ReadFile(kit.kit("KEEP.LV1")), "another database");
    EXPECT_FALSE(fs::exists(kit.kit(std::string(db) + ".LV2")));
    // This file could only appear if the command inside the parentheses had been executed.
    EXPECT_FALSE(fs::exists(kit.kit("PWNED")));
  }
}

// The real interpreter is used so that a clean-up started too early would really delete files
// instead of only being logged.
TEST(VjChainTest, ChecksBeforeTheBuildLeaveEverythingUntouched) {
  struct Row {
    const char* title;
    std::vector<std::string> args;
    // Only whether it is empty matters: empty means the root of the drive, anything else the kit
    // folder.
    std::string where;                   // folder below the drive to run in
    std::string remove;                  // kit file removed first
    std::string script;                  // replaces DB.SCR when not empty
    std::string message;                 // after the first line; "" for the usage text
    int exit_code;
  } rows[] = {
      {"no arguments: usage", {}, "KXFORGE", "", "", "", 0},
      {"one question mark: usage", {"?x"}, "KXFORGE", "", "", "", 0},
      {"two arguments", {"DB.INF", "DB"}, "KXFORGE", "", "", "\nCOMMAND LINE ERROR.", 1},
      {"four arguments", {"DB.INF", "DB", "DB.SCR", "?"}, "KXFORGE", "", "", "\nCOMMAND LINE ERROR.", 1},
      {"not in the kit folder", kArgs, "", "", "", "\nVJ_CHAIN must run in the \\KXFORGE\\ directory; "
                                                   "the current directory is C:\\. \n", 1},
      {"a missing VJSETUP", kArgs, "KXFORGE", "vjsetup", "", "\nKXFORGE program VJSETUP.EXE cannot be opened. \n", 1},
      {"a missing VJORDERN", kArgs, "KXFORGE", "vjordern", "", "\nKXFORGE program VJORDERN.EXE cannot be opened. \n", 1},
      {"a missing input list", kArgs, "KXFORGE", "DB.INF", "", "\nData file DB.INF cannot be opened. \n", 1},
      {"a missing script", kArgs, "KXFORGE", "DB.SCR", "", "\nData file DB.SCR cannot be opened. \n", 1},
      {"an incomplete line", kArgs, "KXFORGE", "", "A~ 1 0 S~ 0 C\r\nB~ 1 0\r\n",
       "\nERROR in DB.SCR file: \nImproper number of arguments on field line 1.\n", 1},
      {"no end line", kArgs, "KXFORGE", "", "A~ 1 0 S~ 0 C\r\n",
       "\nERROR in DB.SCR file: \nImproper number of arguments on field line 1.\n", 1},
      {"a bad type letter", kArgs, "KXFORGE", "", "A~ 1 0 S~ 0 C\r\nB~ 1 0 S~ 0 X\r\nEOR~\r\n",
       "\nERROR in DB.SCR file: \nData field type not C, c, D, M, N, or n on field line 1.\n", 1},
      {"index flag 2", kArgs, "KXFORGE", "", "A~ 2 0 S~ 0 C\r\nEOR~\r\n",
       "\nERROR in DB.SCR file: \nData field index flag not 0 or 1 on field line 0.\n", 1},
      {"format flag 2", kArgs, "KXFORGE", "", "A~ 1 0 S~ 0 C\r\nB~ 0 2 S~ 0 C\r\nEOR~\r\n",
       "\nERROR in DB.SCR file: \nData field format flag not 0 or 1 on field line 1.\n", 1},
      {"stop-word flag 2", kArgs, "KXFORGE", "", "A~ 1 0 S~ 2 C\r\nEOR~\r\n",
       "\nERROR in DB.SCR file: \nData field stopword flag not 0 or 1 on field line 0.\n", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    StubKit kit(false);
    WriteFile(kit.kit("DB.LV1"), "old");
    WriteFile(kit.kit("SIZE.TXT"), "old");
    WriteFile(kit.kit("VJPACKER.ERR"), "old");
    WriteFile(kit.kit("DB.CFG"), "old");
    if (!row.script.empty()) WriteFile(kit.kit("DB.SCR"), row.script);
    // Named as on disk, in small letters without an extension, while the driver's message says
    // VJSETUP.EXE.
    if (!row.remove.empty()) fs::remove(kit.kit(row.remove));
    // Outside the kit folder the programs are named with their path.
    std::vector<std::string> args = row.args;
    std::string cwd = row.where.empty() ? kit.root() : kit.kit();
    RunResult r = kxtest::Run("vj_chain", args, cwd, kit.env());
    EXPECT_EQ(r.exit_code, row.exit_code);
    EXPECT_TRUE(kit.log().empty());
    // A normal build deletes all four of these. Comparing the contents, not just the existence,
    // also catches a file that was deleted and made again.
    for (const char* f : {"DB.LV1", "SIZE.TXT", "VJPACKER.ERR", "DB.CFG"}) EXPECT_EQ(ReadFile(kit.kit(f)), "old") << f;
    // The driver writes its error file into the current directory, which for the row outside the
    // kit folder is the root of the drive.
    std::string err_file = cwd + "/VJ_CHAIN.ERR";
    // Asking for the usage text is not an error: it goes to the screen, and no error file may
    // appear.
    if (row.message.empty()) {
      EXPECT_NE(r.out.find("VJ_CHAIN v 2.1:  Reads db_name.SCR file or db_name.TMP file."), std::string::npos);
      EXPECT_NE(r.out.find("     VJ_CHAIN input_filename db_name script_filename <ENTER>\n"), std::string::npos);
      EXPECT_FALSE(fs::exists(err_file));
      continue;
    }
    std::string text = "ERROR IN VJ_CHAIN.EXE\n  " + row.message;
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(ReadFile(err_file), crlf);
  }
}

}  // namespace
