// The search-set file: loaded through the program's file dialog over the fixed
// database (whose file stamps a valid set file records), then searched and shown.
#include <string>

#include "harness.h"
#include "kxl_frame.h"
#include "platform/headless.h"
#include "search/kxlocate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::PutDatabase();
  kxfuzz::Put("KXFORGE/QUERY.SET", std::string(reinterpret_cast<const char*>(data), size));
  plat::Headless screen(false);
  if (kxfuzz::StartSearch()) {
    screen.key(13).key(13);
    int loaded = 0;
    kxfuzz::Run([&loaded] { loaded = LoadSetFile(); });
    if (loaded == 2) kxfuzz::SearchAndShow(screen);
  }
  kxfuzz::EndSearch();
  return 0;
}
