// The help-file maker: the output name (first line), the general help text and the
// texts of index fields 0 and 1.
#include <string>
#include <vector>

#include "harness.h"

int ProgramMain(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> part = kxfuzz::PutParts(data, size, {"OUT.NAM", "HELP.TXT", "HELP0.TXT", "HELP1.TXT"});
  std::string out_name = part[0].substr(0, part[0].find_first_of("\r\n"));
  if (out_name.empty()) out_name = "DB.HLP";
  kxfuzz::RunMain(ProgramMain, {"kxaidgen", "HELP", out_name});
  return 0;
}
