// Read-only file mappings and the affinity mask's processors.
#include "platform/filemap.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

int first_usable_cpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0)
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set)) return cpu;
  return 0;
}

FileView::~FileView() {
  if (data_) ::munmap(data_, static_cast<size_t>(size_));
}

bool FileView::open(FILE* f) {
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0) return false;
  size_ = static_cast<int64_t>(st.st_size);
  if (size_ == 0) return true;
  void* p = ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_SHARED, ::fileno(f), 0);
  if (p == MAP_FAILED) {
    size_ = 0;
    return false;
  }
  data_ = static_cast<unsigned char*>(p);
  return true;
}

void FileView::release(int64_t from, int64_t to) const {
  const int64_t page = ::sysconf(_SC_PAGESIZE);
  const int64_t a = (from + page - 1) / page * page;
  const int64_t b = to >= size_ ? (size_ + page - 1) / page * page : to / page * page;
  if (data_ && b > a) ::madvise(data_ + a, static_cast<size_t>(b - a), MADV_DONTNEED);
}

}  // namespace plat
