// Process end: cleanups (terminal restore and the like) and the test hook.
#include "platform/process.h"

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
}  // namespace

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
