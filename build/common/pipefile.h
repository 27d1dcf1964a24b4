// File handling shared by the sort, merge and counting programs: whole-record
// reads and checked writes, and the one failure report they all use (first line
// naming the program, a message naming the file, non-zero exit code).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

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
// Seeks to an absolute offset or fails with a Read fault of `file`.
void SeekChecked(const char* program, FILE* f, int64_t offset, const std::string& file);
// Flushes and closes; a failure is a Write fault of `file`.
void CloseChecked(const char* program, FILE* f, const std::string& file);

// Threads worth starting for `jobs` pieces of work that need no order among them:
// one per processor, at most kMaxWorkers (each holds its own fixed buffers, so
// the memory stays bounded), never more than the jobs.
constexpr int kMaxWorkers = 8;
int WorkerCount(int64_t jobs);
// Runs work(0) to work(count - 1) at once, each on its own thread (on this one
// when count is 1), and returns when all have ended. The work may not end the
// process: it notes its fault and the caller reports it after the join.
void RunWorkers(int count, const std::function<void(int)>& work);

}  // namespace kit
