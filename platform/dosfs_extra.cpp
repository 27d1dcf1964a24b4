// The name splitter, the free-space seam and offset-keeping text lines over the
// DOS file layer (platform/dosfs.h).
#include "platform/dosfs_extra.h"

#include <sys/types.h>

#include "platform/dosfs.h"

namespace plat {
namespace {
std::function<int64_t(int)>& free_space_hook() {
  static std::function<int64_t(int)> hook;
  return hook;
}
bool is_sep(char c) { return c == '\\' || c == '/'; }
}  // namespace

void split_path4(const std::string& dos_path, std::string& drive, std::string& dir,
                 std::string& name, std::string& ext) {
  std::string rest = dos_path;
  drive.clear();
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = rest.substr(0, 2);
    rest.erase(0, 2);
  }
  size_t last_sep = std::string::npos;
  for (size_t i = 0; i < rest.size(); ++i)
    if (is_sep(rest[i])) last_sep = i;
  if (last_sep == std::string::npos) {
    dir.clear();
  } else {
    dir = rest.substr(0, last_sep + 1);
    for (char& c : dir)
      if (c == '/') c = '\\';
    rest.erase(0, last_sep + 1);
  }
  // "." and ".." are names without an extension, as DOS reads them.
  size_t dot = rest.rfind('.');
  if (rest == "." || rest == ".." || dot == std::string::npos) {
    name = rest;
    ext.clear();
  } else {
    name = rest.substr(0, dot);
    ext = rest.substr(dot);
  }
}

int64_t free_space(int dos_drive_number) {
  if (free_space_hook()) return free_space_hook()(dos_drive_number);
  return disk_free(dos_drive_number);
}

void set_free_space_hook(std::function<int64_t(int)> hook) { free_space_hook() = std::move(hook); }

int64_t text_tell(FILE* f) { return static_cast<int64_t>(ftello(f)); }

bool text_seek(FILE* f, int64_t offset) {
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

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
