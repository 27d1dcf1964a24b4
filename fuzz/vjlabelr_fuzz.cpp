// The dBASE table and memo reader: a table and its memo file turned into tagged text.
#include <cstdio>
#include <string>

#include "harness.h"

int ProgramMain(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A table without memo fields comes without its memo file.
  if (kxfuzz::PutParts(data, size, {"T.DBF", "T.DBT"})[1].empty()) std::remove((kxfuzz::Root() + "/T.DBT").c_str());
  kxfuzz::RunMain(ProgramMain, {"vjlabelr", "T.DBF", "T.TAG"});
  return 0;
}
