// The build job writer: INDEX.BAT byte for byte, its faults, and the job itself run
// by the command interpreter over a kit of stand-in programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../vj_chain/stub_kit.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::StubKit;
using kxtest::TempDir;
using kxtest::WriteFile;

// Puts CR LF after every line, the last one included, so the expected INDEX.BAT has to end with a
// line end after :EXIT.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// In the job %1, %2 and %3 are the packer's three arguments, and %2 alone is the database name
// from which the level, VJD and TMP file names are made. These 8 lines and the 4 of the tail make
// the 12-line job of a script with no indexed field.
const std::vector<std::string> kHead = {"CLS", "DEL %2.LV?", "DEL SIZE.TXT", "DEL XTRACTED.TXT", "",
                                        "\\KXFORGE\\VJPACKER  %1 %2 %3",
                                        "IF EXIST \\KXFORGE\\VJPACKER.ERR GOTO EXIT", ""};
const std::vector<std::string> kTail = {"\\KXFORGE\\LEVDUMP %2 >SIZE.TXT",
                                        "\\KXFORGE\\VJSETUP %2.TMP SIZE.TXT", "", ":EXIT"};

// The ten lines for one indexed field. Only the sort, merge and tally programs come in C and N
// forms; the extraction is the same for both and gets the field number instead. The error file is
// tested right after the extraction, so a failure there skips the rest of the job.
std::vector<std::string> Block(int field, bool numeric) {
  std::string k = numeric ? "N" : "C";
  return {"\\KXFORGE\\VJPLUCK %2.VJD  %3  " + std::to_string(field),
          "IF EXIST \\KXFORGE\\VJPLUCK.ERR GOTO EXIT",
          "\\KXFORGE\\VJORDER" + k, "DEL XTRACTED.TXT", "", "\\KXFORGE\\VJFUSE" + k, "DEL SORTED.TXT",
          "\\KXFORGE\\VJTALLY" + k + " 1000 %2", "DEL MERGED.TXT", ""};
}

// Blocks stand in the order given, between head and tail: two fields give 8 + 2 * 10 + 4 = 32
// lines.
std::vector<std::string> Job(const std::vector<std::pair<int, bool>>& fields) {
  std::vector<std::string> job = kHead;
  for (const auto& f : fields) {
    std::vector<std::string> b = Block(f.first, f.second);
    job.insert(job.end(), b.begin(), b.end());
  }
  job.insert(job.end(), kTail.begin(), kTail.end());
  return job;
}

RunResult Jobgen(const TempDir& dir, const std::vector<std::string>& args) {
  return kxtest::Run("vjjobgen", args, dir.path(), {{"KX_DRIVES", "C=" + dir.path()}});
}

TEST(VjjobgenTest, WritesTheJobLineByLine) {
  TempDir dir;
  // The first number after a name is the index flag and the last letter the type. NOTE has flag 0
  // and gets no block but still counts, so PRICE is field 2, not 1. EOR ends the list.
  WriteFile(dir.file("DB.SCR"), "TITLE~ 1 0 S~ 1 C\r\nNOTE~ 0 1 S~ 0 c\r\nPRICE~ 1 0 N~ 0 N\r\nEOR~ 0 1 S~ 0 C\r\n");
  RunResult r = Jobgen(dir, {"db.scr"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // The argument was given in lower case but is shown in upper case, and the last message has no
  // line end.
  EXPECT_EQ(r.out, "\nReading DB.SCR.\nReading DB.SCR.\nWriting INDEX.BAT.");
  // The job of the example: 32 lines; line 2 deletes only this database's level files.
  std::vector<std::string> want = Job({{0, false}, {2, true}});
  ASSERT_EQ(want.size(), 32u);
  EXPECT_EQ(want[5], "\\KXFORGE\\VJPACKER  %1 %2 %3");
  EXPECT_EQ(ReadFile(dir.file("INDEX.BAT")), Crlf(want));
}

// Field numbers count from 0 and include fields that are not indexed. Types N and n choose the
// numeric programs; C, c, D, L and M choose the character ones. The end mark is matched in either
// case: in the last row B follows eor~ and gets no block.
TEST(VjjobgenTest, FieldsChooseTheirBlocks) {
  struct Row {
    const char* script;
    std::vector<std::pair<int, bool>> blocks;  // field number, numeric programs
  } rows[] = {
      {"A~ 0 0 S~ 0 C\r\nEOR~ 0 1 S~ 0 C\r\n", {}},  // head and tail only: 12 lines
      {"EOR~\r\n", {}},
      {"A~ 1 0 S~ 0 n\r\nB~ 1 0 S~ 0 c\r\nC~ 1 0 S~ 0 D\r\nD~ 1 0 S~ 0 L\r\nE~ 1 0 S~ 0 M\r\nEOR~\r\n",
       {{0, true}, {1, false}, {2, false}, {3, false}, {4, false}}},
      // Any non-zero index flag means indexed; other flags are not looked at.
      {"A~ 0 0 S~ 0 C\r\nB~ 0 7 S~ 9 C\r\nC~ 2 0 S~ 0 N\r\nD~ -1 0 S~ 0 C\r\nEOR~\r\n", {{2, true}, {3, false}}},
      {"A~ 1 0 S~ 0 C\r\neor~ 0 0 S~ 0 C\r\nB~ 1 0 S~ 0 C\r\n", {{0, false}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    TempDir dir;
    WriteFile(dir.file("DB.SCR"), row.script);
    RunResult r = Jobgen(dir, {"DB.SCR"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(ReadFile(dir.file("INDEX.BAT")), Crlf(Job(row.blocks)));
  }
}

TEST(VjjobgenTest, FaultsLeaveAnOldJobAlone) {
  std::string many;
  // F0 to F511, one field line more than is taken. None is indexed, so they test the limit without
  // adding blocks.
  for (int i = 0; i < 512; ++i) many += "F" + std::to_string(i) + "~ 0 0 S~ 0 C\r\n";
  struct Row {
    const char* title;
    std::vector<std::string> args;
    std::string script;  // "" leaves no script
    // An empty message marks the usage row, which expects exit code 0 and no error file.
    std::string message;
    int exit_code;
  } rows[] = {
      {"no argument: usage", {}, "EOR~\r\n", "", 0},
      {"two arguments", {"DB.SCR", "X"}, "EOR~\r\n", "\nCOMMAND LINE ERROR.", 1},
      {"no script", {"db.scr"}, "", "\nData file DB.SCR cannot be opened. \n", 1},
      {"incomplete line", {"DB.SCR"}, "A~ 1 0 S~ 0 C\r\nB~ 1\r\nEOR~\r\n",
       "\nERROR in DB.SCR file: \nImproper number of arguments on field line 1.\n", 1},
      {"bad type", {"DB.SCR"}, "A~ 1 0 S~ 0 C\r\nB~ 0 0 S~ 0 C\r\nC~ 1 0 S~ 0 Q\r\nEOR~\r\n",
       "\nERROR in DB.SCR file: \nData field type not C, c, D, M, N, or n on field line 2.\n", 1},
      {"512 field lines", {"DB.SCR"}, many + "EOR~\r\n", "\nERROR in DB.SCR file: \nToo many data fields.\n", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    TempDir dir;
    // The old text must survive every row, so a fault has to be found before INDEX.BAT is
    // replaced, even when earlier field lines were good.
    WriteFile(dir.file("INDEX.BAT"), "old job");
    if (!row.script.empty()) WriteFile(dir.file("DB.SCR"), row.script);
    RunResult r = Jobgen(dir, row.args);
    EXPECT_EQ(r.exit_code, row.exit_code);
    EXPECT_EQ(ReadFile(dir.file("INDEX.BAT")), "old job");
    if (row.message.empty()) {
      EXPECT_NE(r.out.find("VJJOBGEN v 2.1:  Reads db_name.SCR file."), std::string::npos);
      EXPECT_NE(r.out.find("   VJJOBGEN SCR_file <ENTER>\n"), std::string::npos);
      EXPECT_FALSE(fs::exists(dir.file("VJJOBGEN.ERR")));
      continue;
    }
    // Messages begin with a line end, so the two blanks after the heading stand on a line of their
    // own. Each LF then becomes CR LF, as the error file has it.
    std::string text = "ERROR IN VJJOBGEN.EXE\n  " + row.message, crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(ReadFile(dir.file("VJJOBGEN.ERR")), crlf);
  }
  {
    SCOPED_TRACE("511 field lines are taken");
    TempDir dir;
    // Cutting at the start of the F511 line leaves F0 to F510, which is 511 lines.
    WriteFile(dir.file("DB.SCR"), many.substr(0, many.rfind("F511~")) + "EOR~\r\n");
    EXPECT_EQ(Jobgen(dir, {"DB.SCR"}).exit_code, 0);
    EXPECT_EQ(ReadFile(dir.file("INDEX.BAT")), Crlf(Job({})));
  }
}

// The job run as INDEX DB.INF DB DB.SCR in the kit folder, over the stand-in kit.
RunResult RunJob(const StubKit& kit, const std::string& actions) {
  // The job comes from the real job writer, so these tests cover its text and the interpreter
  // together. The actions are passed only to the second run. A fatal ASSERT cannot be used here
  // because the function returns a value.
  RunResult g = kxtest::Run("vjjobgen", {"DB.SCR"}, kit.kit(), kit.env());
  EXPECT_EQ(g.exit_code, 0) << g.out;
  return kxtest::Run("kxcmd", {"/C", "INDEX DB.INF DB DB.SCR"}, kit.kit(), kit.env(actions));
}

TEST(IndexJobTest, RunsTheDriversSequenceWithLevdump) {
  StubKit kit(false);
  // DB.LV1 and db.lv4 must both match DEL %2.LV? whatever their case, while OTHER.LV1 must not.
  for (const char* f : {"DB.LV1", "db.lv4", "OTHER.LV1", "SIZE.TXT", "XTRACTED.TXT"}) WriteFile(kit.kit(f), "old");
  RunResult r = RunJob(kit, "vjsetup#*=cfg");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // A log entry holds the program, the command as the job wrote it and then its arguments, parted
  // by bars.
  std::vector<std::string> want = {"vjpacker|\\KXFORGE\\VJPACKER|DB.INF|DB|DB.SCR"};
  struct Field { const char* num; bool numeric; } fields[] = {{"0", false}, {"2", true}, {"3", false}};
  for (const Field& f : fields) {
    std::string k = f.numeric ? "n" : "c", K = f.numeric ? "N" : "C";
    want.push_back(std::string("vjpluck|\\KXFORGE\\VJPLUCK|DB.VJD|DB.SCR|") + f.num);
    want.push_back("vjorder" + k + "|\\KXFORGE\\VJORDER" + K);
    want.push_back("vjfuse" + k + "|\\KXFORGE\\VJFUSE" + K);
    want.push_back("vjtally" + k + "|\\KXFORGE\\VJTALLY" + K + "|1000|DB");
  }
  // The redirection to SIZE.TXT is carried out by the interpreter and must not reach LEVDUMP as an
  // argument.
  want.push_back("levdump|\\KXFORGE\\LEVDUMP|DB");
  want.push_back("vjsetup|\\KXFORGE\\VJSETUP|DB.TMP|SIZE.TXT");
  EXPECT_EQ(kit.log(), want);
  // LEVDUMP's output went to SIZE.TXT; the other database's level file stayed.
  EXPECT_EQ(ReadFile(kit.kit("SIZE.TXT")), "levdump|\\KXFORGE\\LEVDUMP|DB\n");
  EXPECT_EQ(ReadFile(kit.kit("OTHER.LV1")), "old");
  EXPECT_FALSE(fs::exists(kit.kit("DB.LV1")));
  EXPECT_FALSE(fs::exists(kit.kit("db.lv4")));
  EXPECT_FALSE(fs::exists(kit.kit("XTRACTED.TXT")));
  // The echoed line shows the parameters filled in and keeps the two blanks of the job line.
  EXPECT_NE(r.out.find("\nC:\\KXFORGE>\\KXFORGE\\VJPACKER  DB.INF DB DB.SCR\n"), std::string::npos) << r.out;
}

TEST(IndexJobTest, ErrorFilesEndTheJob) {
  struct Row {
    const char* title;
    const char* stale;      // an error file left from before, "" for none
    std::string actions;
    std::string last;       // the last program started
  } rows[] = {
      {"a failing packer", "", "vjpacker#1=err", "vjpacker|\\KXFORGE\\VJPACKER|DB.INF|DB|DB.SCR"},
      {"a stale packer error file, the packer succeeding", "VJPACKER.ERR", "",
       "vjpacker|\\KXFORGE\\VJPACKER|DB.INF|DB|DB.SCR"},
      {"the second extraction failing", "", "vjpluck#2=err", "vjpluck|\\KXFORGE\\VJPLUCK|DB.VJD|DB.SCR|2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    StubKit kit(false);
    // The job does not delete VJPACKER.ERR before it starts the packer, so a leftover file ends it
    // just as a new one would.
    if (*row.stale) WriteFile(kit.kit(row.stale), "old");
    RunJob(kit, row.actions);
    std::vector<std::string> log = kit.log();
    // Calling back() on an empty log would be undefined, so the test stops here if nothing was
    // started.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), row.last);
  }
}

}  // namespace
