// The help file: the database's and the program's help file both damaged, each topic
// kind opened in the viewer and paged through.
#include <string>

#include "harness.h"
#include "kxl_frame.h"
#include "platform/headless.h"
#include "search/kxlocate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kxfuzz::PutDatabase("DB.HLP", bytes);
  kxfuzz::Put("KXFORGE/KXLOCATE.HLP", bytes);
  plat::Headless screen(false);
  if (kxfuzz::StartSearch()) {
    static const int kTopics[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {5, 0}};
    for (const auto& t : kTopics) {
      // Enter takes the help menu's choice; then paging, the other file, and Esc.
      screen.key(13).ext(81).ext(79).ext(72).ext(73).ext(71).ext(80).ext(31).ext(79).key(27);
      kxfuzz::Run([&t] { HelpScreens(t[0], t[1]); });
    }
  }
  kxfuzz::EndSearch();
  return 0;
}
