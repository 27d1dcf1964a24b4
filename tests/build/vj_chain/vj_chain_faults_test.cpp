// The build driver under the faults a user meets: two builds in one kit folder, the
// driver killed or interrupted in the middle of a step, inputs and folders that cannot
// serve the build, a bad tag half way. An old database either stays byte for byte or is
// left without a configuration file, and no program of a build outlives its driver.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "stub_kit.h"
#include "test_support.h"
#include "twopaths/kit_drive.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kxtest::KitDrive;
using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::StubKit;
using kxtest::WriteFile;

const char kNotUsable[] = " is not usable until it is built again.\n";

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Polls until the condition holds; false when it still does not after 20 seconds
// (a bound for a hung run, not a measure of anything).
bool Eventually(const std::function<bool()>& cond) {
  for (int i = 0; i < 20000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return cond();
}

// A process that has ended: gone, or a zombie nobody has reaped yet.
bool Ended(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size()) return true;
  char state = stat[paren + 2];
  return state == 'Z' || state == 'X';
}

// A program of the build started without waiting for it, in a process group of its
// own as a shell starts a job, its output in a file.
class Started {
 public:
  Started(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
          const std::map<std::string, std::string>& extra_env) {
    std::vector<std::string> argv{kxtest::BinPath(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      size_t eq = kv.find('=');
      if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& kv : extra_env) env[kv.first] = kv.second;
    std::vector<std::string> envs;
    for (const auto& kv : env) envs.push_back(kv.first + "=" + kv.second);
    std::vector<char*> a, e;
    for (std::string& s : argv) a.push_back(&s[0]);
    a.push_back(nullptr);
    for (std::string& s : envs) e.push_back(&s[0]);
    e.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    posix_spawn_file_actions_addopen(&fa, 1, out_.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&at, 0);
    if (posix_spawn(&pid_, argv[0].c_str(), &fa, &at, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
  }
  ~Started() {
    if (pid_ > 0 && code_ < 0) {
      ::kill(-pid_, SIGKILL);
      Wait();
    }
  }
  pid_t pid() const { return pid_; }
  bool running() {
    if (code_ >= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  int Wait() {
    int status = 0;
    if (code_ < 0 && ::waitpid(pid_, &status, 0) == pid_)
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return code_;
  }
  std::string out() const { return ReadFile(out_.file("out")); }

 private:
  kxtest::TempDir out_;
  pid_t pid_ = -1;
  int code_ = -1;
};

// True when process `pid` holds a flock on the file (read from /proc/locks, so that
// looking never takes the lock away from anyone).
bool HoldsFlock(pid_t pid, const std::string& path) {
  struct stat sb;
  if (::stat(path.c_str(), &sb) != 0) return false;
  std::ifstream in("/proc/locks");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string id, kind, advisory, mode, owner, where;
    f >> id >> kind >> advisory >> mode >> owner >> where;
    if (kind != "FLOCK" || owner != std::to_string(pid)) continue;
    if (EndsWith(where, ":" + std::to_string(sb.st_ino))) return true;
  }
  return false;
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadFile(e.path().string());
  return files;
}

std::vector<std::string> DatabaseFiles(const std::string& db) {
  return {db + ".VJD", db + ".LV1", db + ".LV2", db + ".LV3", db + ".LV4", db + ".CFG"};
}

// The temporary configuration file of the kit drive with another configuration file name.
std::string TmpNaming(const std::string& cfg) {
  std::string tmp = kxtest::kTmp;
  return cfg + tmp.substr(tmp.find("\r\n"));
}

TEST(VjChainFaultsTest, ASecondBuildInTheKitFolderIsRefusedAndTheFirstIsUndisturbed) {
  std::string missing;
  ASSERT_TRUE(kxtest::KitBuilt(missing)) << "kit programs not built:" << missing;
  KitDrive alone("DB"), shared("DB");
  // The second database shares the kit folder and has an old build of its own.
  WriteFile(shared.kit("DB2.TMP"), TmpNaming("DB2.CFG"));
  WriteFile(shared.kit("DB2.INF"), "TWO.TAG\r\n");
  for (const std::string& f : DatabaseFiles("DB2")) WriteFile(shared.kit(f), "old " + f);
  // Enough records that the first build is still at work when the second one starts.
  WriteFile(shared.kit("BIG.TAG"), kxtest::Records(0, 3000));
  WriteFile(alone.kit("BIG.TAG"), kxtest::Records(0, 3000));
  for (KitDrive* d : {&alone, &shared}) WriteFile(d->kit("DB.INF"), "ONE.TAG\r\nBIG.TAG\r\nTWO.TAG\r\n");

  RunResult a = kxtest::Run("vj_chain", {"DB.INF", "DB", "DB.SCR"}, alone.kit(), alone.env());
  ASSERT_EQ(a.exit_code, 0) << a.out;

  Started first("vj_chain", {"DB.INF", "DB", "DB.SCR"}, shared.kit(), shared.env());
  ASSERT_GT(first.pid(), 0);
  ASSERT_TRUE(Eventually([&] { return HoldsFlock(first.pid(), shared.kit("VJ_CHAIN.LCK")) || !first.running(); }));
  ASSERT_TRUE(first.running()) << "the first build ended before it could be caught at work:\n" << first.out();
  // Holding the first build (and whichever step it runs) still while the second
  // tries makes the meeting certain.
  ASSERT_EQ(::kill(-first.pid(), SIGSTOP), 0);
  std::map<std::string, std::string> before = Snapshot(shared.kit());
  RunResult second = kxtest::Run("vj_chain", {"DB2.INF", "DB2", "DB.SCR"}, shared.kit(), shared.env());
  std::map<std::string, std::string> after = Snapshot(shared.kit());
  ASSERT_EQ(::kill(-first.pid(), SIGCONT), 0);

  EXPECT_EQ(second.exit_code, 1);
  EXPECT_NE(second.out.find("ERROR IN VJ_CHAIN.EXE\n  \nA build is running in C:\\KXFORGE; this build is "
                            "stopped and nothing was changed. \n"),
            std::string::npos)
      << second.out;
  EXPECT_TRUE(before == after) << "the refused build changed the kit folder";

  ASSERT_EQ(first.Wait(), 0) << first.out();
  for (const std::string& f : DatabaseFiles("DB")) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(fs::exists(alone.dos(f)));
    EXPECT_TRUE(ReadFile(shared.dos(f)) == ReadFile(alone.dos(f)));
  }
  EXPECT_EQ(ReadFile(shared.dos("DB.LV4")).size(), 5u * 18u);

  // The lock ends with its build: the second database builds now.
  RunResult again = kxtest::Run("vj_chain", {"DB2.INF", "DB2", "DB.SCR"}, shared.kit(), shared.env());
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_NE(ReadFile(shared.dos("DB2.LV4")), "old DB2.LV4");
}

TEST(VjChainFaultsTest, NoProgramOfABuildOutlivesItsDriver) {
  enum How { Kill, Interrupt, CtrlC, Terminate };
  struct Row {
    const char* title;
    const char* launcher;            // vj_chain, or kxcmd running one program
    std::vector<std::string> args;
    bool stub_interpreter;
    std::string actions;             // for the stand-ins
    const char* hung;                // the stand-in that hangs, by its .PID file
    How how;
  } rows[] = {
      {"the driver killed during a merge", "vj_chain", {"DB.INF", "DB", "DB.SCR"}, false,
       "vjfusec#1=hang;vjsetup#*=cfg", "VJFUSEC", Kill},
      {"the driver killed while the interpreter runs a command", "vj_chain", {"DB.INF", "DB", "DB.SCR"}, true,
       "kxcmd#3=hang;vjsetup#*=cfg", "KXCMD", Kill},
      {"the interpreter killed while a program it started runs", "kxcmd", {"/C", "VJPLUCK DB.VJD DB.SCR 0"}, false,
       "vjpluck#1=hang", "VJPLUCK", Kill},
      {"Ctrl-C on the driver's terminal during an extraction", "vj_chain", {"DB.INF", "DB", "DB.SCR"}, false,
       "vjpluck#2=hang;vjsetup#*=cfg", "VJPLUCK", CtrlC},
      {"an interrupt sent to the driver alone during a count", "vj_chain", {"DB.INF", "DB", "DB.SCR"}, false,
       "vjtallyn#1=hang;vjsetup#*=cfg", "VJTALLYN", Interrupt},
      {"SIGTERM to the driver during the packing", "vj_chain", {"DB.INF", "DB", "DB.SCR"}, false,
       "vjpacker#1=hang;vjsetup#*=cfg", "VJPACKER", Terminate},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    StubKit kit(row.stub_interpreter);
    WriteFile(kit.kit("DB.CFG"), "old");
    const std::string pid_file = kit.kit(std::string(row.hung) + ".PID");
    Started run(row.launcher, row.args, kit.kit(), kit.env(row.actions));
    ASSERT_GT(run.pid(), 0);
    ASSERT_TRUE(Eventually([&] { return fs::exists(pid_file) || !run.running(); })) << run.out();
    ASSERT_TRUE(run.running()) << run.out();
    pid_t hung = static_cast<pid_t>(std::stol(ReadFile(pid_file)));

    switch (row.how) {
      case Kill: ::kill(run.pid(), SIGKILL); break;
      case Interrupt: ::kill(run.pid(), SIGINT); break;
      case CtrlC: ::kill(-run.pid(), SIGINT); break;  // the terminal signals the whole job
      case Terminate: ::kill(run.pid(), SIGTERM); break;
    }
    const bool launcher_ended = Eventually([&] { return !run.running(); });
    EXPECT_TRUE(launcher_ended) << row.launcher << " goes on after the signal";
    if (!launcher_ended) ::kill(-run.pid(), SIGKILL);
    int code = run.Wait();
    EXPECT_TRUE(Eventually([&] { return Ended(hung); })) << row.hung << " goes on after its starter ended";
    if (!Ended(hung)) ::kill(hung, SIGKILL);

    std::string out = run.out();
    if (row.how == Kill) {
      EXPECT_EQ(code, 128 + SIGKILL);
    } else {
      // The driver outlives its step and ends the build in order: no further step,
      // the reason, and the state it leaves.
      EXPECT_EQ(code, 1) << out;
      std::vector<std::string> log = kit.log();
      ASSERT_FALSE(log.empty());
      std::string hung_name = row.hung;
      for (char& c : hung_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(log.back().substr(0, log.back().find('|')), hung_name);
      EXPECT_NE(out.find("ERROR IN VJ_CHAIN.EXE\n  \nThe build was interrupted. \n"), std::string::npos) << out;
      EXPECT_TRUE(EndsWith(out, std::string("\nThe data base DB") + kNotUsable)) << out;
      EXPECT_FALSE(fs::exists(kit.kit("DB.CFG")));
    }
    if (std::string(row.launcher) == "vj_chain") {
      // Nothing of the ended build holds the kit folder: a new build runs at once.
      RunResult again = kxtest::Run("vj_chain", {"DB.INF", "DB", "DB.SCR"}, kit.kit(), kit.env());
      EXPECT_EQ(again.exit_code, 0) << again.out;
    }
  }
}

// A folder of the host mounted over for one case, unmounted however the case ends.
class Mount {
 public:
  // read_only: the folder itself, bound read-only; else a tmpfs of `size`.
  Mount(const std::string& dir, bool read_only, const char* size = nullptr) : dir_(dir) {
    if (read_only)
      ok_ = ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            ::mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    else
      ok_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, size) == 0;
    if (!ok_) error_ = std::strerror(errno);
  }
  ~Mount() {
    if (ok_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  std::string dir_;
  bool ok_ = false;
  std::string error_;
};

TEST(VjChainFaultsTest, AFailedRebuildLeavesTheOldDatabaseOrNone) {
  std::string missing;
  ASSERT_TRUE(kxtest::KitBuilt(missing)) << "kit programs not built:" << missing;
  enum Mounted { None, ReadOnlyDb, ReadOnlyKit, SmallDb };
  struct Row {
    const char* title;
    Mounted mounted;
    std::function<void(KitDrive&)> fault;
    std::string message;   // the driver's message after its first line; "" for none of its own
    bool untouched;        // the old database stays byte for byte; else it is left without .CFG
  } rows[] = {
      {"a tagged file of the list is missing", None,
       [](KitDrive& d) { WriteFile(d.kit("DB.INF"), "ONE.TAG\r\nNONE.TAG\r\nTWO.TAG\r\n"); },
       "\nTagged file NONE.TAG of DB.INF does not exist; nothing was changed. \n", true},
      {"a folder in the place of a tagged file", None,
       [](KitDrive& d) {
         fs::remove(d.kit("TWO.TAG"));
         fs::create_directory(d.kit("TWO.TAG"));
       },
       "\nTagged file TWO.TAG of DB.INF is a directory, not a file; nothing was changed. \n", true},
      // Root reads a file of mode 000; a pipe cannot be read as a file by anyone.
      {"a pipe in the place of a tagged file", None,
       [](KitDrive& d) {
         fs::remove(d.kit("TWO.TAG"));
         ASSERT_EQ(::mkfifo(d.kit("TWO.TAG").c_str(), 0644), 0);
       },
       "\nTagged file TWO.TAG of DB.INF cannot be read; nothing was changed. \n", true},
      {"the temporary configuration file is missing", None, [](KitDrive& d) { fs::remove(d.root() + "/DB/DB.TMP"); },
       "\nData file \\DB\\DB.TMP cannot be opened. \n", true},
      // The extractor needs it for every index, whether or not a field drops stop words.
      {"the stop word list is missing", None, [](KitDrive& d) { fs::remove(d.kit("STOPWORD.LST")); },
       "\nData file STOPWORD.LST cannot be opened. \n", true},
      {"a read-only database folder", ReadOnlyDb, [](KitDrive&) {},
       "\nThe directory C:\\DB cannot be written; nothing was changed. \n", true},
      {"a read-only kit folder", ReadOnlyKit, [](KitDrive&) {},
       "\nThe directory C:\\KXFORGE cannot be written; nothing was changed. \n", true},
      {"too little room for the data file", SmallDb,
       [](KitDrive& d) {
         WriteFile(d.kit("BIG.TAG"), kxtest::Records(0, 2500));
         WriteFile(d.kit("DB.INF"), "ONE.TAG\r\nBIG.TAG\r\nTWO.TAG\r\n");
       },
       "\nNot enough free space in C:\\DB: ", true},
      {"a bad tag in the second tagged file", None,
       [](KitDrive& d) {
         std::string two = kxtest::Records(9, 23);
         two.insert(two.find("{EOR}") + 7, "{TITLE}fine\r\n{TILTE}misspelt\r\n{EOR}\r\n");
         WriteFile(d.kit("TWO.TAG"), two);
       },
       "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    KitDrive d("DB");
    // The database lives in a folder of its own, its temporary configuration file
    // and its configuration file beside it.
    const std::string db_dir = d.root() + "/DB";
    fs::create_directories(db_dir);
    fs::remove(d.kit("DB.TMP"));
    std::unique_ptr<Mount> small;
    if (row.mounted == SmallDb) {
      small.reset(new Mount(db_dir, false, "size=128k"));
      ASSERT_TRUE(small->ok()) << "cannot mount a tmpfs on " << db_dir << ": " << small->error()
                               << " (the test runs as root)";
    }
    WriteFile(db_dir + "/DB.TMP", TmpNaming("\\DB\\DB.CFG"));
    const std::vector<std::string> args = {"DB.INF", "\\DB\\DB", "DB.SCR"};
    const auto env = d.env();
    // The old database, built as it is now; the folder holds it and its TMP.
    RunResult good = kxtest::Run("vj_chain", args, d.kit(), env);
    ASSERT_EQ(good.exit_code, 0) << good.out;
    auto database = [&] {
      std::map<std::string, std::string> files = Snapshot(db_dir);
      files.erase("DB.TMP");
      return files;
    };
    std::map<std::string, std::string> old = database();
    ASSERT_EQ(old.size(), 6u);

    row.fault(d);
    std::unique_ptr<Mount> ro;
    if (row.mounted == ReadOnlyDb || row.mounted == ReadOnlyKit) {
      ro.reset(new Mount(row.mounted == ReadOnlyDb ? db_dir : d.kit(), true));
      ASSERT_TRUE(ro->ok()) << "cannot bind-mount read-only: " << ro->error() << " (the test runs as root)";
    }
    RunResult r = kxtest::Run("vj_chain", args, d.kit(), env);
    ro.reset();
    EXPECT_EQ(r.exit_code, 1) << r.out;
    if (!row.message.empty()) {
      EXPECT_NE(r.out.find("ERROR IN VJ_CHAIN.EXE\n  " + row.message), std::string::npos) << r.out;
    }
    if (row.untouched) {
      EXPECT_TRUE(database() == old) << "the old database changed";
      EXPECT_EQ(r.out.find(kNotUsable), std::string::npos) << r.out;
    } else {
      EXPECT_FALSE(fs::exists(db_dir + "/DB.CFG")) << "a configuration file opens the half-built files";
      EXPECT_TRUE(EndsWith(r.out, std::string("\nThe data base \\DB\\DB") + kNotUsable)) << r.out;
    }
  }
}

// A build stopped by a full disk leaves its extract in the kit folder; the next build
// deletes it before its first step, so the room it takes is room for that build. Once
// the user has made room again, the check before deleting must not refuse a rebuild
// that fits.
TEST(VjChainFaultsTest, TheExtractOfAStoppedBuildCountsAsRoomForTheNext) {
  std::string missing;
  ASSERT_TRUE(kxtest::KitBuilt(missing)) << "kit programs not built:" << missing;
  KitDrive d("DB");
  WriteFile(d.kit("BIG.TAG"), kxtest::Records(0, 2500));
  WriteFile(d.kit("DB.INF"), "ONE.TAG\r\nBIG.TAG\r\nTWO.TAG\r\n");
  // The kit folder on a small disk of its own, its files as they were.
  kxtest::TempDir stash;
  fs::copy(d.kit(), stash.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  Mount disk(d.kit(), false, "size=4m");
  ASSERT_TRUE(disk.ok()) << "cannot mount a tmpfs on " << d.kit() << ": " << disk.error() << " (the test runs as root)";
  fs::copy(stash.path(), d.kit(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);

  const std::vector<std::string> args = {"DB.INF", "DB", "DB.SCR"};
  RunResult good = kxtest::Run("vj_chain", args, d.kit(), d.env());
  ASSERT_EQ(good.exit_code, 0) << good.out;
  std::map<std::string, std::string> built;
  for (const std::string& f : DatabaseFiles("DB")) built[f] = ReadFile(d.dos(f));

  // The extract left so large that the rest of the disk alone is less than the
  // build's estimate, which the free room with the extract's room still covers.
  int64_t tagged = 0;
  for (const char* f : {"ONE.TAG", "BIG.TAG", "TWO.TAG"}) tagged += static_cast<int64_t>(fs::file_size(d.kit(f)));
  int64_t old_db = 0;
  for (const std::string& f : DatabaseFiles("DB"))
    if (f != "DB.CFG") old_db += static_cast<int64_t>(fs::file_size(d.dos(f)));
  struct statvfs vs;
  ASSERT_EQ(::statvfs(d.kit().c_str(), &vs), 0);
  const int64_t free_bytes = static_cast<int64_t>(vs.f_bavail) * static_cast<int64_t>(vs.f_frsize);
  ASSERT_GE(free_bytes + old_db, 4 * tagged) << "the disk is too small for the case";
  const int64_t left = free_bytes + old_db - 4 * tagged + (64 << 10);
  ASSERT_LT(left, free_bytes) << "the disk is too small for the case";
  WriteFile(d.kit("XTRACTED.TXT"), std::string(static_cast<size_t>(left), 'x'));

  RunResult again = kxtest::Run("vj_chain", args, d.kit(), d.env());
  EXPECT_EQ(again.exit_code, 0) << again.out;
  for (const std::string& f : DatabaseFiles("DB")) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(ReadFile(d.dos(f)) == built[f]);
  }
}

}  // namespace
