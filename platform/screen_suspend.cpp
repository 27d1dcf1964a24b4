// The pair that lends the screen to a child program, over the backend in use; the
// headless backend only counts the calls.
#include "platform/screen_suspend.h"

#include <cstdio>

#include "platform/screen_backend.h"

namespace plat {

void suspend_screen() {
  screen_backend().suspend();
  std::fflush(stdout);   // what the program wrote must come before the child's output
}

void resume_screen() { screen_backend().resume(); }

}  // namespace plat
