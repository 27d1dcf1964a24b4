// Ending the process, and the hooks that must run first (terminal restore); an
// interrupt taken as a request to end, passed on to the program being waited for.
#pragma once
#include <functional>

namespace plat {

// Ends the program with an exit code. Registered cleanups run first (newest first).
// A test may install an exit hook; when it throws, the exit is observed instead of happening.
[[noreturn]] void exit_process(int code);
void add_exit_cleanup(std::function<void()> fn);
void set_exit_hook(std::function<void(int)> hook);   // nullptr removes it

// Ctrl-C, SIGTERM and SIGHUP no longer end the process at once: they are noted, and the
// program that exec_wait is waiting for is sent SIGTERM, so the caller gets control back
// when its child has ended and can end in order (a build reports what it left behind).
void catch_interrupts();
int interrupt_signal();          // the signal caught since catch_interrupts, 0 for none
// Kept by exec: the child being waited for (0 for none), the one an interrupt ends.
void note_running_child(int pid);

}  // namespace plat
