// The work files of a search behind one interface: held in memory for the length of a
// search (read from the disk on first use, written back once at its end) or on disk.
// Each write, truncation, removal and rename is checked here, once for both.
#include <cctype>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "search/sorthits.h"

namespace sorthits {

const char kLeftFile[] = "leftside.vjd";
const char kRightFile[] = "riteside.vjd";
const char kHitFile[] = "hits.vjd";
const char kPassFile[] = "merged.txt";

namespace {

using Bytes = std::vector<unsigned char>;

WorkFault First = WorkFault::kNone;
void Fail(WorkFault f) {
  if (First == WorkFault::kNone) First = f;
}

bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && b[i] == '\0';
}

// ---- On disk -------------------------------------------------------------------------
class DiskFile : public WorkFile {
 public:
  DiskFile(std::string name, FILE* f) : name_(std::move(name)), f_(f) {}
  ~DiskFile() override { Close(); }
  const std::string& name() const { return name_; }
  int64_t Size() const override {
    if (std::fflush(f_) != 0) Fail(WorkFault::kNoRoom);
    return plat::file_size(f_);
  }
  size_t Read(int64_t at, size_t n, unsigned char* buf, const unsigned char*& p) override {
    p = buf;
    at_end_ = false;
    if (n > static_cast<size_t>(kBlockBytes)) n = kBlockBytes;
    if (std::fseek(f_, static_cast<long>(at), SEEK_SET) != 0) return 0;
    return std::fread(buf, 1, n, f_);
  }
  // Appends follow each other without a seek, which would flush the stream's buffer.
  void Append(const unsigned char* p, size_t n) override {
    if (n == 0) return;
    if (!at_end_ && std::fseek(f_, 0, SEEK_END) != 0) return Fail(WorkFault::kNoRoom);
    at_end_ = true;
    if (std::fwrite(p, 1, n, f_) != n) Fail(WorkFault::kNoRoom);
  }
  void Write(int64_t at, const unsigned char* p, size_t n) override {
    if (n == 0) return;
    at_end_ = false;
    if (std::fseek(f_, static_cast<long>(at), SEEK_SET) != 0 || std::fwrite(p, 1, n, f_) != n) Fail(WorkFault::kNoRoom);
  }
  unsigned char* Room(size_t, unsigned char* buf) override { return buf; }
  void Keep(const unsigned char* room, size_t used) override { Append(room, used); }
  // A full disk may first show when the stream's buffer goes out.
  void Close() {
    if (f_ != nullptr && std::fclose(f_) != 0) Fail(WorkFault::kNoRoom);
    f_ = nullptr;
  }

 private:
  std::string name_;
  FILE* f_;
  bool at_end_ = false;
};

// ---- Held in memory ------------------------------------------------------------------
class HeldFile : public WorkFile {
 public:
  explicit HeldFile(std::string name) : name(std::move(name)) {}
  int64_t Size() const override { return static_cast<int64_t>(bytes.size()); }
  size_t Read(int64_t at, size_t n, unsigned char*, const unsigned char*& p) override {
    const size_t from = static_cast<size_t>(at) < bytes.size() ? static_cast<size_t>(at) : bytes.size();
    p = bytes.data() + from;
    return std::min(n, bytes.size() - from);
  }
  void Append(const unsigned char* p, size_t n) override {
    if (n == 0) return;
    bytes.insert(bytes.end(), p, p + n);
    changed = true;
  }
  unsigned char* Room(size_t n, unsigned char*) override {
    room_at_ = bytes.size();
    bytes.resize(room_at_ + n);
    return bytes.data() + room_at_;
  }
  void Keep(const unsigned char*, size_t used) override {
    bytes.resize(room_at_ + used);
    changed = true;
  }
  void Write(int64_t at, const unsigned char* p, size_t n) override {
    if (n == 0) return;
    const size_t from = static_cast<size_t>(at);
    if (from + n > bytes.size()) bytes.resize(from + n);
    std::memmove(bytes.data() + from, p, n);
    changed = true;
  }
  std::string name;
  size_t room_at_ = 0;
  bool known = false;     // read from the disk or made during this search
  bool present = false;
  bool changed = false;   // to be written (or removed) at the end
  Bytes bytes;
};

bool Held = false;
int64_t HoldLimit = 8000000;   // postings of one query held in memory; more go through the disk
// The files keep their memory from one search to the next, up to a size, so that a
// search does not spend its time on fresh pages.
constexpr size_t kKeptBytes = 32u << 20;
std::deque<HeldFile> Files;   // a deque: a file's place stays put while others are added
std::vector<std::unique_ptr<DiskFile>> Open;   // disk files in use

void Trim(Bytes& b) {
  b.clear();
  if (b.capacity() > kKeptBytes) Bytes().swap(b);
}

// The held form of a work file; the first use reads it from the disk.
HeldFile& Work(const char* name, bool load = true) {
  HeldFile* found = nullptr;
  for (HeldFile& w : Files)
    if (SameName(w.name, name)) found = &w;
  if (found == nullptr) {
    Files.emplace_back(name);
    found = &Files.back();
  }
  HeldFile& w = *found;
  if (w.known) return w;
  w.known = true;
  w.present = w.changed = w.ordered = w.runs_ordered = false;
  w.bytes.clear();
  if (!load) return w;
  if (FILE* f = plat::dos_fopen(name, "rb")) {
    w.present = true;
    const int64_t size = plat::file_size(f);
    w.bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
    w.bytes.resize(w.bytes.empty() ? 0 : std::fread(w.bytes.data(), 1, w.bytes.size(), f));
    std::fclose(f);
  }
  return w;
}

void SetPresent(HeldFile& w, bool present) {
  w.present = present;
  w.changed = true;
  if (!present) w.bytes.clear();
}

// A changed held file written in one piece over the old one, then cut to its length.
void WriteOut(const HeldFile& w) {
  if (!w.present) {
    if (plat::file_exists(w.name) && !plat::dos_remove(w.name)) Fail(WorkFault::kNotWritable);
    return;
  }
  FILE* f = plat::dos_fopen(w.name, "r+b");
  if (f == nullptr) f = plat::dos_fopen(w.name, "w+b");
  if (f == nullptr) return Fail(WorkFault::kNotWritable);
  bool ok = w.bytes.empty() || std::fwrite(w.bytes.data(), 1, w.bytes.size(), f) == w.bytes.size();
  ok = std::fflush(f) == 0 && ok;
  const int64_t size = static_cast<int64_t>(w.bytes.size());
  if (ok && plat::file_size(f) != size) ok = plat::truncate_file(f, size);
  if (std::fclose(f) != 0) ok = false;
  if (!ok) Fail(WorkFault::kNoRoom);
}

}  // namespace

WorkFault Fault() { return First; }

WorkFile* CreateWorkFile(const char* name) {
  if (Held) {
    HeldFile& w = Work(name, false);
    w.bytes.clear();
    SetPresent(w, true);
    w.ordered = w.runs_ordered = true;
    return &w;
  }
  FILE* f = plat::dos_fopen(name, "w+b");
  if (f == nullptr) {
    Fail(WorkFault::kNotWritable);
    return nullptr;
  }
  Open.push_back(std::make_unique<DiskFile>(name, f));
  Open.back()->ordered = Open.back()->runs_ordered = true;
  return Open.back().get();
}

WorkFile* OpenWorkFile(const char* name) {
  if (Held) {
    HeldFile& w = Work(name);
    return w.present ? &w : nullptr;
  }
  // Read and written in place (the duplicate removal); a file that is only read opens
  // in a folder that cannot be written, and its writes then fail as writes.
  FILE* f = plat::dos_fopen(name, "r+b");
  if (f == nullptr) f = plat::dos_fopen(name, "rb");
  if (f == nullptr) return nullptr;
  Open.push_back(std::make_unique<DiskFile>(name, f));
  return Open.back().get();
}

void CloseWorkFile(WorkFile*& f) {
  if (f == nullptr || Held) {
    f = nullptr;
    return;
  }
  for (size_t i = 0; i < Open.size(); ++i)
    if (Open[i].get() == f) {
      Open[i]->Close();
      Open.erase(Open.begin() + static_cast<long>(i));
      break;
    }
  f = nullptr;
}

void RemoveWorkFile(const char* name) {
  if (Held) return SetPresent(Work(name, false), false);
  if (plat::file_exists(name) && !plat::dos_remove(name)) Fail(WorkFault::kNotWritable);
}

void ReplaceWorkFile(const char* from, const char* to) {
  if (Held) {
    HeldFile& src = Work(from);
    HeldFile& dst = Work(to, false);
    if (&src == &dst) return;
    dst.bytes.swap(src.bytes);
    SetPresent(dst, src.present);
    dst.ordered = src.ordered;
    dst.runs_ordered = src.runs_ordered;
    SetPresent(src, false);
    return;
  }
  RemoveWorkFile(to);
  if (plat::file_exists(from) && !plat::dos_rename(from, to)) Fail(WorkFault::kNoRoom);
}

bool HoldWorkFiles(int64_t entries) {
  for (HeldFile& w : Files) w.known = false;
  First = WorkFault::kNone;
  Held = entries <= HoldLimit;
  return Held;
}

void WriteWorkFiles() {
  for (HeldFile& w : Files) {
    if (Held && w.known && w.changed) WriteOut(w);
    w.known = false;
    Trim(w.bytes);
  }
  Held = false;
}

bool Holding() { return Held; }

void SetHoldLimit(int64_t entries) { HoldLimit = entries; }

}  // namespace sorthits
