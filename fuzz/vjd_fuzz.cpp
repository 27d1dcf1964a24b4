// The data-file record reader: a data file split into records in memory, read
// record by record from disk, and plucked by VJPLUCK with the fixed database's script.
#include <cstdio>
#include <string>
#include <vector>

#include "build/common/vjd.h"
#include "harness.h"
#include "platform/dosfs.h"

int ProgramMain(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<kit::VjdRecord> recs;
  kit::DecodeVjdFile(bytes, recs);
  for (const kit::VjdRecord& r : recs)
    for (size_t i = 0; i < r.RecHdr.size(); ++i) (void)r.Entry(i);

  kxfuzz::FreshDrive();
  kxfuzz::Put("DB.VJD", bytes);
  kxfuzz::PutDbFile("DB.SCR", "DB.SCR");
  kxfuzz::PutDbFile("STOPWORD.LST", "STOPWORD.LST");
  FILE* f = plat::dos_fopen("DB.VJD", "rb");
  kit::VjdRecord rec;
  while (f != nullptr && kit::ReadVjdRecord(f, rec)) {
  }
  if (f != nullptr) std::fclose(f);
  kxfuzz::RunMain(ProgramMain, {"vjpluck", "DB.VJD", "DB.SCR", "0", "1/2", "2"});
  return 0;
}
