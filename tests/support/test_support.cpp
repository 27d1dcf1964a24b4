// Test harness helpers: child processes through posix_spawn, temporary folders.
#include "test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <stdexcept>

// Gives tests a place to work, ways to make writes fail, and child processes whose exit code and
// output can be checked. Run, RunLimited, RunPython and RunCuttingInput all end in RunWatched,
// which passes the three standard streams through files in a TempDir and reads them back once the
// child has ended. The current folder, signal handling and limits changed here belong to the whole
// process, so other threads feel them too. The guard objects undo their change on destruction, so
// nested ones must end in reverse order.
extern char** environ;

namespace kxtest {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kxtest.XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind silently.
  std::filesystem::remove_all(path_, ec);
}

TestMount::TestMount(const std::string& folder, Kind kind, long long bytes) : folder_(folder) {
  int rc = 0;
  if (kind == kSmallDisk) {
    const std::string size = "size=" + std::to_string(bytes);
    rc = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str());
  } else {
    rc = ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr);
    if (rc == 0) {
      // Linux ignores MS_RDONLY on the first bind, so a remount must follow. Marking the mount
      // here lets the destructor undo the bind even when that remount fails.
      mounted_ = true;
      rc = ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr);
    }
  }
  if (rc == 0) {
    mounted_ = true;
    return;
  }
  error_ = std::string("cannot mount over ") + folder + ": " + std::strerror(errno) +
           "; run the tests as root (sudo make test), as CI does";
}

TestMount::~TestMount() {
  // MNT_DETACH lets the unmount succeed while files in the folder are still open.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

FileSizeLimit::FileSizeLimit(long long bytes) {
  struct rlimit lim;
  ::getrlimit(RLIMIT_FSIZE, &lim);
  old_soft_ = lim.rlim_cur;
  // Only the soft limit drops; the hard limit stays, so the destructor can raise the soft one
  // again without privileges.
  lim.rlim_cur = static_cast<rlim_t>(bytes);
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &lim);
}

FileSizeLimit::~FileSizeLimit() {
  struct rlimit lim;
  ::getrlimit(RLIMIT_FSIZE, &lim);
  lim.rlim_cur = static_cast<rlim_t>(old_soft_);
  ::setrlimit(RLIMIT_FSIZE, &lim);
  // Restored after the limit is lifted, so no write in between can meet the limit with the signal
  // active.
  std::signal(SIGXFSZ, old_handler_);
}

std::string ReadFile(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  if (!in) return "";
  std::ostringstream ss;
  // Copies to end of file without asking for the size, which matters for /proc files, whose
  // reported size is 0.
  ss << in.rdbuf();
  return ss.str();
}

bool FileExists(const std::string& host_path) {
  struct stat st;
  return ::stat(host_path.c_str(), &st) == 0;
}

void WriteFile(const std::string& host_path, const std::string& bytes) {
  std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + host_path);
}

void MakeDirs(const std::string& host_path) { std::filesystem::create_directories(host_path); }

std::string BinPath(const std::string& program) { return std::string(KX_BIN_DIR) + "/" + program; }

std::string MissingReaders(const std::vector<Reader>& readers) {
  std::string missing;
  for (const Reader& r : readers)
    if (!FileExists(r.path)) missing += std::string(" ") + r.package;
  // Each package brings its own leading space: with sqlite3 and gdal-bin missing, the line ends in
  // "-y sqlite3 gdal-bin".
  return missing.empty() ? "" : "missing readers; run: sudo apt-get install -y" + missing;
}

RunResult RunPython(const std::string& script, const std::vector<std::string>& args, const std::string& cwd) {
  // "-" makes Python take the script from standard input; args then start at sys.argv[1].
  std::vector<std::string> argv = {"-"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(kPython.path, argv, cwd, {}, script);
}

namespace {

// Run, telling `started` the child's process id once it runs.
RunResult RunWatched(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd, const std::map<std::string, std::string>& env,
                     const std::string& input, const std::function<void(pid_t)>& started) {
  // Files instead of pipes let the child write any amount without blocking while this side merely
  // waits.
  TempDir io;
  std::string in_path = io.file("stdin"), out_path = io.file("stdout"), err_path = io.file("stderr");
  WriteFile(in_path, input);
  std::string exe = program.find('/') == std::string::npos ? BinPath(program) : program;

  std::vector<std::string> argv_s{exe};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into argv_s, which must not change until the spawn is done.
  for (auto& a : argv_s) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // Splits at the first '=', so "A=b=c" gives name A and value "b=c".
    if (eq) merged[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
  }
  merged.erase("TERM");  // children see no terminal unless a test says so
  // Applied last, so a test's entries override inherited ones and can bring TERM back.
  for (auto& kv : env) merged[kv.first] = kv.second;
  std::vector<std::string> env_s;
  for (auto& kv : merged) env_s.push_back(kv.first + "=" + kv.second);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // posix_spawn has no portable chdir action: change folder around the spawn instead.
  char old_cwd[4096];
  if (!getcwd(old_cwd, sizeof old_cwd)) old_cwd[0] = '\0';
  if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) throw std::runtime_error("cannot enter " + cwd);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
  // Goes back before rc is examined, so a failed start also leaves the test in its own folder.
  if (old_cwd[0] && ::chdir(old_cwd) != 0) throw std::runtime_error("cannot return to the test folder");
  posix_spawn_file_actions_destroy(&fa);
  RunResult r;
  // posix_spawn returns its error number directly. On failure exit_code keeps its -1 and `started`
  // is never called.
  if (rc != 0) {
    r.err = "cannot start " + exe + ": " + std::strerror(rc);
    return r;
  }
  // The child has not been waited for yet, so its id cannot have passed to another process.
  if (started) started(pid);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child exiting with 3 gives 3; one killed by SIGKILL (9) gives 137.
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) r.exit_code = 128 + WTERMSIG(status);
  r.out = ReadFile(out_path);
  r.err = ReadFile(err_path);
  return r;
}

}  // namespace

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd, const std::map<std::string, std::string>& env,
              const std::string& input) {
  return RunWatched(program, args, cwd, env, input, nullptr);
}

RunResult RunLimited(const std::string& limit, const std::string& program,
                     const std::vector<std::string>& args, const std::string& cwd,
                     const std::map<std::string, std::string>& env) {
  const char* const prlimit = "/usr/bin/prlimit";
  if (!FileExists(prlimit)) {
    RunResult missing;
    missing.out = "prlimit is missing: apt-get install -y util-linux";
    return missing;
  }
  // The program's path is resolved here because Run resolves just prlimit's own. "--" ends
  // prlimit's options, so dashes in args reach the program.
  std::vector<std::string> held = {limit, "--", program.find('/') == std::string::npos ? BinPath(program) : program};
  held.insert(held.end(), args.begin(), args.end());
  auto old = signal(SIGXFSZ, SIG_IGN);   // inherited through the spawn and prlimit's exec
  RunResult r = Run(prlimit, held, cwd, env);
  signal(SIGXFSZ, old);
  return r;
}

RunResult RunCuttingInput(const std::string& program, const std::vector<std::string>& args,
                          const std::string& cwd, const std::string& fifo, const std::string& input,
                          long long keep, const std::map<std::string, std::string>& env) {
  const std::string pipe_path = cwd + "/" + fifo;
  ::unlink(pipe_path.c_str());
  if (::mkfifo(pipe_path.c_str(), 0600) != 0) throw std::runtime_error("cannot make the pipe " + pipe_path);
  // /proc maps lists resolved paths, so a symbolic link left in this one would keep mapped() from
  // ever matching.
  const std::string input_path = std::filesystem::canonical(cwd + "/" + input).string();
  // The runner thread sets these while this thread polls them; r is not atomic and may be touched
  // here only after the join.
  std::atomic<pid_t> pid{0};
  std::atomic<bool> ended{false};
  RunResult r;
  std::thread runner([&] {
    r = RunWatched(program, args, cwd, env, "", [&pid](pid_t p) { pid = p; });
    ended = true;
    // A program that ended without opening the pipe leaves this side waiting
    // in its open: a writer of our own lets it go on.
    const int w = ::open(pipe_path.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
  });
  // The program maps its input before it opens its output, where it then
  // waits for this side: once the mapping shows, it has read nothing yet.
  auto mapped = [&] {
    const pid_t p = pid.load();
    return p != 0 && ReadFile("/proc/" + std::to_string(p) + "/maps").find(input_path) != std::string::npos;
  };
  while (!ended.load() && !mapped()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Kept apart from r.err, which the runner's assignment to r would overwrite.
  std::string cut_fault;
  if (::truncate(input_path.c_str(), static_cast<off_t>(keep)) != 0) cut_fault = "cannot cut " + input;
  // Opening the read end releases a program blocked in its open for writing.
  const int fd = ::open(pipe_path.c_str(), O_RDONLY);
  if (fd >= 0) {
    char buf[65536];
    // Drains until the last writer closes; otherwise a full pipe would block the program and the
    // join would never return.
    while (::read(fd, buf, sizeof buf) > 0) {
    }
    ::close(fd);
  }
  runner.join();
  ::unlink(pipe_path.c_str());
  r.err += cut_fault;
  return r;
}

}  // namespace kxtest
