// The tagged-text packer: a script, an input list and a tagged text file (the list
// may name the text file TEXT.TAG, or anything else), packed into a data file.
#include <string>
#include <vector>

#include "harness.h"

int ProgramMain(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::PutParts(data, size, {"DB.SCR", "DB.INF", "TEXT.TAG"});
  kxfuzz::RunMain(ProgramMain, {"vjpacker", "DB.INF", "DB", "DB.SCR"});
  return 0;
}
