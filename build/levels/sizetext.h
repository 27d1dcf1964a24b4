// The two layouts of SIZE.TXT, one record of six numbers per level-summary entry:
// VJWHERE's aligned line and LEVDUMP's blank-separated record.
#pragma once
#include <string>

#include "build/common/terms.h"

namespace levels {

// "%6d %6d %6d %10ld %10ld 0 \n" (the caller writes it in text mode: CR LF).
std::string WhereLine(const kit::LV4Record& r);
// "\r\n  %d  %d  %d %lu   %lu  0": the line end comes first, none after the last.
std::string DumpRecord(const kit::LV4Record& r);

}  // namespace levels
