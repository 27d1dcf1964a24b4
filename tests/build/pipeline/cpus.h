// Running a kit program on every processor the test may use, or held to one of
// them through taskset: the sort, merge and extractor share their work among as
// many threads as they may use, and the threads must change no byte they write.
#pragma once
#include <sched.h>

#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace cpus {

inline kxtest::RunResult Run(bool one_cpu, const std::string& program,
                             const std::vector<std::string>& args, const std::string& cwd,
                             const std::map<std::string, std::string>& env) {
  if (!one_cpu) return kxtest::Run(program, args, cwd, env);
  int first = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    while (first < CPU_SETSIZE - 1 && !CPU_ISSET(first, &set)) ++first;
  std::vector<std::string> held = {"-c", std::to_string(first), kxtest::BinPath(program)};
  held.insert(held.end(), args.begin(), args.end());
  if (!kxtest::FileExists("/usr/bin/taskset")) {
    kxtest::RunResult missing;
    missing.out = "taskset is missing: apt-get install -y util-linux";
    return missing;
  }
  return kxtest::Run("/usr/bin/taskset", held, cwd, env);
}

}  // namespace cpus
