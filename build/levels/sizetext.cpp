// Formats a level-summary record in VJWHERE's and LEVDUMP's layouts: the block
// count, block size and last block's size, then the LV3 and LV2 addresses and 0.
#include "build/levels/sizetext.h"

#include <cstdio>

namespace levels {

std::string WhereLine(const kit::LV4Record& r) {
  char line[80];
  std::snprintf(line, sizeof line, "%6d %6d %6d %10ld %10ld 0 \n", r.LV2NumBlks, r.LV2TopBlkSize,
                r.LV2EndBlkSize, static_cast<long>(r.LV3Addr), static_cast<long>(r.LV2Addr));
  return line;
}

std::string DumpRecord(const kit::LV4Record& r) {
  char text[80];
  std::snprintf(text, sizeof text, "\r\n  %d  %d  %d %lu   %lu  0", r.LV2NumBlks, r.LV2TopBlkSize,
                r.LV2EndBlkSize, static_cast<unsigned long>(static_cast<uint32_t>(r.LV3Addr)),
                static_cast<unsigned long>(static_cast<uint32_t>(r.LV2Addr)));
  return text;
}

}  // namespace levels
