// The level summary readers of the kit: VJWHERE's address file and LEVDUMP's listing
// of a damaged db_name.LV4.
#include <string>

#include "harness.h"

int VjwhereMain(int argc, char** argv);
int LevdumpMain(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::PutParts(data, size, {"DB.LV4"});
  kxfuzz::RunMain(VjwhereMain, {"vjwhere", "DB.LV4", "DB.ADR"});
  kxfuzz::RunMain(LevdumpMain, {"levdump", "DB"});
  return 0;
}
