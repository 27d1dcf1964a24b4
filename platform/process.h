// Ending the process, and the hooks that must run first (terminal restore).
#pragma once
#include <functional>

namespace plat {

// Ends the program with an exit code. Registered cleanups run first (newest first).
// A test may install an exit hook; when it throws, the exit is observed instead of happening.
[[noreturn]] void exit_process(int code);
void add_exit_cleanup(std::function<void()> fn);
void set_exit_hook(std::function<void(int)> hook);   // nullptr removes it

}  // namespace plat
