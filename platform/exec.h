// Starting programs and waiting for them: the DOS program search over the drive
// map, the start itself (argument vector passed exactly, never through a shell)
// and the command interpreter named by COMSPEC.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// ---- The DOS program search -----------------------------------------------------
// A program name without a directory is looked for in the current directory, then in
// each directory of the DOS PATH; a name with a directory (or a drive) only there.
// In each directory a name without extension is tried as written, then with .COM, then
// with .EXE (and with .BAT when `batch_too`, as the command interpreter searches); a
// name with an extension only as written. A DOS name X.COM or X.EXE also finds the host
// executable x: the kit is installed under lower-case names without extension.
//
// The DOS PATH is the setting KX_PATH: DOS directories separated by ';', e.g.
// "C:\KXFORGE;D:\BIN" (the host's own PATH holds host folders and is not used).
struct FoundProgram {
  std::string host_path;  // the host file to start
  std::string dos_path;   // the DOS name that found it, e.g. "C:\KXFORGE\VJPACKER.EXE"
  bool batch = false;     // a .BAT file: run by the command interpreter, not started
};
bool find_program(const std::string& dos_name, FoundProgram& found, bool batch_too = false);
std::vector<std::string> dos_path_list();  // the directories of KX_PATH, in order

// ---- Starting and waiting ---------------------------------------------------------
struct ExecOptions {
  FILE* out = nullptr;    // the child's standard output; nullptr: the caller's
};
struct ExecStatus {
  int error = 0;          // 0 when the program ran; else the errno of the failed start
                          // (ENOENT when the program search found nothing)
  int exit_code = -1;     // exit status 0..255 when it ran; 128 + signal when killed
  bool ran() const { return error == 0; }
  bool ok() const { return error == 0 && exit_code == 0; }
};
// Starts the program and waits for it. argv[0] is the name the program receives as
// its own; argv goes to the child unchanged (no shell, no globbing, no expansion).
// The child inherits the environment and runs in the host folder of the current DOS
// directory of the current drive, so it sees the same current directory.
// The child never outlives the thread that started it: it is sent SIGTERM when that
// thread's process ends, however it ends (SIGKILL included), so start programs from
// the main thread. After catch_interrupts (process.h) an interrupt ends the child too.
ExecStatus exec_wait(const std::string& dos_name, const std::vector<std::string>& argv,
                     const ExecOptions& opt = {});
ExecStatus exec_host_wait(const std::string& host_path, const std::vector<std::string>& argv,
                          const ExecOptions& opt = {});

// ---- The command interpreter --------------------------------------------------------
// COMSPEC names the interpreter as a DOS path (for example C:\KXFORGE\KXCMD.COM, which
// finds the host program kxcmd). When COMSPEC is unset or empty, the interpreter is the
// program kxcmd in the host folder of the running program.
// Returns false when COMSPEC names nothing that can be started.
bool comspec(std::string& host_path);
// Runs one DOS command line (CLS, DEL X.TXT, D:, a program) as COMSPEC /C line, and waits.
ExecStatus run_command(const std::string& command_line, const ExecOptions& opt = {});

}  // namespace plat
