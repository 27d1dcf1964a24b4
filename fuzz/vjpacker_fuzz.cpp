// The tagged-text packer: a script, an input list and a tagged text file (the list
// may name the text file TEXT.TAG, or anything else), packed into a data file.
#include <string>
#include <vector>

#include "harness.h"

int ProgramMain(int argc, char** argv);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> part = kxfuzz::Split(data, size, 3);
  kxfuzz::FreshDrive();
  kxfuzz::Put("DB.SCR", part[0]);
  kxfuzz::Put("DB.INF", part[1]);
  kxfuzz::Put("TEXT.TAG", part[2]);
  kxfuzz::RunMain(ProgramMain, {"vjpacker", "DB.INF", "DB", "DB.SCR"});
  return 0;
}
