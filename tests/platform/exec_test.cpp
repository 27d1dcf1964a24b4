// Program start: the DOS program search over a mapped drive, the argument vector
// passed exactly, the child's working folder, exit codes and the COMSPEC interpreter.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/dosfs.h"
#include "platform/exec.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using kxtest::ReadFile;
using kxtest::TempDir;
using kxtest::WriteFile;

// The stub is copied, not linked, because it takes its name from /proc/self/exe, which would
// resolve a link to its target. The last part of host_path is therefore the first field that a run
// prints.
void Install(const std::string& host_path) {
  fs::create_directories(fs::path(host_path).parent_path());
  fs::copy_file(kxtest::BinPath("kx_stub"), host_path, fs::copy_options::overwrite_existing);
}

// The single byte x is no program format, so with the executable bit set the file passes a
// permission check and still cannot be started.
void PlainFile(const std::string& host_path, bool executable) {
  fs::create_directories(fs::path(host_path).parent_path());
  WriteFile(host_path, "x");
  fs::permissions(host_path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

// Each test gets a drive C over a fresh folder and a clean search setting.
class ExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = fs::current_path();
    ::unsetenv("KX_PATH");
    ::unsetenv("COMSPEC");
    ::unsetenv("KX_STUB_CWD");
    plat::set_drive_map("C=" + c_.path() + ";D=" + d_.path());
    plat::set_drive(2);
    plat::change_dir("C:\\");
  }
  void TearDown() override {
    ::unsetenv("KX_PATH");
    ::unsetenv("COMSPEC");
    ::unsetenv("KX_STUB_CWD");
    // The TempDir members are destroyed after TearDown, so the process must leave any folder below
    // c_ or d_ before that.
    fs::current_path(saved_cwd_);
    plat::set_drive_map("");
  }
  // Runs a program with its standard output into a file and returns what it wrote.
  std::string Capture(const std::string& dos_name, const std::vector<std::string>& argv,
                      plat::ExecStatus* status = nullptr) {
    // The capture file lies in io_, which no drive letter maps, so it cannot turn up among the
    // files a test looks at.
    std::string out_path = io_.file("out.txt");
    FILE* out = std::fopen(out_path.c_str(), "wb");
    plat::ExecOptions opt;
    opt.out = out;
    // dos_name selects the file to start, while argv is passed on whole, its first element
    // included. The two may differ, as with \KXFORGE\VJPLUCK.EXE and VJPLUCK.
    plat::ExecStatus st = plat::exec_wait(dos_name, argv, opt);
    std::fclose(out);
    if (status) *status = st;
    return ReadFile(out_path);
  }
  TempDir c_, d_, io_;
  fs::path saved_cwd_;
};

TEST_F(ExecTest, ProgramSearchFindsNamesAsDosDid) {
  Install(c_.file("KXFORGE/vjpacker"));
  Install(c_.file("KXFORGE/TOOL.COM"));
  // This name and BOTH.EXE stand side by side so that a search for BOTH has to choose; the table
  // expects the one without an extension. In the same way vjpacker exists in KXFORGE and BIN to
  // show which folder wins.
  Install(c_.file("KXFORGE/both"));
  Install(c_.file("KXFORGE/BOTH.EXE"));
  Install(c_.file("BIN/other"));
  Install(c_.file("BIN/vjpacker"));
  Install(d_.file("UTIL/drvtool"));
  PlainFile(c_.file("KXFORGE/data"), false);
  PlainFile(c_.file("KXFORGE/DATA.EXE"), false);
  PlainFile(c_.file("BIN/JOB.BAT"), false);
  struct Row {
    const char* cwd;      // DOS current directory on C
    const char* path;     // KX_PATH, nullptr: unset
    const char* name;
    // Passed on as the third argument of find_program. JOB appears in the table with both values:
    // it is found as JOB.BAT with true and not at all with false.
    bool batch_too;
    const char* found;    // host path below the drive folders ("C/..", "D/.."), "" when none
    bool batch;
  } rows[] = {
      {"\\", nullptr, "\\KXFORGE\\VJPACKER.EXE", false, "C/KXFORGE/vjpacker", false},
      {"\\", nullptr, "\\kxforge\\vjpacker.com", false, "C/KXFORGE/vjpacker", false},
      {"\\", nullptr, "\\KXFORGE\\VJPACKER", false, "C/KXFORGE/vjpacker", false},
      {"\\", nullptr, "C:\\KXFORGE\\VJPACKER.EXE", false, "C/KXFORGE/vjpacker", false},
      {"\\", nullptr, "\\KXFORGE\\VJPACKER.BAT", true, "", false},      // .BAT is no program
      {"\\", nullptr, "\\KXFORGE\\TOOL", false, "C/KXFORGE/TOOL.COM", false},
      {"\\", nullptr, "\\KXFORGE\\BOTH", false, "C/KXFORGE/both", false},  // as written first
      {"\\", nullptr, "\\KXFORGE\\DATA", false, "", false},          // not executable
      {"\\", nullptr, "\\KXFORGE\\DATA.EXE", false, "", false},
      {"\\", nullptr, "\\KXFORGE\\NOSUCH.EXE", false, "", false},
      {"\\KXFORGE", nullptr, "VJPACKER", false, "C/KXFORGE/vjpacker", false},
      {"\\KXFORGE", nullptr, "OTHER", false, "", false},             // no PATH: current dir only
      {"\\KXFORGE", "C:\\BIN", "OTHER", false, "C/BIN/other", false},
      {"\\KXFORGE", "C:\\NONE; C:\\BIN\\", "OTHER.EXE", false, "C/BIN/other", false},
      {"\\KXFORGE", "C:\\BIN", "VJPACKER", false, "C/KXFORGE/vjpacker", false},  // current dir first
      {"\\", "C:\\KXFORGE;C:\\BIN", "VJPACKER", false, "C/KXFORGE/vjpacker", false},
      {"\\KXFORGE", "C:\\BIN", "\\KXFORGE\\OTHER", false, "", false},  // a directory: no PATH search
      {"\\", "C:\\BIN", "JOB", false, "", false},
      {"\\", "C:\\BIN", "JOB", true, "C/BIN/JOB.BAT", true},
      {"\\", "D:\\UTIL", "DRVTOOL.EXE", false, "D/UTIL/drvtool", false},
      {"\\", nullptr, "D:\\UTIL\\DRVTOOL", false, "D/UTIL/drvtool", false},
      {"\\", nullptr, "E:\\X.EXE", false, "", false},               // unmapped drive
      {"\\", nullptr, "", false, "", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " in " + r.cwd + " PATH=" + (r.path ? r.path : "(unset)"));
    ASSERT_TRUE(plat::change_dir(std::string("C:") + r.cwd));
    // Each row sets or clears the variable itself, since a value left by the row before would
    // still be searched.
    if (r.path) ::setenv("KX_PATH", r.path, 1);
    else ::unsetenv("KX_PATH");
    plat::FoundProgram f;
    bool ok = plat::find_program(r.name, f, r.batch_too);
    std::string want = r.found;
    // An empty found means the search has to fail. The loop then goes on, as there is no path to
    // compare.
    if (want.empty()) {
      EXPECT_FALSE(ok) << f.host_path;
      continue;
    }
    ASSERT_TRUE(ok);
    std::string root = want[0] == 'C' ? c_.path() : d_.path();
    // The first letter of want picks the drive folder and the rest is appended to it: C/BIN/other
    // becomes the folder of c_ plus /BIN/other. Both sides go through canonical, so links in the
    // temporary path or doubled separators make no difference, while the spelling of the host name
    // still counts.
    EXPECT_EQ(fs::canonical(f.host_path), fs::canonical(root + want.substr(1)));
    EXPECT_EQ(f.batch, r.batch);
  }
}

TEST_F(ExecTest, ArgumentsReachTheChildExactlyWithoutAShell) {
  Install(c_.file("KXFORGE/vjpluck"));
  // The child works in KXFORGE, so files made by a shell through touch or >out would land where
  // the checks at the end look.
  ASSERT_TRUE(plat::change_dir("\\KXFORGE"));
  std::vector<std::string> argv = {"VJPLUCK", "a b", "*", "$(touch PWNED)", "x;touch PWNED2",
                                   "", "\"q\"", "%1", "`id`", "<in", ">out"};
  plat::ExecStatus st;
  std::string out = Capture("\\KXFORGE\\VJPLUCK.EXE", argv, &st);
  EXPECT_TRUE(st.ok());
  // The stub prints its host file name and then every argument after a bar, so the text starts
  // vjpluck|VJPLUCK|a b|*. The empty argument must survive as two bars in a row.
  std::string want = "vjpluck";
  for (const auto& a : argv) want += "|" + a;
  EXPECT_EQ(out, want + "\n");
  EXPECT_FALSE(fs::exists(c_.file("KXFORGE/PWNED")));
  EXPECT_FALSE(fs::exists(c_.file("KXFORGE/PWNED2")));
  EXPECT_FALSE(fs::exists(c_.file("KXFORGE/out")));
}

TEST_F(ExecTest, ChildStartsInTheCurrentDosDirectory) {
  Install(c_.file("BIN/prog"));
  fs::create_directories(c_.file("WORK/SUB"));
  fs::create_directories(d_.file("DATA"));
  ::setenv("KX_STUB_CWD", "1", 1);
  struct Row {
    const char* where;  // made current with change_dir and set_drive
    int drive;
    const char* host;   // expected working folder of the child
  } rows[] = {{"C:\\work\\sub", 2, "C/WORK/SUB"}, {"D:\\DATA", 3, "D/DATA"}, {"C:\\", 2, "C"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.where);
    // change_dir sets the folder on the drive it names, and set_drive then selects that drive. The
    // row with C:\work\sub also checks that a lower-case DOS path leads to the host folder
    // WORK/SUB.
    ASSERT_TRUE(plat::change_dir(r.where));
    ASSERT_TRUE(plat::set_drive(r.drive));
    // The program is named by its full path because KX_PATH is unset and the current folder is not
    // BIN.
    std::string out = Capture("C:\\BIN\\PROG", {"PROG"});
    std::string root = r.host[0] == 'C' ? c_.path() : d_.path();
    // For the host value C the substring is empty and the drive folder itself is expected. The
    // path is made canonical because the child reports its working folder with links resolved.
    std::string want = fs::canonical(root + std::string(r.host).substr(1)).string();
    EXPECT_EQ(out, "prog|PROG\ncwd=" + want + "\n");
  }
}

TEST_F(ExecTest, ExitCodesAndFailedStarts) {
  Install(c_.file("prog"));
  PlainFile(c_.file("NOTEXE.EXE"), true);  // executable bit, but no program inside
  ::setenv("KX_STUB_ACT", "prog#*=exit=7", 1);
  plat::ExecStatus st = plat::exec_wait("PROG", {"PROG"});
  EXPECT_TRUE(st.ran());
  // ran() tells that the program started, ok() that it also ended well, so exit code 7 gives true
  // and false.
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(st.exit_code, 7);
  ::setenv("KX_STUB_ACT", "prog#*=crash", 1);
  st = plat::exec_wait("PROG", {"PROG"});
  EXPECT_TRUE(st.ran());
  // Death by a signal is reported as 128 plus its number; SIGABRT is 6 on Linux, which gives 134.
  EXPECT_EQ(st.exit_code, 128 + SIGABRT);
  ::unsetenv("KX_STUB_ACT");

  st = plat::exec_wait("MISSING", {"MISSING"});
  EXPECT_FALSE(st.ran());
  EXPECT_EQ(st.error, ENOENT);
  // A file that is no program is refused; it is never handed to a shell.
  st = plat::exec_wait("NOTEXE.EXE", {"NOTEXE"});
  EXPECT_FALSE(st.ran());
  EXPECT_EQ(st.error, ENOEXEC);
}

// An interrupt caught before a program is started ends that program as soon as it
// starts: the signal passed on to it must not meet the starter's own handler, which
// the child holds until its exec, and be lost there while the program runs its course.
TEST_F(ExecTest, AnInterruptBeforeTheStartEndsTheProgram) {
  Install(c_.file("prog"));
  ::setenv("KX_STUB_ACT", "prog#*=hang", 1);
  // In a process of its own, since catching interrupts stays for the process's life.
  pid_t starter = ::fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    plat::catch_interrupts();
    std::raise(SIGINT);
    plat::ExecStatus st = plat::exec_wait("PROG", {"PROG"});
    ::_exit(st.ran() ? st.exit_code : 1);
  }
  ::unsetenv("KX_STUB_ACT");
  int status = 0;
  bool ended = false;
  // A bound for a program that goes on, not a measure: it then hangs for good.
  for (int i = 0; i < 20000 && !ended; ++i) {
    ended = ::waitpid(starter, &status, WNOHANG) == starter;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!ended) {
    ADD_FAILURE() << "the program went on after the interrupt";
    if (fs::exists(c_.file("PROG.PID"))) ::kill(static_cast<pid_t>(std::stol(ReadFile(c_.file("PROG.PID")))), SIGKILL);
    ::kill(starter, SIGKILL);
    ::waitpid(starter, &status, 0);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
}

TEST_F(ExecTest, RunCommandHandsTheLineToComspec) {
  // COMSPEC set: the named program gets /C and the command line as one argument.
  Install(c_.file("SHELL/kxcmd"));
  ::setenv("COMSPEC", "C:\\SHELL\\KXCMD.COM", 1);
  std::string host;
  ASSERT_TRUE(plat::comspec(host));
  std::string out_path = io_.file("cmd.txt");
  FILE* out = std::fopen(out_path.c_str(), "wb");
  plat::ExecOptions opt;
  opt.out = out;
  plat::ExecStatus st = plat::run_command("DEL A*.TXT", opt);
  std::fclose(out);
  EXPECT_TRUE(st.ok());
  // The interpreter gets its own host path as argv[0]. The command stays one argument, with its
  // blank and its star unexpanded.
  EXPECT_EQ(ReadFile(out_path), "kxcmd|" + host + "|/C|DEL A*.TXT\n");

  ::setenv("COMSPEC", "C:\\SHELL\\NONE.COM", 1);
  // A COMSPEC that names a missing file is an error; the interpreter used when the variable is
  // unset does not step in.
  EXPECT_FALSE(plat::comspec(host));
  EXPECT_EQ(plat::run_command("CLS").error, ENOENT);

  // COMSPEC unset: the interpreter next to the running program, which really deletes.
  ::unsetenv("COMSPEC");
  ASSERT_TRUE(plat::comspec(host));
  EXPECT_EQ(fs::path(host).filename(), "kxcmd");
  WriteFile(c_.file("a1.txt"), "1");
  WriteFile(c_.file("B1.TXT"), "2");
  out = std::fopen(out_path.c_str(), "wb");
  // opt still holds the handle closed after the first command, so it must be given the new one
  // before the next run.
  opt.out = out;
  st = plat::run_command("DEL A?.TXT", opt);
  std::fclose(out);
  EXPECT_TRUE(st.ok());
  // A?.TXT has to match a1.txt in spite of its lower case and to leave B1.TXT alone. Both files
  // lie in C:\, the current folder since SetUp.
  EXPECT_FALSE(fs::exists(c_.file("a1.txt")));
  EXPECT_TRUE(fs::exists(c_.file("B1.TXT")));
}

}  // namespace
