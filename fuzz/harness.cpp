// The fuzz targets' shared frame: the temporary drive, input splitting, and runs whose
// fatal exits and key waits are caught, with the leak checker told which blocks a
// fatal exit leaves behind on purpose.
#include "harness.h"

#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "platform/process.h"

namespace kxfuzz {
namespace {

namespace fs = std::filesystem;

struct Exited {
  int code;
};
struct OutputCut {};

// ---- The blocks a run allocates and has not freed ---------------------------------
// The allocator's hooks may not allocate, so the set is a fixed table in static memory,
// open addressing with linear probing and deletion by moving entries back (no
// tombstones, so a run that allocates and frees millions of times keeps short
// chains); an entry of another generation is empty.
constexpr size_t kSlots = size_t{1} << 17;
struct Slot {
  uintptr_t ptr;
  uint32_t gen;
};
Slot g_slots[kSlots];
uint32_t g_gen = 1;
size_t g_used = 0;
bool g_tracking = false;

size_t SlotOf(uintptr_t p) { return (p >> 4) * 0x9E3779B97F4A7C15ull >> 47 & (kSlots - 1); }
size_t Next(size_t i) { return (i + 1) & (kSlots - 1); }

void OnMalloc(const volatile void* ptr, size_t) {
  if (!g_tracking || ptr == nullptr || g_used >= kSlots / 4 * 3) return;
  const uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
  size_t i = SlotOf(p);
  while (g_slots[i].gen == g_gen) i = Next(i);
  g_slots[i] = {p, g_gen};
  ++g_used;
}

void OnFree(const volatile void* ptr) {
  if (!g_tracking || ptr == nullptr) return;
  const uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
  size_t i = SlotOf(p);
  for (;; i = Next(i)) {
    if (g_slots[i].gen != g_gen) return;
    if (g_slots[i].ptr == p) break;
  }
  // Moves back each later entry of the chain whose home is not between the hole and it.
  for (size_t j = Next(i); g_slots[j].gen == g_gen; j = Next(j)) {
    const size_t home = SlotOf(g_slots[j].ptr);
    const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (stays) continue;
    g_slots[i] = g_slots[j];
    i = j;
  }
  g_slots[i].gen = 0;
  --g_used;
}

void StartTracking() {
  if (++g_gen == 0) {
    for (Slot& s : g_slots) s.gen = 0;
    g_gen = 1;
  }
  g_used = 0;
  g_tracking = true;
}

// After a fatal exit: what the run still holds is the process's to free at its end.
void ForgiveHeldBlocks() {
  g_tracking = false;
  for (const Slot& s : g_slots)
    if (s.gen == g_gen) __lsan_ignore_object(reinterpret_cast<const void*>(s.ptr));
}

// ---- The streams a run opens and has not closed ------------------------------------
// fopen and fclose are wrapped at link time (-Wl,--wrap). A program entry's fatal exit
// leaves its streams to the process's end; here they are closed, or the drive's file
// handles would run out over a long run.
constexpr size_t kStreams = 1024;
FILE* g_streams[kStreams];
size_t g_nstreams = 0;
bool g_track_streams = false;

void CloseHeldStreams() {
  g_track_streams = false;
  while (g_nstreams > 0) std::fclose(g_streams[g_nstreams - 1]);   // the wrapper takes it off
}

std::string g_root;
std::string g_db_dir;
bool g_verbose = false;

}  // namespace

void Init() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/kxfuzz.XXXXXX";
  const char* dir = ::mkdtemp(tmpl.data());
  if (dir == nullptr) std::abort();
  g_root = dir;
  // KXFUZZ_VERBOSE=1 (to see what one input does) tells how each run ended and
  // keeps the drive of the last input.
  g_verbose = std::getenv("KXFUZZ_VERBOSE") != nullptr;
  if (g_verbose) std::fprintf(stderr, "kxfuzz: drive C is %s\n", g_root.c_str());
  else
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(g_root, ec);
    });
  g_db_dir = std::string(KX_SOURCE_DIR) + "/fuzz/db";
  // The programs' screen output is of no use here and would flood the log.
  const int null_fd = ::open("/dev/null", O_WRONLY);
  if (null_fd >= 0) {
    ::dup2(null_fd, 1);
    ::close(null_fd);
  }
  // A batch file's PAUSE waits for a key on standard input: it finds its end at once.
  const int empty_fd = ::open("/dev/null", O_RDONLY);
  if (empty_fd >= 0) {
    ::dup2(empty_fd, 0);
    ::close(empty_fd);
  }
  ::setenv("KX_DRIVES", ("C=" + g_root).c_str(), 1);
  ::setenv("KX_PATH", "", 1);
  ::setenv("COMSPEC", "", 1);
  // File stamps are shown in local time; UTC keeps those of the seeds true anywhere.
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  plat::set_drive_map("C=" + g_root);
  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}

const std::string& Root() { return g_root; }

void FreshDrive() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(g_root, ec)) fs::remove_all(e.path(), ec);
  plat::set_drive_map("C=" + g_root);
  plat::set_drive(2);
  plat::change_dir("C:\\");
}

void Put(const std::string& rel, const std::string& bytes) {
  const fs::path p = fs::path(g_root) / rel;
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // One fixed stamp, so that the file stamps a search-set file records stay true.
  const struct utimbuf stamp = {757382400, 757382400};
  ::utime(p.c_str(), &stamp);
}

std::string DbFile(const std::string& name) {
  static std::vector<std::pair<std::string, std::string>> cache;
  for (const auto& c : cache)
    if (c.first == name) return c.second;
  std::ifstream in(g_db_dir + "/" + name, std::ios::binary);
  if (!in) std::abort();   // the fixed database belongs to the source tree
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  cache.emplace_back(name, bytes);
  return bytes;
}

void PutDbFile(const std::string& name, const std::string& rel) { Put(rel, DbFile(name)); }

std::vector<std::string> Split(const uint8_t* data, size_t size, size_t parts) {
  static const std::string kCut = "\n--8<--\n";
  const std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> out;
  size_t at = 0;
  while (out.size() + 1 < parts) {
    const size_t cut = all.find(kCut, at);
    if (cut == std::string::npos) break;
    out.push_back(all.substr(at, cut - at));
    at = cut + kCut.size();
  }
  out.push_back(all.substr(at));
  out.resize(parts);
  return out;
}

std::vector<std::string> PutParts(const uint8_t* data, size_t size, const std::vector<std::string>& names) {
  std::vector<std::string> part = Split(data, size, names.size());
  FreshDrive();
  for (size_t i = 0; i < names.size(); ++i) Put(names[i], part[i]);
  return part;
}

int Run(const std::function<void()>& fn, size_t console_budget) {
  size_t written = 0;
  if (console_budget > 0)
    plat::set_con_hook([&written, console_budget](const std::string& s) {
      written += s.size();
      if (written > console_budget) throw OutputCut{};
    });
  plat::set_exit_hook([](int code) { throw Exited{code}; });
  int result = kReturned;
  StartTracking();
  try {
    fn();
  } catch (const Exited& e) {
    result = e.code;
  } catch (const plat::ScriptExhausted&) {
    result = kOutOfKeys;
  } catch (const OutputCut&) {
    result = kOutputCut;
  }
  if (result != kReturned) ForgiveHeldBlocks();
  if (g_verbose) std::fprintf(stderr, "kxfuzz: run ended %s %d\n", result >= 0 ? "by exit code" : "as", result);
  g_tracking = false;
  plat::set_exit_hook(nullptr);
  plat::set_con_hook(nullptr);
  return result;
}

int RunMain(int (*entry)(int, char**), const std::vector<std::string>& args, size_t console_budget) {
  std::vector<std::string> a = args;
  std::vector<char*> argv;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  int code = kReturned;
  g_nstreams = 0;
  g_track_streams = true;
  const int r = Run([&] { code = entry(static_cast<int>(a.size()), argv.data()); }, console_budget);
  if (r >= 0) CloseHeldStreams();
  g_track_streams = false;
  g_nstreams = 0;
  return r == kReturned ? code : r;
}

}  // namespace kxfuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::Init();
  return 0;
}

extern "C" FILE* __real_fopen(const char* path, const char* mode);
extern "C" int __real_fclose(FILE* f);

extern "C" FILE* __wrap_fopen(const char* path, const char* mode) {
  FILE* f = __real_fopen(path, mode);
  if (f != nullptr && kxfuzz::g_track_streams && kxfuzz::g_nstreams < kxfuzz::kStreams)
    kxfuzz::g_streams[kxfuzz::g_nstreams++] = f;
  return f;
}

extern "C" int __wrap_fclose(FILE* f) {
  for (size_t i = 0; i < kxfuzz::g_nstreams; ++i)
    if (kxfuzz::g_streams[i] == f) {
      kxfuzz::g_streams[i] = kxfuzz::g_streams[--kxfuzz::g_nstreams];
      break;
    }
  return __real_fclose(f);
}
