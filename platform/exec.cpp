// Starting programs and waiting for them: the DOS program search, fork and exec with
// the argument vector as given (no shell), children that end with their starter, and
// the COMSPEC command interpreter.
#include "platform/exec.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/process.h"

// Handed to posix_spawn, so a child sees KX_DRIVES, KX_PATH and COMSPEC as they stand here.
extern char** environ;

namespace plat {
namespace {

// The cast to unsigned char matters: toupper is undefined for negative values, which bytes above
// 127 would be where char is signed.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The extensions tried after the name as written, in DOS order.
const char* const kSearchExt[] = {".COM", ".EXE", ".BAT"};
// Extensions whose host form is the bare lower-case name.
const char* const kHostBareExt[] = {".COM", ".EXE"};

// A leading dot does not start an extension, so ".X" is still tried with the search extensions. A
// trailing dot does count: "ABC." is tried only as written.
bool has_ext(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot != std::string::npos && dot > 0 && name != "..";
}

std::string ext_of(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : upper(name.substr(dot));
}

// The regular-file test is needed because access with X_OK also succeeds on a directory that may
// be entered.
bool host_executable(const std::string& host) {
  struct stat sb;
  return ::stat(host.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && ::access(host.c_str(), X_OK) == 0;
}

bool host_regular(const std::string& host) {
  struct stat sb;
  return ::stat(host.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}

// Tries one DOS candidate name in one directory.
bool try_candidate(const std::string& dir, const std::string& name, FoundProgram& found) {
  std::string dos = dir + name;
  std::string host;
  std::string ext = ext_of(name);
  // A batch file is read by the interpreter rather than started, so it only has to be a regular
  // file; execute permission is not asked for.
  if (ext == ".BAT") {
    if (resolve(dos, host) && host_regular(host)) {
      found = {host, full_path(dos), true};
      return true;
    }
    return false;
  }
  if (resolve(dos, host) && host_executable(host)) {
    found = {host, full_path(dos), false};
    return true;
  }
  // For KXCMD.COM the four characters of the extension are cut off and KXCMD is resolved, which
  // matches a host file kxcmd because resolve ignores case. dos_path still reports the name with
  // its extension.
  for (const char* bare : kHostBareExt) {
    if (ext != bare) continue;
    std::string base = dir + name.substr(0, name.size() - ext.size());
    if (resolve(base, host) && host_executable(host)) {
      found = {host, full_path(dos), false};
      return true;
    }
  }
  return false;
}

// One directory is exhausted before the caller moves to the next: TOOL is tried as TOOL, TOOL.COM,
// TOOL.EXE and, if asked for, TOOL.BAT. An earlier directory's .EXE therefore wins over a later
// directory's .COM.
bool search_dir(const std::string& dir, const std::string& name, bool batch_too,
                FoundProgram& found) {
  if (try_candidate(dir, name, found)) return true;
  if (has_ext(name)) return false;
  for (const char* ext : kSearchExt) {
    if (!batch_too && std::strcmp(ext, ".BAT") == 0) continue;
    if (try_candidate(dir, name + ext, found)) return true;
  }
  return false;
}

// A directory of the DOS PATH as a prefix to which a name can be appended.
std::string as_dir_prefix(std::string dir) {
  // "C:\BIN" becomes "C:\BIN\", but a bare "D:" stays as it is and so means the current directory
  // of D, not its root.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
  return dir;
}

std::string self_dir() {
  char buf[4096];
  // readlink writes no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
}

// Host folder of the current directory of the current drive, where children start.
std::string current_host_dir() {
  // get_cwd gives the directory without drive or leading separator, so both are put back: drive 2
  // with "KXFORGE" becomes "C:\KXFORGE".
  std::string dos = std::string(1, static_cast<char>('A' + get_drive())) + ":\\" + get_cwd();
  std::string host;
  if (!resolve(dos, host)) return "";
  return host;
}

}  // namespace

std::vector<std::string> dos_path_list() {
  std::vector<std::string> dirs;
  const char* p = std::getenv("KX_PATH");
  if (!p) return dirs;
  std::string item;
  for (const char* c = p;; ++c) {
    // The terminating zero closes an item just as ';' does, so the last directory needs no
    // separator after it. Blank items are dropped: "C:\A; ;D:\B" gives two directories.
    if (*c == ';' || *c == '\0') {
      size_t b = item.find_first_not_of(" \t");
      if (b != std::string::npos) {
        size_t e = item.find_last_not_of(" \t");
        dirs.push_back(item.substr(b, e - b + 1));
      }
      item.clear();
      if (*c == '\0') break;
    } else {
      item += *c;
    }
  }
  return dirs;
}

bool find_program(const std::string& dos_name, FoundProgram& found, bool batch_too) {
  if (dos_name.empty()) return false;
  std::string dir, name;
  split_path(dos_name, dir, name);
  if (name.empty() || name == "." || name == "..") return false;
  // A name that carries a directory or drive ends its search here; KX_PATH is not consulted even
  // when nothing is found.
  if (!dir.empty()) return search_dir(dir, name, batch_too, found);
  if (search_dir("", name, batch_too, found)) return true;
  for (const std::string& d : dos_path_list()) {
    if (search_dir(as_dir_prefix(d), name, batch_too, found)) return true;
  }
  return false;
}

namespace {

// The child between fork and exec: only calls that are safe after fork. It comes
// with every signal blocked and first gives each signal its default action, so that
// a signal sent before the exec (an interrupt passed on, its parent's end) ends it
// as it ends the program, instead of running the parent's handler and being lost.
// It asks for SIGTERM when its parent ends, then makes sure that parent is still the
// one that forked it (had it ended in between, the request would never fire), so no
// program started here outlives its starter and goes on writing shared files.
[[noreturn]] void start_child(pid_t parent, const char* path, char* const* args, const char* cwd,
                              int out_fd, int report_fd, const sigset_t& mask) {
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction sa;
    if (::sigaction(sig, nullptr, &sa) != 0 || sa.sa_handler == SIG_IGN || sa.sa_handler == SIG_DFL) continue;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    ::sigaction(sig, &sa, nullptr);
  }
  int err = 0;
  if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) err = errno;
  if (err == 0 && ::getppid() != parent) ::_exit(127);
  if (err == 0) ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  if (err == 0 && cwd && ::chdir(cwd) != 0) err = errno;
  if (err == 0 && out_fd >= 0 && out_fd != 1 && ::dup2(out_fd, 1) < 0) err = errno;
  if (err == 0) {
    ::execve(path, args, environ);
    err = errno;
  }
  ssize_t n = ::write(report_fd, &err, sizeof err);
  (void)n;
  ::_exit(127);
}

}  // namespace

ExecStatus exec_host_wait(const std::string& host_path, const std::vector<std::string>& argv,
                          const ExecOptions& opt) {
  ExecStatus st;
  if (argv.empty()) {
    st.error = EINVAL;
    return st;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::string cwd = current_host_dir();
  int out_fd = -1;
  if (opt.out) {
    std::fflush(opt.out);
    out_fd = fileno(opt.out);
  }
  // A failed exec is reported through this pipe; a successful one closes it unwritten.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    st.error = errno;
    return st;
  }
  // What this process has written must reach the screen before the child's output.
  con_flush();
  std::fflush(nullptr);
  // Signals wait until the child is known as the one an interrupt ends.
  sigset_t all, mask;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &mask);
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) start_child(parent, host_path.c_str(), args.data(), cwd.empty() ? nullptr : cwd.c_str(), out_fd,
                            report[1], mask);
  const int fork_error = errno;
  ::close(report[1]);
  if (pid < 0) {
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    st.error = fork_error;
    ::close(report[0]);
    return st;
  }
  note_running_child(pid);
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  int err = 0;
  ssize_t n;
  while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      note_running_child(0);
      st.error = errno;
      return st;
    }
  }
  note_running_child(0);
  if (n == static_cast<ssize_t>(sizeof err) && err != 0) {
    st.error = err;
    return st;
  }
  if (WIFEXITED(status)) st.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) st.exit_code = 128 + WTERMSIG(status);
  return st;
}

ExecStatus exec_wait(const std::string& dos_name, const std::vector<std::string>& argv,
                     const ExecOptions& opt) {
  FoundProgram found;
  if (!find_program(dos_name, found)) {
    ExecStatus st;
    st.error = ENOENT;
    return st;
  }
  return exec_host_wait(found.host_path, argv, opt);
}

bool comspec(std::string& host_path) {
  const char* cs = std::getenv("COMSPEC");
  if (cs && *cs) {
    FoundProgram found;
    // A COMSPEC that is set but finds nothing is a failure; the kxcmd beside the running program
    // is used only when the variable is unset or empty.
    if (!find_program(cs, found)) return false;
    host_path = found.host_path;
    return true;
  }
  host_path = self_dir() + "/kxcmd";
  return host_executable(host_path);
}

ExecStatus run_command(const std::string& command_line, const ExecOptions& opt) {
  std::string interp;
  if (!comspec(interp)) {
    ExecStatus st;
    st.error = ENOENT;
    return st;
  }
  // The whole line travels as one argument, so "DEL X.TXT" arrives with its blank intact and
  // splitting it is left to the interpreter.
  return exec_host_wait(interp, {interp, "/C", command_line}, opt);
}

}  // namespace plat
