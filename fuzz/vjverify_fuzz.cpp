// The tagged-text checker over one tagged text file.
#include <string>

#include "build/vjverify/vjverify.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::PutParts(data, size, {"TEXT.TAG"});
  kxfuzz::RunMain(VjVerify, {"vjverify", "TEXT.TAG", "REPORT.TXT"});
  return 0;
}
