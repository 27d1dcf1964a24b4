// The command interpreter as a table: each row a folder of files, a batch file or a
// command line, and what the screen shows and which files are left afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using kxtest::TempDir;
using kxtest::WriteFile;

// Runs the command interpreter as a child process, one table row at a time, and checks its screen
// text, exit code and the files it leaves. Rows() builds the table, using Echo() for the lines the
// interpreter should echo and Repeat() for overlong ones. The Table test lays out two fresh
// folders as drives C and D for each row, installs the stub program under several names, writes
// the row's files and starts the interpreter. The stub prints its own name and argument vector, so
// the expected screen text also shows how each command line was split into words.
struct Row {
  // Goes into the trace of each failure; all rows share one test, so this is what tells which row
  // went wrong.
  const char* title;
  // Keys are host paths with forward slashes and exact case, while commands and batch text use DOS
  // paths with backslashes. Parent folders are made as needed.
  std::map<std::string, std::string> files;  // below drive C; content "" is an empty file
  // Handed over as a single argument, blanks included, so the interpreter does the splitting
  // itself.
  std::string command;                       // after /C, run in C:\KXFORGE
  // Echoed lines, messages and program output in the order they appear. A program shows up as host
  // name, then argv[0] as typed, then its arguments: "\bin\tool 2" gives "tool|\bin\tool|2".
  std::string screen;                        // standard output, exactly
  std::vector<std::string> present;          // files that must exist afterwards
  // Spell these as the file was created: on a host that tells case apart, a name in the wrong case
  // is absent anyway and the check would prove nothing.
  std::vector<std::string> absent;           // files that must not
  // Rows are filled by position, so a row that gives contents must write out the exit code before
  // it, even when that is 0. A batch ending with the stub named fail expects 3; one ending at a
  // missing label expects 1.
  int exit_code = 0;
  std::map<std::string, std::string> contents = {};  // file -> exact bytes afterwards
};

// The leading newline puts an empty line before every prompt. The folder is fixed, so a row that
// changes drive has to spell out its later prompts itself, as the one that moves to D does.
const char kPrompt[] = "\nC:\\KXFORGE>";

// What one echoed batch line adds to the screen: Echo("prog c") is a newline, "C:\KXFORGE>prog c"
// and a newline. Output of the command is appended by the row after it.
std::string Echo(const std::string& line) { return kPrompt + line + "\n"; }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Rows don't depend on each other or on their order, since each one runs in folders of its own.
std::vector<Row> Rows() {
  // "prog " takes 5 of the 127 characters a batch line may have, which leaves 122 of the 130 x's
  // and nothing of " tail". That the cut falls inside the parameter shows it is made after %1 is
  // filled in.
  const std::string x130(130, 'x'), x122(122, 'x');
  const std::string nested = Repeat("IF EXIST A ", 6000);  // 66 KB on one line
  // One "IF EXIST A " is 11 characters, so 127 holds 11 whole ones (121) and the fragment "IF
  // EXI". With A present the tests are followed to that fragment, a syntax error; with A missing
  // the first test ends the line before it is reached.
  const std::string nested127 = (nested + "CLS").substr(0, 127);
  return {
      {"a batch line is cut at 127 characters, its parameters filled in first",
       {{"KXFORGE/T.BAT", "prog %1 tail\r\n"}},
       "T " + x130,
       Echo("prog " + x122) + "prog|prog|" + x122 + "\n",
       {}, {}},
      {"a batch line of 6000 nested IF EXIST runs as its first 127 characters",
       {{"KXFORGE/T.BAT", nested + "CLS\r\nprog after\r\n"}, {"KXFORGE/A", ""}},
       "T",
       Echo(nested127) + "Syntax error\n" + Echo("prog after") + "prog|prog|after\n",
       {}, {}},
      {"the same line when the first test fails",
       {{"KXFORGE/T.BAT", nested + "CLS\r\nprog after\r\n"}},
       "T",
       Echo(nested127) + Echo("prog after") + "prog|prog|after\n",
       {}, {}},
      {"6000 nested IF EXIST after /C run the command at their end",
       {{"KXFORGE/A", ""}},
       nested + "prog deep",
       "prog|prog|deep\n",
       {}, {}},
      {"parameters: %0 to %9 and %%, missing ones empty",
       {{"KXFORGE/T.BAT", "prog %1 %2 %0 %9 %%1 100%%\r\n"}},
       "T one two",
       Echo("prog one two T  %1 100%") + "prog|prog|one|two|T|%1|100%\n",
       {}, {}},
      {"a batch name in lower case, found with .BAT",
       {{"KXFORGE/t.bat", "prog %3\r\n"}},
       "t a b c",
       Echo("prog c") + "prog|prog|c\n",
       {}, {}},
      {"labels, GOTO without regard to case, empty lines not echoed",
       {{"KXFORGE/T.BAT", "GOTO skip\r\nprog one\r\n\r\n:SKIP\r\n\r\nprog two\r\n"}},
       "T",
       Echo("GOTO skip") + Echo("prog two") + "prog|prog|two\n",
       {}, {}},
      {"a missing label ends the batch",
       {{"KXFORGE/T.BAT", "GOTO NOWHERE\r\nprog one\r\n"}},
       "T",
       Echo("GOTO NOWHERE") + "Label not found\n",
       {}, {}, 1},
      {"IF EXIST finds a file in another case and jumps",
       {{"KXFORGE/T.BAT", "IF EXIST \\KXFORGE\\VJPACKER.ERR GOTO EXIT\r\nprog run\r\n:EXIT\r\n"},
        {"KXFORGE/vjpacker.err", "x"}},
       "T",
       Echo("IF EXIST \\KXFORGE\\VJPACKER.ERR GOTO EXIT"),
       {}, {}},
      {"IF EXIST without the file runs on",
       {{"KXFORGE/T.BAT", "IF EXIST VJPACKER.ERR GOTO EXIT\r\nprog run\r\n:EXIT\r\n"}},
       "T",
       Echo("IF EXIST VJPACKER.ERR GOTO EXIT") + Echo("prog run") + "prog|prog|run\n",
       {}, {}},
      {"IF EXIST with wildcards",
       {{"KXFORGE/T.BAT", "IF EXIST *.ER? prog yes\r\nIF EXIST *.TXT prog no\r\n"},
        {"KXFORGE/a.err", ""}},
       "T",
       Echo("IF EXIST *.ER? prog yes") + "prog|prog|yes\n" + Echo("IF EXIST *.TXT prog no"),
       {}, {}},
      {"DEL with ? deletes the database's level files only, in any case",
       {{"KXFORGE/db.lv1", ""}, {"KXFORGE/DB.LV2", ""}, {"KXFORGE/Db.Lv4", ""},
        {"KXFORGE/OTHER.LV1", ""}, {"KXFORGE/DB.VJD", ""}, {"KXFORGE/DB.LV", ""}},
       "DEL DB.LV?",
       "",
       {"KXFORGE/OTHER.LV1", "KXFORGE/DB.VJD"},
       {"KXFORGE/db.lv1", "KXFORGE/DB.LV2", "KXFORGE/Db.Lv4", "KXFORGE/DB.LV"}},
      {"DEL with * and a path",
       {{"KXFORGE/VJPACKER.ERR", ""}, {"KXFORGE/vjpluck.err", ""}, {"KXFORGE/KXLOC.ERR", ""},
        {"KXFORGE/VJ.TXT", ""}},
       "DEL \\KXFORGE\\VJ*.ERR",
       "",
       {"KXFORGE/KXLOC.ERR", "KXFORGE/VJ.TXT"},
       {"KXFORGE/VJPACKER.ERR", "KXFORGE/vjpluck.err"}},
      {"DEL of a single name, and of nothing, goes on",
       {{"KXFORGE/T.BAT", "DEL size.txt\r\nDEL NONE.TXT\r\nprog after\r\n"}, {"KXFORGE/SIZE.TXT", ""}},
       "T",
       Echo("DEL size.txt") + Echo("DEL NONE.TXT") + "File not found\n" + Echo("prog after") +
           "prog|prog|after\n",
       {}, {"KXFORGE/SIZE.TXT"}},
      {"DEL spares folders and wants one name",
       {{"KXFORGE/SUB.LV1/keep", ""}, {"KXFORGE/T.BAT", "DEL *.LV1\r\nDEL\r\nDEL A B\r\n"}},
       "T",
       Echo("DEL *.LV1") + "File not found\n" + Echo("DEL") + "Required parameter missing\n" +
           Echo("DEL A B") + "Too many parameters\n",
       {"KXFORGE/SUB.LV1/keep"}, {}, 1},
      {"> with no blank catches the program's output",
       {{"KXFORGE/T.BAT", "prog %2 >SIZE.TXT\r\nprog b > out2.txt\r\n"}},
       "T x DB",
       Echo("prog DB >SIZE.TXT") + Echo("prog b > out2.txt"),
       {}, {}, 0,
       {{"KXFORGE/SIZE.TXT", "prog|prog|DB\n"}, {"KXFORGE/out2.txt", "prog|prog|b\n"}}},
      {"> replaces an existing file",
       {{"KXFORGE/SIZE.TXT", "old old old old"}},
       "prog new >size.txt",
       "",
       {}, {}, 0,
       {{"KXFORGE/SIZE.TXT", "prog|prog|new\n"}}},
      {"program search: a path, .EXE on a lower-case host name, and a missing program",
       {{"KXFORGE/T.BAT", "\\BIN\\TOOL.EXE 1\r\n\\bin\\tool 2\r\nNOSUCH 3\r\nprog 4\r\n"}},
       "T",
       Echo("\\BIN\\TOOL.EXE 1") + "tool|\\BIN\\TOOL.EXE|1\n" + Echo("\\bin\\tool 2") +
           "tool|\\bin\\tool|2\n" + Echo("NOSUCH 3") + "Bad command or file name\n" + Echo("prog 4") +
           "prog|prog|4\n",
       {}, {}},
      {"the batch is read in text mode: LF lines, Ctrl-Z ends it",
       {{"KXFORGE/T.BAT", "prog a\nprog b\r\n\x1a" "prog c\r\n"}},
       "T",
       Echo("prog a") + "prog|prog|a\n" + Echo("prog b") + "prog|prog|b\n",
       {}, {}},
      {"a batch named in a batch takes over",
       {{"KXFORGE/T.BAT", "U.BAT x\r\nprog never\r\n"}, {"KXFORGE/U.BAT", "prog %0 %1\r\n"}},
       "T",
       Echo("U.BAT x") + Echo("prog U.BAT x") + "prog|prog|U.BAT|x\n",
       {}, {}},
      {"a drive change, and a drive that does not exist",
       {{"KXFORGE/T.BAT", "Q:\r\nD:\r\n\\BIN\\TOOL here\r\n"}},
       "T",
       Echo("Q:") + "Invalid drive\n" + Echo("D:") + "\nD:\\>\\BIN\\TOOL here\ntool|\\BIN\\TOOL|here\n",
       {}, {}},
      {"nothing reaches a shell: parameters with shell characters stay words",
       {{"KXFORGE/T.BAT", "prog %1 %2 %3\r\n"}},
       "T $(touch${IFS}PWNED) a;touch`PWNED2` *",
       Echo("prog $(touch${IFS}PWNED) a;touch`PWNED2` *") + "prog|prog|$(touch${IFS}PWNED)|a;touch`PWNED2`|*\n",
       {}, {"KXFORGE/PWNED", "KXFORGE/PWNED2"}},
      {"pipes and input redirection are refused",
       {},
       "prog a | prog b",
       "Syntax error\n",
       {}, {}, 1},
      {"IF ERRORLEVEL holds at the last program's exit code and above; NOT turns it round",
       {{"KXFORGE/T.BAT", "fail a\r\nIF ERRORLEVEL 3 ECHO three\r\nIF ERRORLEVEL 4 prog four\r\n"
                          "DEL NONE.TXT\r\nIF ERRORLEVEL 3 ECHO still\r\nIF NOT ERRORLEVEL 4 prog below\r\n"
                          "IF ERRORLEVEL 1 prog never\r\nIF NOT EXIST NONE.TXT prog none\r\n"}},
       "T",
       Echo("fail a") + "fail|fail|a\n" + Echo("IF ERRORLEVEL 3 ECHO three") + "three\n" +
           Echo("IF ERRORLEVEL 4 prog four") + Echo("DEL NONE.TXT") + "File not found\n" +
           Echo("IF ERRORLEVEL 3 ECHO still") + "still\n" + Echo("IF NOT ERRORLEVEL 4 prog below") +
           "prog|prog|below\n" + Echo("IF ERRORLEVEL 1 prog never") + Echo("IF NOT EXIST NONE.TXT prog none") +
           "prog|prog|none\n",
       {}, {}},
      {"IF ERRORLEVEL without a number, or with a word, is a syntax error",
       {{"KXFORGE/T.BAT", "IF ERRORLEVEL prog\r\nIF ERRORLEVEL x prog a\r\nIF NOT prog\r\n"}},
       "T",
       Echo("IF ERRORLEVEL prog") + "Syntax error\n" + Echo("IF ERRORLEVEL x prog a") + "Syntax error\n" +
           Echo("IF NOT prog") + "Syntax error\n",
       {}, {}, 1},
      {"ECHO shows its text, ECHO OFF and @ hide the lines, ECHO. is an empty line",
       {{"KXFORGE/T.BAT", "ECHO The level summary:\r\n@prog quiet\r\nECHO OFF\r\nECHO.\r\nECHO\r\n"
                          "prog hidden\r\nECHO off and on\r\nECHO ON\r\nECHO x >OUT.TXT\r\n"}},
       "T",
       Echo("ECHO The level summary:") + "The level summary:\n" + "prog|prog|quiet\n" + Echo("ECHO OFF") +
           "\nECHO is off\nprog|prog|hidden\noff and on\n" + Echo("ECHO x >OUT.TXT"),
       {}, {}, 0,
       {{"KXFORGE/OUT.TXT", "x \r\n"}}},
      {"TYPE shows a file's text up to a Ctrl-Z; PAUSE waits for a key (here the end of the input)",
       {{"KXFORGE/T.BAT", "@TYPE \\DB\\SIZE.TXT\r\n@TYPE NONE.TXT\r\n@PAUSE\r\n@prog after\r\n"},
        {"DB/SIZE.TXT", "     1      2\r\n\x1a" "never"}},
       "T",
       "     1      2\nFile not found\nPress any key to continue . . .\nprog|prog|after\n",
       {}, {}},
      {"the exit code is the last program's",
       {{"KXFORGE/T.BAT", "prog a\r\nfail b\r\n"}},
       "T",
       Echo("prog a") + "prog|prog|a\n" + Echo("fail b") + "fail|fail|b\n",
       {}, {}, 3},
  };
}

TEST(KxcmdTest, Table) {
  for (const Row& r : Rows()) {
    SCOPED_TRACE(r.title);
    // Made anew inside the loop, so nothing a row creates, deletes or redirects can be seen by the
    // next.
    TempDir c, d;
    fs::create_directories(c.file("KXFORGE"));
    fs::create_directories(c.file("BIN"));
    fs::create_directories(d.file("BIN"));
    // The folders above must exist first, as copy_file doesn't create them.
    fs::copy_file(kxtest::BinPath("kx_stub"), c.file("KXFORGE/prog"));
    // Same program as prog; only its host name differs, and the stub picks its actions by that
    // name.
    fs::copy_file(kxtest::BinPath("kx_stub"), c.file("KXFORGE/fail"));
    fs::copy_file(kxtest::BinPath("kx_stub"), c.file("BIN/tool"));
    // Drive D needs its own copy for the row that changes to D and then runs \BIN\TOOL without a
    // drive letter.
    fs::copy_file(kxtest::BinPath("kx_stub"), d.file("BIN/tool"));
    for (const auto& f : r.files) {
      // Some rows place files outside the folders made above, such as DB/SIZE.TXT or
      // KXFORGE/SUB.LV1/keep.
      fs::create_directories(fs::path(c.file(f.first)).parent_path());
      WriteFile(c.file(f.first), f.second);
    }
    // The working folder is given as a host path and KX_DRIVES maps it, which is how the prompt
    // comes to read C:\KXFORGE. In KX_STUB_ACT, "fail#*=exit=3" means: the stub named fail, on
    // every run, exits with 3.
    kxtest::RunResult res = kxtest::Run(
        "kxcmd", {"/C", r.command}, c.file("KXFORGE"),
        {{"KX_DRIVES", "C=" + c.path() + ";D=" + d.path()}, {"KX_STUB_ACT", "fail#*=exit=3"}});
    // Expectations, not assertions, so a wrong screen still lets the exit code and files be
    // checked and the remaining rows run.
    EXPECT_EQ(res.out, r.screen);
    EXPECT_EQ(res.exit_code, r.exit_code) << res.err;
    for (const auto& p : r.present) EXPECT_TRUE(fs::exists(c.file(p))) << p;
    // For the row with shell characters this is the real proof: a shell would have run the touch
    // commands and left the PWNED files behind.
    for (const auto& a : r.absent) EXPECT_FALSE(fs::exists(c.file(a))) << a;
    for (const auto& f : r.contents) EXPECT_EQ(kxtest::ReadFile(c.file(f.first)), f.second) << f.first;
  }
}

// A command given without /C must be refused with exit code 1, not run. Only the "KXCMD /C" part
// of the usage text is looked for, so its other wording can change freely.
TEST(KxcmdTest, WithoutSlashCItShowsItsUsage) {
  TempDir c;
  kxtest::RunResult res = kxtest::Run("kxcmd", {"DEL", "*.*"}, c.path(), {{"KX_DRIVES", "C=" + c.path()}});
  EXPECT_EQ(res.exit_code, 1);
  EXPECT_NE(res.out.find("KXCMD /C"), std::string::npos);
}

}  // namespace
