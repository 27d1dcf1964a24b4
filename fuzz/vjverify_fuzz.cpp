// The tagged-text checker over one tagged text file.
#include <string>

#include "build/vjverify/vjverify.h"
#include "harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::FreshDrive();
  kxfuzz::Put("TEXT.TAG", std::string(reinterpret_cast<const char*>(data), size));
  kxfuzz::RunMain(VjVerify, {"vjverify", "TEXT.TAG", "REPORT.TXT"});
  return 0;
}
