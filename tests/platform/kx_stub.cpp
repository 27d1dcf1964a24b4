// A stand-in kit program for the program-start, interpreter and driver tests. Copied
// under any name, it reports its argument vector and acts as the test's settings say.
//
// Each run writes one line "name|argv0|argv1|..." (name: its host file name) to standard
// output and appends it to the file KX_STUB_LOG when that is set. Further settings:
//   KX_STUB_WATCH  host file names (';' between) looked for in the working folder;
//                  the log line ends with " @ " and those present, ',' between.
//   KX_STUB_CWD    when set, a second output line "cwd=<host working folder>".
//   KX_STUB_ACT    actions "name#run=action" (';' between); run counts this name's runs
//                  in the log from 1, or '*' for every run. Actions: err (writes
//                  NAME.ERR in the working folder, as a failing kit program does),
//                  exit=K (exit code K), crash (abort), cfg (creates the file named by
//                  the first token of the file argv[1], as the configuration maker),
//                  touch=FILE (creates FILE), hang (writes its process id to NAME.PID
//                  in the working folder, then waits until a signal ends it).
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(s);
  while (std::getline(in, item, sep))
    if (!item.empty()) out.push_back(item);
  return out;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

int RunsSoFar(const std::string& log, const std::string& name) {
  std::ifstream in(log);
  std::string line;
  int n = 0;
  while (std::getline(in, line))
    if (line.compare(0, name.size() + 1, name + "|") == 0) ++n;
  return n;
}

void Touch(const std::string& path) { std::ofstream(path, std::ios::binary | std::ios::app); }

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string name = fs::read_symlink("/proc/self/exe", ec).filename().string();
  std::string line = name;
  for (int i = 0; i < argc; ++i) line += std::string("|") + argv[i];
  std::string watch = Env("KX_STUB_WATCH");
  if (!watch.empty()) {
    line += " @ ";
    bool first = true;
    for (const std::string& f : Split(watch, ';')) {
      if (!fs::exists(f, ec)) continue;
      line += (first ? "" : ",") + f;
      first = false;
    }
  }
  std::cout << line << "\n";
  if (!Env("KX_STUB_CWD").empty()) std::cout << "cwd=" << fs::current_path(ec).string() << "\n";
  std::cout.flush();

  std::string log = Env("KX_STUB_LOG");
  int run = log.empty() ? 1 : RunsSoFar(log, name) + 1;
  if (!log.empty()) std::ofstream(log, std::ios::app) << line << "\n";

  int code = 0;
  for (const std::string& item : Split(Env("KX_STUB_ACT"), ';')) {
    size_t hash = item.find('#'), eq = item.find('=');
    if (hash == std::string::npos || eq == std::string::npos || eq < hash) continue;
    if (item.substr(0, hash) != name) continue;
    std::string when = item.substr(hash + 1, eq - hash - 1);
    if (when != "*" && std::atoi(when.c_str()) != run) continue;
    std::string act = item.substr(eq + 1);
    if (act == "err") {
      std::ofstream(Upper(name) + ".ERR", std::ios::binary) << "ERROR IN " << Upper(name) << ".EXE\r\n";
    } else if (act.compare(0, 5, "exit=") == 0) {
      code = std::atoi(act.c_str() + 5);
    } else if (act == "crash") {
      std::abort();
    } else if (act == "cfg" && argc > 1) {
      std::ifstream tmp(argv[1]);
      std::string cfg;
      if (tmp >> cfg) Touch(cfg);
    } else if (act.compare(0, 6, "touch=") == 0) {
      Touch(act.substr(6));
    } else if (act == "hang") {
      std::string pid_file = Upper(name) + ".PID";
      std::ofstream(pid_file + ".NEW") << ::getpid() << "\n";
      fs::rename(pid_file + ".NEW", pid_file, ec);  // whole or not there
      for (;;) ::pause();
    }
  }
  return code;
}
