// The dBASE table and memo reader: a table and its memo file turned into tagged text.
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
  kxfuzz::Put("T.DBF", part[0]);
  if (!part[1].empty()) kxfuzz::Put("T.DBT", part[1]);
  kxfuzz::RunMain(ProgramMain, {"vjlabelr", "T.DBF", "T.TAG"});
  return 0;
}
