// Shared harness of KXL_MAIN's tests: one database built by the kit for the whole
// run, hand-written configuration files beside it, and a start-up whose fatal
// exits are caught instead of ending the test.
#pragma once
#include <string>
#include <vector>

#include "db_fixture.h"

namespace kxltest {

struct Exited {
  int code;
};

// The database of every test (built on first use) with drive C active again.
kxfix::TestDb& Db();

// A configuration file C:\KXFORGE\<name>.CFG with the lines given (CR LF added).
void WriteCfg(const std::string& name, const std::vector<std::string>& lines);

// The lines of a configuration over the fixture's database files: the paths,
// the counts, the title, then `body` (index, field and format lines) and `tail`.
std::vector<std::string> CfgLines(int fields, int indexes, int formats, const std::string& title,
                                  const std::vector<std::string>& body,
                                  const std::vector<std::string>& tail = {});

// Runs KxlStartup with the arguments (the program name is put in front), after
// freeing what an earlier start took.
// Returns -1 when start-up finished, else the exit code of the ending it took.
int Start(const std::vector<std::string>& args, const std::string& argv0 = "kxlocate");

// Frees what start-up took and forgets the exit hook.
void Finish();

}  // namespace kxltest
