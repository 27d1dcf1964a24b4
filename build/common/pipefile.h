// File handling shared by the sort, merge and counting programs: whole-record
// reads and checked writes, and the one failure report they all use (first line
// naming the program, a message naming the file, non-zero exit code); and the
// worker threads among which the extractor, the sort and the merge share work.
#pragma once
#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kit {

enum class PipeFault {
  OpenInput,    // "CANNOT OPEN INPUT FILE %s"
  OpenOutput,   // "CANNOT OPEN OUTPUT FILE %s"
  Read,         // "ERROR READING INPUT FILE %s"
  Write,        // "ERROR WRITING OUTPUT _ PROBABLE DISK FULL:  %s"
  Delete,       // "CANNOT DELETE FILE %s"
  Rename,       // "CANNOT RENAME FILE %s"
};

// Shows "ERROR IN <program>.EXE\n  " and the fault's message with the file,
// then ends the process with exit code 1 (cleanups registered with
// plat::add_exit_cleanup run first).
[[noreturn]] void PipeFail(const char* program, PipeFault fault, const std::string& file);
// The same with a message of the program's own.
[[noreturn]] void PipeFailMessage(const char* program, const std::string& message);

// Reads up to max_records 40-byte records; returns the number read (0 at the end).
// A read error, or an end of file inside a record, is a Read fault of `file`.
size_t ReadTermRecords(const char* program, FILE* f, unsigned char* buf, size_t max_records,
                       const std::string& file);
// Writes n bytes or fails with a Write fault of `file`.
void WriteChecked(const char* program, FILE* f, const unsigned char* buf, size_t n,
                  const std::string& file);
// Flushes and closes; a failure is a Write fault of `file`.
void CloseChecked(const char* program, FILE* f, const std::string& file);

// Threads worth starting for `jobs` pieces of work that need no order among them:
// one per processor the process may use (its affinity, not the machine's count),
// at most kMaxWorkers (each holds its own fixed buffers, so the memory stays
// bounded), never more than the jobs.
constexpr int kMaxWorkers = 8;
int WorkerCount(int64_t jobs);
// Runs work(0) to work(count - 1) at once, each on its own thread (on this one
// when count is 1), and returns when all have ended. The work may not end the
// process: it notes its fault and the caller reports it after the join. A
// share that runs out of memory ends alone: `failed` is called at once (so
// that the others stop waiting for it), and after the join std::bad_alloc is
// thrown here, in the caller's thread, for the program's own message.
void RunWorkers(int count, const std::function<void(int)>& work,
                const std::function<void()>& failed = nullptr);
// Threads for which `per_thread` bytes each are left beside `keep` bytes of
// the process's memory (plat::memory_left), from 1 to `wanted`: a process held
// to little memory shares its work among fewer threads. Each thread counts its
// stack and the heap its allocator keeps for it besides.
int ThreadsForMemory(int wanted, int64_t per_thread, int64_t keep);
// "INSUFFICIENT RAM MEMORY AVAILABLE.", the extractor's words, shown by the
// programs without a message table of their own.
[[noreturn]] void PipeFailMemory(const char* program);
// A sort or merge program's main: its body's exit code, or, when it runs out
// of memory in whichever thread, PipeFailMemory.
int PipeMain(const char* program, int (*body)());

// One writer of an output file for several workers. Threads that each write
// their own stretch of one file queue on the file's lock, and the kernel spins
// on it; so the workers fill blocks and hand them here, and one thread writes
// them at their places in large writes while the workers go on. In order, the
// blocks are written by rising offset (the file grows sequentially), and each
// worker must take its block before it chooses the stretch it fills, so that
// the lowest stretch not yet written always has its block. Without a thread of
// its own (one worker) a block is written as soon as it is put.
class BlockWriter {
 public:
  struct Block {
    unsigned char* data = nullptr;
    size_t size = 0;      // bytes filled
    int64_t offset = 0;   // where they go in the file
  };
  BlockWriter(FILE* out, size_t block_bytes, int blocks, bool in_order, bool own_thread);
  ~BlockWriter();
  size_t block_bytes() const { return block_bytes_; }
  Block* Take();            // a free block; waits for one; nullptr once a write failed
  void Put(Block* b);       // to be written
  void Give(Block* b);      // back unwritten
  void Abandon();           // nothing more is written (a worker failed)
  bool Finish();            // writes everything put; false when a write failed or it was abandoned

 private:
  void Loop();
  bool WriteOne(Block* b);
  FILE* out_;
  size_t block_bytes_;
  bool in_order_;
  std::vector<std::unique_ptr<unsigned char[]>> memory_;
  std::vector<Block> blocks_;
  std::vector<Block*> free_, ready_;
  int64_t next_offset_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  bool failed_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// Threads kept for work handed out batch after batch, for a program whose
// batches are too small to pay for starting threads each time.
class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  ~WorkerPool();   // waits for the work under way
  // The shares each Start hands out: the threads that could be started, or
  // one share done by Start itself when none could.
  int size() const { return threads_.empty() ? 1 : static_cast<int>(threads_.size()); }
  // Starts work(0) to work(size() - 1), one on each thread, and returns; the
  // work may not end the process. The previous Start must have been waited for.
  void Start(std::function<void(int)> work);
  void Wait();   // until every share of the last Start has ended
  bool failed();  // a share ran out of memory (it ended alone)

 private:
  void Loop(int share);
  std::mutex m_;
  std::condition_variable start_cv_, done_cv_;
  std::function<void(int)> work_;
  uint64_t generation_ = 0;
  int running_ = 0;
  bool stop_ = false;
  bool failed_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kit
