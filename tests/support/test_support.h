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

}  // namespace kxtest
