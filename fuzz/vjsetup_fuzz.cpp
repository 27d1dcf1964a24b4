// The configuration writer's readers: the database's TMP file and the level address
// file VJWHERE wrote.
#include <string>
#include <vector>

#include "harness.h"

int ProgramMain(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::PutParts(data, size, {"DB.TMP", "DB.ADR"});
  kxfuzz::RunMain(ProgramMain, {"vjsetup", "DB.TMP", "DB.ADR"});
  return 0;
}
