// The free-space seam and offset-keeping text lines over the DOS file layer
// (platform/dosfs.h).
#include "platform/dosfs_extra.h"

#include <sys/types.h>

#include "platform/dosfs.h"

namespace plat {
namespace {
// The static inside the function is built on first use, so the hook can be set or tested at any
// moment, even during static initialisation.
std::function<int64_t(int)>& free_space_hook() {
  static std::function<int64_t(int)> hook;
  return hook;
}
}  // namespace

int64_t free_space(int dos_drive_number) {
  if (free_space_hook()) return free_space_hook()(dos_drive_number);
  return disk_free(dos_drive_number);
}

void set_free_space_hook(std::function<int64_t(int)> hook) { free_space_hook() = std::move(hook); }

int64_t text_tell(FILE* f) { return static_cast<int64_t>(ftello(f)); }

bool text_seek(FILE* f, int64_t offset) {
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// With size 4 the line "ABCDE" leaves "ABC" and returns 3, and the next call starts on the
// following line. A last line without LF is returned normally.
int text_read_line(FILE* f, char* buf, int size) {
  int c = text_getc(f);
  if (c == EOF) {
    if (size > 0) buf[0] = '\0';
    return -1;
  }
  int kept = 0;
  while (c != EOF && c != '\n') {
    if (kept < size - 1) buf[kept++] = static_cast<char>(c);
    c = text_getc(f);
  }
  if (size > 0) buf[kept] = '\0';
  return kept;
}

}  // namespace plat
