// The search program's configuration reader: start-up over a damaged DB.CFG, then a
// search and the browser with the indexes, fields and formats it read.
#include <string>

#include "harness.h"
#include "kxl_frame.h"
#include "platform/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::PutDatabase("DB.CFG", std::string(reinterpret_cast<const char*>(data), size));
  plat::Headless screen(false);
  if (kxfuzz::StartSearch()) kxfuzz::SearchFirstTerms(screen);
  kxfuzz::EndSearch();
  return 0;
}
