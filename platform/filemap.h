// Read-only views of whole files and the processors a program may use, for the
// index pipeline's sort and merge, which read their input many places at once
// and share their work among threads.
#pragma once
#include <cstdint>
#include <cstdio>

namespace plat {

// The processors this process may run on (its affinity mask, which a process
// held to a few CPUs has narrowed), at least 1.
int usable_cpus();
// The lowest-numbered of them (0 where the mask cannot be read): the processor a
// run held to one is pinned to, inside whatever set this process was given.
int first_usable_cpu();

// A read-only mapping of an open stream's whole file, as large as the file is
// when it is opened. The file must not shrink while it is mapped.
class FileView {
 public:
  FileView() = default;
  ~FileView();
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  bool open(FILE* f);   // false when the file cannot be mapped; an empty file maps as empty
  const unsigned char* data() const { return data_; }
  int64_t size() const { return size_; }
  // The bytes [from, to) are no longer needed: their whole pages leave the
  // process's memory (they stay in the page cache and come back if read).
  void release(int64_t from, int64_t to) const;

 private:
  unsigned char* data_ = nullptr;
  int64_t size_ = 0;
};

}  // namespace plat
