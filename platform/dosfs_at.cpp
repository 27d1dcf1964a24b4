// Positioned block reads and writes on an open stream's file, for the index
// pipeline's programs that sort and merge many blocks at once on several threads.
#include <unistd.h>

#include <cerrno>

#include "platform/dosfs.h"

namespace plat {

int64_t read_at(FILE* f, void* buf, size_t n, int64_t offset) {
  const int fd = ::fileno(f);
  char* p = static_cast<char*>(buf);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

bool write_at(FILE* f, const void* buf, size_t n, int64_t offset) {
  const int fd = ::fileno(f);
  const char* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    const ssize_t put = ::pwrite(fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace plat
