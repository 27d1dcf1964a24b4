// Test harness helpers: temporary folders, whole-file reads and writes, and
// running a built program as a child process with its own folder and settings.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace kxtest {

// A fresh folder under the system temp area, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
 private:
  std::string path_;
};

// A folder made to fail writes for a test, undone when it goes: a small tmpfs (a disk
// that fills up) or a read-only bind mount of the folder over itself. Mounting needs
// root, as CI runs the tests; when it fails, error() says what to run instead, and
// the test fails with it.
class TestMount {
 public:
  enum Kind { kSmallDisk, kReadOnly };
  TestMount(const std::string& folder, Kind kind, long long bytes = 0);
  ~TestMount();
  TestMount(const TestMount&) = delete;
  TestMount& operator=(const TestMount&) = delete;
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
 private:
  std::string folder_;
  bool mounted_ = false;
  std::string error_;
};

// A file-size limit (RLIMIT_FSIZE) with SIGXFSZ ignored, so that a write past it fails
// as on a full disk instead of ending the process; the old limit and signal come back
// when it goes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(long long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
 private:
  unsigned long long old_soft_ = 0;
  void (*old_handler_)(int) = nullptr;
};

std::string ReadFile(const std::string& host_path);           // "" when missing
bool FileExists(const std::string& host_path);
void WriteFile(const std::string& host_path, const std::string& bytes);
void MakeDirs(const std::string& host_path);

struct RunResult {
  int exit_code = -1;     // exit status, or 128 + signal number
  std::string out;        // standard output
  std::string err;        // standard error
};

// Runs a program of out/<tree>/bin by its host name ("vjpacker"), or a full host path,
// with argv[1..] = args, in folder cwd, with extra environment entries, stdin from `input`.
// No shell is involved.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd, const std::map<std::string, std::string>& env = {},
              const std::string& input = "");

std::string BinPath(const std::string& program);               // KX_BIN_DIR/program

// Run with a resource limit that prlimit (util-linux) sets in the child alone,
// such as "--as=450000000" or "--fsize=300"; past a file-size limit a write
// comes back short (SIGXFSZ is ignored) as on a full disk.
RunResult RunLimited(const std::string& limit, const std::string& program,
                     const std::vector<std::string>& args, const std::string& cwd,
                     const std::map<std::string, std::string>& env = {});

// Runs a program whose output `fifo` (a name in cwd) is made a named pipe, in
// whose open the program waits until this side opens it: once the program has
// mapped its input `input` (which it does before it opens its output), the
// input is cut to `keep` bytes, then the pipe is opened and drained to the
// end. An input cut under the program's reading, deterministically.
RunResult RunCuttingInput(const std::string& program, const std::vector<std::string>& args,
                          const std::string& cwd, const std::string& fifo, const std::string& input,
                          long long keep, const std::map<std::string, std::string>& env = {});

// The readers that take output files back as other people's tools do: Debian's
// Python with its dBASE modules, and sqlite3; and GDAL's converter, which writes
// tables as GIS users get them. Each is a file that the package puts
// in place, and its package.
struct Reader {
  const char* path;
  const char* package;
};
constexpr Reader kPython = {"/usr/bin/python3", "python3"};
constexpr Reader kDbfRead = {"/usr/lib/python3/dist-packages/dbfread/__init__.py", "python3-dbfread"};
constexpr Reader kPythonDbf = {"/usr/lib/python3/dist-packages/dbf/__init__.py", "python3-dbf"};
constexpr Reader kSqlite3 = {"/usr/bin/sqlite3", "sqlite3"};
constexpr Reader kOgr2ogr = {"/usr/bin/ogr2ogr", "gdal-bin"};

// "" when every reader is installed, else the apt-get line that installs the
// missing ones: a test without its reader fails with it and never skips.
std::string MissingReaders(const std::vector<Reader>& readers);

// Runs a Python script (given whole, on standard input) with Debian's Python, which
// holds the Debian modules (the python3 first on PATH may be another one).
RunResult RunPython(const std::string& script, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace kxtest
