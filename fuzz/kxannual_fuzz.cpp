// The year-table maker: YEARS.DAT against the fixed database's extract of its year
// field (two records), the prefix typed at its prompt.
#include <string>

#include "build/kxannual/kxannual.h"
#include "harness.h"
#include "platform/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::PutParts(data, size, {"YEARS.DAT"});
  kxfuzz::PutDbFile("XTRACTED.TXT", "XTRACTED.TXT");
  plat::Headless screen(false);
  screen.keys("DB").key(13);
  kxfuzz::Run([] { KxAnnual(); });
  return 0;
}
