// Which screen backend runs: the one a test installed, else the terminal when
// standard input and output are terminals, else the pipe backend.
#include "platform/screen_backend.h"

#include <unistd.h>

#include "platform/terminal.h"

namespace plat {
namespace {
ScreenBackend* current = nullptr;
}  // namespace

ScreenBackend& screen_backend() {
  if (!current) current = (isatty(0) && isatty(1)) ? &terminal_backend() : &pipe_backend();
  return *current;
}

void set_screen_backend(ScreenBackend* backend) { current = backend; }

}  // namespace plat
