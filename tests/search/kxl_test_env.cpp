// The harness of KXL_MAIN's tests: the shared database, configuration files and a
// start-up run whose fatal endings come back as Exited.
#include "kxl_test_env.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "search/kxl_main.h"
#include "search/kxlocate.h"
#include "test_support.h"

namespace kxltest {

kxfix::TestDb& Db() {
  // The database is built once, by the first caller, and never deleted, so references stay valid
  // for the whole run. A failed build is reported there without stopping the test.
  static kxfix::TestDb* db = [] {
    auto* d = new kxfix::TestDb;
    kxfix::DbSpec layout;
    layout.fields = {{"TITLE", 'C'}, {"YEAR", 'N', true, 4}, {"NOTES", 'C', true, 240}};
    layout.title = "Saltmarsh notes";
    if (!d->Build({"{TITLE}Heron at dawn\n{YEAR}1990\n{NOTES}grey heron\n",
                   "{TITLE}Otter tracks\n{YEAR}1991\n{NOTES}no heron today\n"},
                  layout))
      ADD_FAILURE() << d->log();
    return d;
  }();
  // Repeated on every call, since another test may have changed the drive mapping in between.
  db->Activate();
  return *db;
}

void WriteCfg(const std::string& name, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  kxtest::WriteFile(Db().kit_dir() + "/" + name + ".CFG", text);
}

std::vector<std::string> CfgLines(int fields, int indexes, int formats, const std::string& title,
                                  const std::vector<std::string>& body,
                                  const std::vector<std::string>& tail) {
  // The counts are written as given and not compared with body, which lets a test claim 513 fields
  // and supply none. The tilde ends each path and the title, so blanks inside a title survive.
  std::vector<std::string> l = {"\\DB\\DB.LV1~", "\\DB\\DB.LV2~", "\\DB\\DB.LV3~",
                                "\\DB\\DB.VJD~", "\\DB\\DB.HLP~", "\\DB\\DB.YRS~",
                                std::to_string(fields), std::to_string(indexes),
                                std::to_string(formats), title + "~"};
  l.insert(l.end(), body.begin(), body.end());
  l.insert(l.end(), tail.begin(), tail.end());
  return l;
}

int Start(const std::vector<std::string>& args, const std::string& argv0) {
  Db();
  KxlShutdown();   // what an earlier start in the same test took
  // Throwing carries the exit code out through KxlStartup to the catch below. Other exceptions,
  // such as one for an exhausted key script, pass on to the test.
  plat::set_exit_hook([](int code) { throw Exited{code}; });
  std::vector<std::string> a = {argv0};
  a.insert(a.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of a, so a must be complete before this loop and outlive
  // the call.
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  try {
    KxlStartup(static_cast<int>(a.size()), argv.data());
  } catch (const Exited& e) {
    return e.code;
  }
  return -1;
}

void Finish() {
  // KxlShutdown has to bear repeated calls: tests call Finish in their loops, and TearDown and
  // Start call it again.
  plat::set_exit_hook(nullptr);
  KxlShutdown();
}

}  // namespace kxltest
