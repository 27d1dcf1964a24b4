// The batch interpreter over one batch file, started as the menu launcher starts it.
// Nothing on the drive is executable, so no program is ever started; a batch that
// loops for ever (as a DOS one could until Ctrl-Break) is cut after 64 KB of echo.
#include <string>

#include "harness.h"

int ProgramMain(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::PutParts(data, size, {"RUN.BAT"});
  kxfuzz::Put("A", "");
  kxfuzz::RunMain(ProgramMain, {"kxcmd", "/C", "RUN.BAT", "A", "B"}, 1 << 16);
  return 0;
}
