// Read-only file views (mapped, or read at offsets), the bus-error catch that
// turns a file shortened under its mapping into a damaged view, and the
// processors and memory left to the process.
#include "platform/filemap.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>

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

int64_t memory_left() {
  struct rlimit as, data;
  const bool as_limited = ::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY;
  const bool data_limited = ::getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY;
  if (!as_limited && !data_limited) return INT64_MAX;
  // /proc/self/statm: the address space's pages first, the data's sixth.
  long long pages[7] = {0, 0, 0, 0, 0, 0, 0};
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lld %lld %lld %lld %lld %lld", &pages[0], &pages[1], &pages[2], &pages[3],
                    &pages[4], &pages[5]) != 6)
      pages[0] = pages[5] = 0;
    std::fclose(f);
  }
  const int64_t page = ::sysconf(_SC_PAGESIZE);
  int64_t left = INT64_MAX;
  if (as_limited) left = static_cast<int64_t>(as.rlim_cur) - pages[0] * page;
  if (data_limited) left = std::min<int64_t>(left, static_cast<int64_t>(data.rlim_cur) - pages[5] * page);
  return left > 0 ? left : 0;
}

namespace {

// The mapped views, for the bus-error handler, which may only read them.
struct MappedRange {
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<std::atomic<bool>*> damaged{nullptr};
};
constexpr int kRanges = 16;
MappedRange g_ranges[kRanges];
std::mutex g_ranges_lock;

// A bus error in a mapped view: the file was shortened, or its disk failed.
// The view's pages give way to zero pages, the read that faulted goes on, and
// the program finds the view damaged when it checks. Any other bus error takes
// its default course.
void OnBusError(int sig, siginfo_t* info, void*) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (MappedRange& r : g_ranges) {
    const uintptr_t b = r.begin.load(std::memory_order_acquire);
    const uintptr_t e = r.end.load(std::memory_order_acquire);
    if (b == 0 || at < b || at >= e) continue;
    void* p = ::mmap(reinterpret_cast<void*>(b), e - b, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    std::atomic<bool>* flag = r.damaged.load(std::memory_order_acquire);
    if (p != MAP_FAILED && flag) {
      flag->store(true, std::memory_order_relaxed);
      return;
    }
  }
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, nullptr);
  if (info->si_code <= 0) ::raise(sig);   // sent, not a fault: returning would not repeat it
}

void CatchBusErrors() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnBusError;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGBUS, &sa, nullptr);
  });
}

}  // namespace

FileView::~FileView() {
  if (slot_ >= 0) {
    std::lock_guard<std::mutex> lock(g_ranges_lock);
    g_ranges[slot_].begin.store(0, std::memory_order_release);
    g_ranges[slot_].end.store(0, std::memory_order_release);
    g_ranges[slot_].damaged.store(nullptr, std::memory_order_release);
  }
  if (data_) ::munmap(data_, static_cast<size_t>(size_));
  if (fd_ >= 0) ::close(fd_);
}

bool FileView::open(FILE* f, int64_t keep_free) {
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0) return false;
  size_ = static_cast<int64_t>(st.st_size);
  if (size_ == 0) return true;
  fd_ = ::fcntl(::fileno(f), F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return false;
  if (memory_left() - size_ < keep_free) return true;   // read, not mapped
  std::lock_guard<std::mutex> lock(g_ranges_lock);
  int slot = -1;
  for (int i = 0; i < kRanges && slot < 0; ++i)
    if (g_ranges[i].begin.load() == 0) slot = i;
  if (slot < 0) return true;   // no room for its bus errors: read
  void* p = ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) return true;   // too large for the address space left: read
  CatchBusErrors();
  data_ = static_cast<unsigned char*>(p);
  slot_ = slot;
  g_ranges[slot].damaged.store(&damaged_, std::memory_order_release);
  g_ranges[slot].end.store(reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(size_), std::memory_order_release);
  g_ranges[slot].begin.store(reinterpret_cast<uintptr_t>(p), std::memory_order_release);
  return true;
}

void FileView::read(int64_t at, size_t n, unsigned char* to) const {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd_, to + got, n - got, static_cast<off_t>(at + static_cast<int64_t>(got)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  if (got < n) {
    std::memset(to + got, 0, n - got);
    damaged_.store(true, std::memory_order_relaxed);
  }
}

void FileView::release(int64_t from, int64_t to) const {
  const int64_t page = ::sysconf(_SC_PAGESIZE);
  const int64_t a = (from + page - 1) / page * page;
  const int64_t b = to >= size_ ? (size_ + page - 1) / page * page : to / page * page;
  if (data_ && b > a) ::madvise(data_ + a, static_cast<size_t>(b - a), MADV_DONTNEED);
}

}  // namespace plat
