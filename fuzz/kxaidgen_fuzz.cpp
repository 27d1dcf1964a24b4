// The help-file maker: the output name (first line), the general help text and the
// texts of index fields 0 and 1.
#include <string>
#include <vector>

#include "harness.h"

int ProgramMain(int argc, char** argv);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> part = kxfuzz::Split(data, size, 4);
  std::string out_name = part[0].substr(0, part[0].find_first_of("\r\n"));
  if (out_name.empty()) out_name = "DB.HLP";
  kxfuzz::FreshDrive();
  kxfuzz::Put("HELP.TXT", part[1]);
  kxfuzz::Put("HELP0.TXT", part[2]);
  kxfuzz::Put("HELP1.TXT", part[3]);
  kxfuzz::RunMain(ProgramMain, {"kxaidgen", "HELP", out_name});
  return 0;
}
