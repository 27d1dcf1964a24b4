// The year table: a damaged DB.YRS searched with year ranges, then shown.
#include <cstdio>
#include <cstring>
#include <string>

#include "harness.h"
#include "kxl_frame.h"
#include "platform/headless.h"
#include "search/kxlocate.h"

// Fills the one search set directly rather than through the term dialog, then runs the same search
// once per range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::PutDatabase("DB.YRS", std::string(reinterpret_cast<const char*>(data), size));
  plat::Headless screen(false);
  if (kxfuzz::StartSearch()) {
    // The last pair is reversed, so its start lies after its end.
    static const char* const kRanges[][2] = {{"1990", "1991"}, {"1000", "3000"}, {"1991", "1990"}};
    for (const auto& r : kRanges) {
      SearchSetData& s = SearchSet[0];
      std::memset(&s, 0, sizeof s);
      // Pads the 10-character name with two blanks to 12.
      std::snprintf(s.IndexName, sizeof s.IndexName, "%-12s", "year_table");
      std::snprintf(s.Term1, sizeof s.Term1, "%s", r[0]);
      std::snprintf(s.Term2, sizeof s.Term2, "%s", r[1]);
      s.IndexType = '1';
      s.SearchType = 10;
      // With 0 here SearchAndShow would return without searching.
      NumSets = 1;
      kxfuzz::SearchAndShow(screen);
    }
  }
  kxfuzz::EndSearch();
  return 0;
}
