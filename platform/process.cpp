// Process end: cleanups (terminal restore and the like) and the test hook; interrupts
// noted and passed on to the child being waited for.
#include "platform/process.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace plat {
namespace {
std::vector<std::function<void()>>& cleanups() {
  static std::vector<std::function<void()>> list;
  return list;
}
std::function<void(int)>& exit_hook() {
  static std::function<void(int)> hook;
  return hook;
}
volatile sig_atomic_t g_interrupt = 0;
volatile sig_atomic_t g_child = 0;

void on_interrupt(int sig) {
  g_interrupt = sig;
  if (g_child > 0) ::kill(static_cast<pid_t>(g_child), SIGTERM);
}
}  // namespace

void catch_interrupts() {
  struct sigaction sa;
  sa.sa_handler = on_interrupt;
  ::sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: the wait for a child sees EINTR and looks again
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

int interrupt_signal() { return g_interrupt; }

void note_running_child(int pid) {
  g_child = pid;
  if (pid > 0 && g_interrupt) ::kill(static_cast<pid_t>(pid), SIGTERM);
}

void add_exit_cleanup(std::function<void()> fn) { cleanups().push_back(std::move(fn)); }
void set_exit_hook(std::function<void(int)> hook) { exit_hook() = std::move(hook); }

void exit_process(int code) {
  auto& list = cleanups();
  while (!list.empty()) {
    auto fn = std::move(list.back());
    list.pop_back();
    fn();
  }
  if (exit_hook()) exit_hook()(code);  // a test hook throws to observe the exit
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace plat
