// Running a kit program on every processor the test may use, or held to one of
// them through taskset: the sort, merge and extractor share their work among as
// many threads as they may use, and the threads must change no byte they write.
// A run may also be traced, so that a test can tell how many threads it started.
#pragma once
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/filemap.h"
#include "test_support.h"

namespace cpus {

const char kTaskset[] = "/usr/bin/taskset";
const char kStrace[] = "/usr/bin/strace";

// With a trace file, the program runs under strace, which writes there every
// clone the program makes (signals left out).
inline kxtest::RunResult Run(bool one_cpu, const std::string& program,
                             const std::vector<std::string>& args, const std::string& cwd,
                             const std::map<std::string, std::string>& env,
                             const std::string& trace = "") {
  std::vector<std::string> argv;
  if (one_cpu) argv = {kTaskset, "-c", std::to_string(plat::first_usable_cpu())};
  if (!trace.empty())
    for (const char* a : {kStrace, "-f", "--seccomp-bpf", "-qq", "-e", "trace=clone,clone3", "-e", "signal=none", "-o"})
      argv.push_back(a);
  if (!trace.empty()) argv.push_back(trace);
  argv.push_back(kxtest::BinPath(program));
  argv.insert(argv.end(), args.begin(), args.end());
  for (const auto& tool : {std::make_pair(kTaskset, one_cpu), std::make_pair(kStrace, !trace.empty())}) {
    if (tool.second && !kxtest::FileExists(tool.first)) {
      kxtest::RunResult missing;
      missing.out = std::string(tool.first) + " is missing: apt-get install -y " +
                    (tool.first == kTaskset ? "util-linux" : "strace");
      return missing;
    }
  }
  // The leak check of the sanitizer build cannot run under a tracer and fails the
  // program at its end: a traced run goes without it.
  std::map<std::string, std::string> run_env = env;
  if (!trace.empty()) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    run_env["ASAN_OPTIONS"] = std::string(asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
                              "detect_leaks=0";
  }
  return kxtest::Run(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()), cwd, run_env);
}

// The threads a traced run started: clones that share the process.
inline int ThreadsStarted(const std::string& trace_text) {
  int n = 0;
  for (size_t at = trace_text.find("CLONE_THREAD"); at != std::string::npos;
       at = trace_text.find("CLONE_THREAD", at + 1))
    ++n;
  return n;
}

}  // namespace cpus
