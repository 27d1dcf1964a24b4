// The search program's level-file readers: one of DB.LV1, DB.LV2, DB.LV3 and the data
// file DB.VJD (chosen by the input's first byte, the rest its content) damaged, then
// the term dialog, a search and the browser over it.
#include <string>

#include "harness.h"
#include "kxl_frame.h"
#include "platform/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kWhich[] = {"DB.LV1", "DB.LV2", "DB.LV3", "DB.VJD"};
  if (size == 0) return 0;
  kxfuzz::PutDatabase(kWhich[data[0] % 4], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  plat::Headless screen(false);
  if (kxfuzz::StartSearch()) kxfuzz::SearchFirstTerms(screen);
  kxfuzz::EndSearch();
  return 0;
}
