// The configuration writer's readers: the database's TMP file and the level address
// file VJWHERE wrote.
#include <string>
#include <vector>

#include "harness.h"

int ProgramMain(int argc, char** argv);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> part = kxfuzz::Split(data, size, 2);
  kxfuzz::FreshDrive();
  kxfuzz::Put("DB.TMP", part[0]);
  kxfuzz::Put("DB.ADR", part[1]);
  kxfuzz::RunMain(ProgramMain, {"vjsetup", "DB.TMP", "DB.ADR"});
  return 0;
}
