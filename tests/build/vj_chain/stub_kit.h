// A kit folder of stand-in programs for the build driver and build job tests: every
// kit program is a copy of kx_stub, which logs its argument vector and acts on cue.
#pragma once
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace kxtest {

// The script of the order tests: a character field, an unindexed field, an "n" field
// and a "D" field, so the extractor gets field numbers 0, 2 and 3.
inline const char kStubScript[] =
    "TITLE~ 1 0 S~ 1 C\r\n"
    "NOTE~ 0 1 S~ 0 c\r\n"
    "SIZES~ 1 0 N~ 0 n\r\n"
    "WHEN~ 1 0 D~ 0 D\r\n"
    "EOR~ 0 1 S~ 0 C\r\n";

class StubKit {
 public:
  // With stub_interpreter the command interpreter is a stand-in too, so that each DOS
  // command shows in the log; otherwise it is the real KXCMD.
  explicit StubKit(bool stub_interpreter) {
    namespace fs = std::filesystem;
    fs::create_directories(root_.file("KXFORGE"));
    fs::create_directories(root_.file("SHELL"));
    for (const char* p : {"vjpacker", "vjpluck", "vjorderc", "vjordern", "vjfusec", "vjfusen",
                          "vjtallyc", "vjtallyn", "vjwhere", "vjsetup", "levdump"})
      fs::copy_file(BinPath("kx_stub"), kit(p));
    fs::copy_file(BinPath(stub_interpreter ? "kx_stub" : "kxcmd"), root_.file("SHELL/kxcmd"));
    WriteFile(kit("DB.INF"), "DB.TAG\r\n");
    WriteFile(kit("DB.TAG"), "{TITLE}A\r\n{EOR}\r\n");
    WriteFile(kit("DB.SCR"), kStubScript);
    WriteFile(kit("DB.TMP"), "DB.CFG\r\n\r\n");
    WriteFile(kit("STOPWORD.LST"), "THE\r\n");   // the extractor's, which the driver looks for
  }
  std::string kit(const std::string& name = "") const {
    return root_.file("KXFORGE") + (name.empty() ? "" : "/" + name);
  }
  const std::string& root() const { return root_.path(); }
  // The settings of a run: the drive, COMSPEC, the log and the stand-ins' actions.
  // The configuration maker's stand-in makes the configuration file unless told otherwise.
  std::map<std::string, std::string> env(const std::string& actions = "vjsetup#*=cfg",
                                         const std::string& watch = "") const {
    return {{"KX_DRIVES", "C=" + root_.path()},
            {"COMSPEC", "C:\\SHELL\\KXCMD.COM"},
            {"KX_PATH", ""},
            {"KX_STUB_LOG", io_.file("log")},
            {"KX_STUB_ACT", actions},
            {"KX_STUB_WATCH", watch}};
  }
  // The log, one run a line; the interpreter's own name shows as COMSPEC.
  std::vector<std::string> log() const {
    std::vector<std::string> out;
    std::istringstream in(ReadFile(io_.file("log")));
    std::string line;
    while (std::getline(in, line)) {
      if (line.compare(0, 6, "kxcmd|") == 0) {
        size_t bar = line.find('|', 6);
        line = "kxcmd|COMSPEC" + line.substr(bar);
      }
      out.push_back(line);
    }
    return out;
  }

 private:
  TempDir root_, io_;
};

}  // namespace kxtest
