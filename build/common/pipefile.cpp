// Checked file operations and the failure report of the sort, merge and counting
// programs. The old programs tested nothing and always ended with code 0, so a
// full disk left a truncated index behind a run that looked successful.
#include "build/common/pipefile.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "build/common/terms.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/filemap.h"
#include "platform/process.h"

namespace kit {
namespace {

struct PipeMessage {
  PipeFault fault;
  const char* text;   // the file name follows
};

constexpr PipeMessage kPipeMessages[] = {
    {PipeFault::OpenInput, "CANNOT OPEN INPUT FILE "},
    {PipeFault::OpenOutput, "CANNOT OPEN OUTPUT FILE "},
    {PipeFault::Read, "ERROR READING INPUT FILE "},
    {PipeFault::Write, "ERROR WRITING OUTPUT _ PROBABLE DISK FULL:  "},
    {PipeFault::Delete, "CANNOT DELETE FILE "},
    {PipeFault::Rename, "CANNOT RENAME FILE "},
};

}  // namespace

void PipeFailMessage(const char* program, const std::string& message) {
  plat::con_write(std::string("ERROR IN ") + program + ".EXE\n  " + message + "\n");
  plat::con_flush();
  plat::exit_process(1);
}

void PipeFailMemory(const char* program) { PipeFailMessage(program, "INSUFFICIENT RAM MEMORY AVAILABLE."); }

int PipeMain(const char* program, int (*body)()) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    PipeFailMemory(program);
  }
}

void PipeFail(const char* program, PipeFault fault, const std::string& file) {
  const char* text = "";
  for (const PipeMessage& m : kPipeMessages)
    if (m.fault == fault) text = m.text;
  PipeFailMessage(program, text + file);
}

size_t ReadTermRecords(const char* program, FILE* f, unsigned char* buf, size_t max_records,
                       const std::string& file) {
  const size_t want = max_records * kTermRecSize;
  const size_t got = std::fread(buf, 1, want, f);
  if (got < want && std::ferror(f)) PipeFail(program, PipeFault::Read, file);
  if (got % kTermRecSize != 0) PipeFail(program, PipeFault::Read, file);  // a cut record
  return got / kTermRecSize;
}

void WriteChecked(const char* program, FILE* f, const unsigned char* buf, size_t n,
                  const std::string& file) {
  if (n == 0) return;
  if (std::fwrite(buf, 1, n, f) != n) PipeFail(program, PipeFault::Write, file);
}

void CloseChecked(const char* program, FILE* f, const std::string& file) {
  const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
  const bool closed = std::fclose(f) == 0;
  if (!flushed || !closed) PipeFail(program, PipeFault::Write, file);
}

int WorkerCount(int64_t jobs) {
  const int64_t cpus = plat::usable_cpus();
  return static_cast<int>(std::max<int64_t>(1, std::min({cpus, int64_t{kMaxWorkers}, jobs})));
}

int ThreadsForMemory(int wanted, int64_t per_thread, int64_t keep) {
  // A thread's stack, and the arena of 64 MB of address space that the C
  // library reserves for the heap of each further thread.
  constexpr int64_t kThreadCost = (8 << 20) + (64 << 20);
  const int64_t memory = plat::memory_left();
  if (memory == INT64_MAX || wanted <= 1) return std::max(1, wanted);
  const int64_t fit = (memory - keep) / (per_thread + kThreadCost);
  return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(wanted, fit)));
}

void RunWorkers(int count, const std::function<void(int)>& work, const std::function<void()>& failed) {
  std::atomic<bool> out_of_memory{false};
  auto share = [&](int i) {
    try {
      work(i);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
      if (failed) failed();
    }
  };
  // A thread that cannot be started leaves its share to this one: the shares
  // need no order, so doing them one after another gives the same result.
  std::vector<std::thread> threads;
  std::vector<int> here = {0};
  threads.reserve(static_cast<size_t>(std::max(0, count - 1)));
  for (int i = 1; i < count; ++i) {
    try {
      threads.emplace_back(share, i);
    } catch (const std::system_error&) {
      here.push_back(i);
    } catch (const std::bad_alloc&) {
      here.push_back(i);
    }
  }
  for (int i : here) share(i);
  for (std::thread& t : threads) t.join();
  if (out_of_memory) throw std::bad_alloc();
}

BlockWriter::BlockWriter(FILE* out, size_t block_bytes, int blocks, bool in_order, bool own_thread)
    : out_(out), block_bytes_(block_bytes), in_order_(in_order) {
  if (!own_thread) blocks = 1;
  ready_.reserve(static_cast<size_t>(blocks));   // Put never allocates
  free_.reserve(static_cast<size_t>(blocks));
  memory_.resize(static_cast<size_t>(blocks));
  blocks_.resize(static_cast<size_t>(blocks));
  for (size_t i = 0; i < blocks_.size(); ++i) {
    // Not zero-filled: every byte written is filled first.
    memory_[i].reset(new unsigned char[block_bytes]);
    blocks_[i].data = memory_[i].get();
    free_.push_back(&blocks_[i]);
  }
  if (own_thread) {
    try {
      thread_ = std::thread(&BlockWriter::Loop, this);
    } catch (const std::system_error&) {
      // No thread: the blocks are written as they are put.
    } catch (const std::bad_alloc&) {
    }
  }
}

BlockWriter::~BlockWriter() { Finish(); }

bool BlockWriter::WriteOne(Block* b) {
  return b->size == 0 || plat::write_at(out_, b->data, b->size, b->offset);
}

BlockWriter::Block* BlockWriter::Take() {
  std::unique_lock<std::mutex> lock(m_);
  cv_.wait(lock, [this] { return failed_ || !free_.empty(); });
  if (failed_) return nullptr;
  Block* b = free_.back();
  free_.pop_back();
  b->size = 0;
  return b;
}

void BlockWriter::Give(Block* b) {
  std::lock_guard<std::mutex> lock(m_);
  free_.push_back(b);
  cv_.notify_all();
}

void BlockWriter::Put(Block* b) {
  if (!thread_.joinable()) {
    const bool ok = WriteOne(b);
    std::lock_guard<std::mutex> lock(m_);
    if (!ok) failed_ = true;
    free_.push_back(b);
    return;
  }
  std::lock_guard<std::mutex> lock(m_);
  ready_.push_back(b);
  cv_.notify_all();
}

void BlockWriter::Loop() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    Block* b = nullptr;
    cv_.wait(lock, [this, &b] {
      for (size_t i = 0; i < ready_.size(); ++i) {
        // After a failed write nothing more is written, and the order no longer matters.
        if (!in_order_ || failed_ || ready_[i]->offset == next_offset_) {
          b = ready_[i];
          ready_.erase(ready_.begin() + static_cast<long>(i));
          return true;
        }
      }
      return stop_;
    });
    if (!b) return;
    const bool skip = failed_;
    lock.unlock();
    const bool ok = skip || WriteOne(b);
    lock.lock();
    if (!ok) failed_ = true;
    next_offset_ = b->offset + static_cast<int64_t>(b->size);
    free_.push_back(b);
    cv_.notify_all();
  }
}

void BlockWriter::Abandon() {
  std::lock_guard<std::mutex> lock(m_);
  failed_ = true;
  cv_.notify_all();
}

bool BlockWriter::Finish() {
  if (thread_.joinable()) {
    {
      std::unique_lock<std::mutex> lock(m_);
      // Everything put is written once every block is free again.
      cv_.wait(lock, [this] { return free_.size() == blocks_.size() || (failed_ && ready_.empty()); });
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  std::lock_guard<std::mutex> lock(m_);
  return !failed_;
}

WorkerPool::WorkerPool(int threads) {
  for (int i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back(&WorkerPool::Loop, this, i);
    } catch (const std::system_error&) {
      break;   // fewer shares, the same result
    } catch (const std::bad_alloc&) {
      break;
    }
  }
}

WorkerPool::~WorkerPool() {
  Wait();
  {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  start_cv_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool WorkerPool::failed() {
  std::lock_guard<std::mutex> lock(m_);
  return failed_;
}

void WorkerPool::Start(std::function<void(int)> work) {
  if (threads_.empty()) {
    work(0);   // out of memory here, it reaches the caller
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_);
    work_ = std::move(work);
    running_ = static_cast<int>(threads_.size());
    ++generation_;
  }
  start_cv_.notify_all();
}

void WorkerPool::Wait() {
  std::unique_lock<std::mutex> lock(m_);
  done_cv_.wait(lock, [this] { return running_ == 0; });
}

void WorkerPool::Loop(int share) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    start_cv_.wait(lock, [this, seen] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    lock.unlock();
    bool out_of_memory = false;
    try {
      work_(share);   // work_ stays as it is until every share has ended
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
    lock.lock();
    if (out_of_memory) failed_ = true;
    if (--running_ == 0) done_cv_.notify_all();
  }
}

}  // namespace kit
