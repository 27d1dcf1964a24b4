// Checked file operations and the failure report of the sort, merge and counting
// programs. The old programs tested nothing and always ended with code 0, so a
// full disk left a truncated index behind a run that looked successful.
#include "build/common/pipefile.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "build/common/terms.h"
#include "platform/console.h"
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
  const int64_t cpus = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::max<int64_t>(1, std::min({cpus, int64_t{kMaxWorkers}, jobs})));
}

void RunWorkers(int count, const std::function<void(int)>& work) {
  if (count <= 1) {
    work(0);
    return;
  }
  // A thread that cannot be started leaves its share to this one: the shares
  // need no order, so doing them one after another gives the same result.
  std::vector<std::thread> threads;
  std::vector<int> here = {0};
  for (int i = 1; i < count; ++i) {
    try {
      threads.emplace_back(work, i);
    } catch (const std::system_error&) {
      here.push_back(i);
    }
  }
  for (int i : here) work(i);
  for (std::thread& t : threads) t.join();
}

WorkerPool::WorkerPool(int threads) {
  for (int i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back(&WorkerPool::Loop, this, i);
    } catch (const std::system_error&) {
      break;   // fewer shares, the same result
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

void WorkerPool::Start(std::function<void(int)> work) {
  if (threads_.empty()) {
    work(0);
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
    work_(share);   // work_ stays as it is until every share has ended
    lock.lock();
    if (--running_ == 0) done_cv_.notify_all();
  }
}

}  // namespace kit
