// Read-only views of whole files, and the processors and memory a program may
// use, for the index pipeline's extractor, sort and merge, which read their
// input many places at once and share their work among threads.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace plat {

// The processors this process may run on (its affinity mask, which a process
// held to a few CPUs has narrowed), at least 1.
int usable_cpus();
// The lowest-numbered of them (0 where the mask cannot be read): the processor a
// run held to one is pinned to, inside whatever set this process was given.
int first_usable_cpu();

// The bytes this process may still add to its address space and its data
// under its resource limits; INT64_MAX when neither is limited.
int64_t memory_left();

// A read-only view of an open stream's whole file, as large as the file is
// when it is opened: a mapping where one can be made, plain reads at offsets
// where not (one algorithm over both: copy). A file shortened or failing under
// the view (a bus error under the mapping, a short read) reads as zero bytes
// from there on and marks the view damaged, so that the program reports the
// file as unreadable instead of being killed.
class FileView {
 public:
  FileView() = default;
  ~FileView();
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  // Maps the file when the mapping leaves at least keep_free bytes of memory
  // to the process (memory_left); false only when the file cannot be taken
  // at all. The stream may be closed afterwards.
  bool open(FILE* f, int64_t keep_free = 0);
  bool mapped() const { return data_ != nullptr || size_ == 0; }
  const unsigned char* data() const { return data_; }   // when mapped
  int64_t size() const { return size_; }
  // The n bytes at `at` (within the size) copied to `to`.
  void copy(int64_t at, size_t n, unsigned char* to) const {
    if (data_) {
      std::memcpy(to, data_ + at, n);
    } else {
      read(at, n, to);
    }
  }
  bool damaged() const { return damaged_.load(std::memory_order_relaxed); }
  // The bytes [from, to) are no longer needed: their whole pages leave the
  // process's memory (they stay in the page cache and come back if read).
  void release(int64_t from, int64_t to) const;

 private:
  void read(int64_t at, size_t n, unsigned char* to) const;
  unsigned char* data_ = nullptr;
  int64_t size_ = 0;
  int fd_ = -1;   // its own descriptor, for the reads
  int slot_ = -1;
  mutable std::atomic<bool> damaged_{false};
};

}  // namespace plat
