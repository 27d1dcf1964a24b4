// What every fuzz target shares: one temporary DOS drive C emptied before each input,
// an input split into the files of one run, and a run of the real program code whose
// fatal exit (plat::exit_process) and wait past its key script come back as a code.
//
// A program that ends through exit_process leaves what it had open and allocated to
// the process's end, as DOS did; here the process goes on, so whatever the run
// allocated and still holds at such an exit is handed to the leak checker as
// intended. A leak of a run that ends normally is still a finding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kxfuzz {

// How a run ended.
constexpr int kReturned = -1;     // the code came back normally
constexpr int kOutOfKeys = -2;    // it waited for a key past the script (headless)
constexpr int kOutputCut = -3;    // it wrote more than the console budget (a batch loop)

// Once per process (the harness's LLVMFuzzerInitialize): the drive, standard output
// to /dev/null, the allocation tracker.
void Init();

// Empties drive C, makes C: the current drive and \ its current folder.
void FreshDrive();
// Host path of the drive's root folder.
const std::string& Root();
// Writes a file at a host path below the root ("DB/DB.LV1"); folders are made.
void Put(const std::string& rel, const std::string& bytes);
std::string Get(const std::string& rel);   // "" when missing
// Copies a file of the fixed database (fuzz/db in the source tree) to the drive.
void PutDbFile(const std::string& name, const std::string& rel);
std::string DbFile(const std::string& name);

// The input as `parts` files: split at each "\n--8<--\n" (the last part takes the
// rest); missing parts are empty.
std::vector<std::string> Split(const uint8_t* data, size_t size, size_t parts);
// A fresh drive with the input's parts as the files named (as Put names them).
std::vector<std::string> PutParts(const uint8_t* data, size_t size, const std::vector<std::string>& names);

// Runs fn; returns the exit code of a fatal exit, or one of the codes above. With
// console_budget > 0, the run is cut once it has written that many bytes.
int Run(const std::function<void()>& fn, size_t console_budget = 0);
// Runs a program's entry point with argv = args (args[0] the program name).
int RunMain(int (*entry)(int, char**), const std::vector<std::string>& args, size_t console_budget = 0);

}  // namespace kxfuzz
