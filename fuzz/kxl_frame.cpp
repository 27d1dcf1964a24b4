// The search program over the fixed database: what start-up and a session leave in
// the program's globals is reset before each input.
#include "kxl_frame.h"

#include <cstdlib>

#include "harness.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "search/kxl_gets.h"
#include "search/kxl_main.h"
#include "search/kxlocate.h"

namespace kxfuzz {

void PutDatabase(const std::string& replaced, const std::string& bytes) {
  static const char* const kFiles[] = {"DB.LV1", "DB.LV2", "DB.LV3", "DB.VJD", "DB.HLP", "DB.YRS"};
  FreshDrive();
  for (const char* f : kFiles) Put(std::string("DB/") + f, replaced == f ? bytes : DbFile(f));
  Put("KXFORGE/DB.CFG", replaced == "DB.CFG" ? bytes : DbFile("DB.CFG"));
  Put("KXFORGE/KXLOCATE.HLP", replaced == "KXLOCATE.HLP" ? bytes : DbFile("DB.HLP"));
  plat::change_dir("C:\\KXFORGE");
}

bool StartSearch() {
  KxlShutdown();
  kxl_gets::ResetForTest();
  static char arg0[] = "C:\\KXFORGE\\KXLOCATE.EXE", arg1[] = "DB", arg2[] = "C";
  static char* argv[] = {arg0, arg1, arg2, nullptr};
  return Run([] { KxlStartup(3, argv); }) == kReturned;
}

void EndSearch() {
  std::free(RecTag);
  RecTag = nullptr;
  KxlShutdown();
}

void SearchAndShow(plat::Headless& screen) {
  Run([&screen] {
    if (NumSets == 0) return;
    // As the main menu's Search: the tags of the last hit list go first.
    std::free(RecTag);
    RecTag = nullptr;
    Hits = ExecuteSearch();
    if (Hits <= 0) return;
    screen.key(13).ext(81).key(27).ext(80).ext(79).key(27);
    BrowseRecs();
  });
}

void SearchFirstTerms(plat::Headless& screen) {
  NumSets = 0;
  for (int i = 0; i < NumIndexes && i < 3; ++i) {
    screen.key(13);
    int got = -1;
    if (Run([&got, i] { got = GetTerm(NumSets, i, "", NumSets == 0 ? 0 : 2); }) != kReturned) return;
    if (got >= 0) ++NumSets;
  }
  SearchAndShow(screen);
}

}  // namespace kxfuzz
