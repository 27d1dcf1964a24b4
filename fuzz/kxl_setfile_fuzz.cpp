// The search-set file: loaded through the program's file dialog over the fixed
// database (whose file stamps a valid set file records), then searched and shown.
#include <string>

#include "harness.h"
#include "kxl_frame.h"
#include "platform/headless.h"
#include "search/kxlocate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::PutDatabase();
  kxfuzz::Put("KXFORGE/QUERY.SET", std::string(reinterpret_cast<const char*>(data), size));
  plat::Headless screen(false);
  if (kxfuzz::StartSearch()) {
    // The selector takes the typed start of the name; a message after it waits for a key.
    screen.keys("Q").key(13).key(' ');
    int loaded = 0;
    kxfuzz::Run([&loaded] { loaded = LoadSetFile(); });
    if (loaded == 2) kxfuzz::SearchAndShow(screen);
  }
  kxfuzz::EndSearch();
  return 0;
}
