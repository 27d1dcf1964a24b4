// A tmux server of a test's own with one pane running a program: the real-terminal
// tests type keys and raw bytes into it and read its text, colours and state back.
#pragma once
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace kxtest {

// The full path of a program found on the host PATH, "" when there is none.
inline std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string p = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// The lines of a pane's text.
inline std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> v;
  std::stringstream ss(s);
  std::string line;
  while (std::getline(ss, line)) v.push_back(line);
  return v;
}

// The n cells of row `row` of a pane's text from column `col` on, as UTF-8: a cell
// is one character, however many bytes it takes ("" past the text's end).
inline std::string Cells(const std::string& text, size_t row, size_t col, size_t n) {
  std::vector<std::string> rows = Lines(text);
  if (row >= rows.size()) return "";
  const std::string& r = rows[row];
  std::string out;
  size_t cell = 0;
  for (size_t i = 0; i < r.size(); ++cell) {
    size_t len = 1;
    while (i + len < r.size() && (static_cast<unsigned char>(r[i + len]) & 0xC0) == 0x80) ++len;
    if (cell >= col && cell < col + n) out += r.substr(i, len);
    i += len;
  }
  return out;
}

class TmuxPane {
 public:
  // Starts `command` in a cols x rows pane, in folder cwd ("" = tmux's choice),
  // with extra environment entries ("NAME=value"). The pane stays after the program
  // ends, so its exit status and last screen can be read.
  TmuxPane(const std::string& tmux, int cols, int rows, const std::vector<std::string>& command,
           const std::vector<std::string>& env = {}, const std::string& cwd = "")
      : tmux_(tmux), socket_("kxpane" + std::to_string(::getpid()) + "_" + std::to_string(++serial())) {
    // remain-on-exit is set before the session starts: a program that ends at once
    // would otherwise take the session, and the server, with it.
    std::vector<std::string> args = {"-f", "/dev/null", "start-server", ";", "set-option", "-g",
                                     "remain-on-exit", "on", ";", "new-session", "-d", "-s", "t",
                                     "-x", std::to_string(cols), "-y", std::to_string(rows)};
    if (!cwd.empty()) {
      args.push_back("-c");
      args.push_back(cwd);
    }
    for (const std::string& e : env) {
      args.push_back("-e");
      args.push_back(e);
    }
    args.insert(args.end(), command.begin(), command.end());
    ok_ = Cmd(args).exit_code == 0;
  }
  ~TmuxPane() { Cmd({"kill-server"}); }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;
  bool ok() const { return ok_; }

  RunResult Cmd(std::vector<std::string> args) {
    args.insert(args.begin(), {"-L", socket_});
    return Run(tmux_, args, "", {{"TERM", "xterm"}});
  }
  std::string Text() { return Cmd({"capture-pane", "-p", "-t", "t"}).out; }
  // From now on every byte the pane's program writes to its terminal is appended to
  // `path` (a file of the test's own): what was shown for a moment only, however
  // briefly, can be found there after the fact.
  bool Record(const std::string& path) {
    return Cmd({"pipe-pane", "-o", "-t", "t", "cat >> '" + path + "'"}).exit_code == 0;
  }
  std::string TextWithHistory() { return Cmd({"capture-pane", "-p", "-S", "-30", "-t", "t"}).out; }
  std::string Colours() { return Cmd({"capture-pane", "-p", "-e", "-N", "-t", "t"}).out; }
  std::string Show(const std::string& format) {
    std::string s = Cmd({"display-message", "-p", "-t", "t", format}).out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), keys.begin(), keys.end());
    Cmd(args);
  }
  void Bytes(const std::string& raw) {
    std::vector<std::string> args = {"send-keys", "-t", "t", "-H"};
    char hex[4];
    for (unsigned char c : raw) {
      std::snprintf(hex, sizeof hex, "%02x", c);
      args.push_back(hex);
    }
    Cmd(args);
  }
  // Polls the pane until the condition holds (a real terminal takes its time).
  bool WaitFor(const std::function<bool()>& cond) {
    for (int i = 0; i < 500; ++i) {
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
  }
  bool WaitForText(const std::string& s) {
    return WaitFor([&] { return Text().find(s) != std::string::npos; });
  }
  // How often the pane's program has been woken so far (its voluntary and forced
  // context switches): an idle program that sleeps until input adds next to none.
  long Wakeups() {
    std::string st = ReadFile("/proc/" + Show("#{pane_pid}") + "/status");
    long n = 0;
    for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
      size_t at = st.find(key);
      if (at != std::string::npos) n += std::atol(st.c_str() + at + std::strlen(key));
    }
    return n;
  }

 private:
  static int& serial() {
    static int n = 0;
    return n;
  }
  std::string tmux_, socket_;
  bool ok_ = false;
};

}  // namespace kxtest
