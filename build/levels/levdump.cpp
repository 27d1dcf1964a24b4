// LEVDUMP: lists the level summary db_name.LV4 on standard output (the build
// job sends it to SIZE.TXT). No banner, no checks, no messages.
#include <cstdio>
#include <string>

#include "build/common/terms.h"
#include "build/levels/sizetext.h"
#include "platform/dosfs.h"

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  FILE* in = plat::dos_fopen(std::string(argv[1]) + ".lv4", "rb");
  if (!in) return 1;
  unsigned char rec[kit::kLV4Size];
  std::string text;
  while (std::fread(rec, 1, sizeof rec, in) == sizeof rec)
    text += levels::DumpRecord(kit::GetLV4(rec));
  std::fclose(in);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
