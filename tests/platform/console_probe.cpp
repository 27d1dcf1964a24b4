// A kit-style line output program for the console test: it clears the screen,
// writes a line, places the cursor further down and overwrites a count there, then
// waits for a line of input so that a terminal test can read the screen.
#include <cstdio>

#include "platform/console.h"

int main() {
  plat::con_clear();
  plat::con_write("Reading A.SCR.\n");
  plat::con_goto(4, 10);
  plat::con_write("Record      0");
  plat::con_goto(4, 17);
  plat::con_write("    42");
  plat::con_goto(6, 0);
  plat::con_write("done\n");
  plat::con_write("CAF\x90.TAG \x1b[31mred\x7f\n");   // code page 437 bytes in a name
  plat::con_flush();
  std::getchar();
  return 0;
}
