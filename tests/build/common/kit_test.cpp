// The kit programs' error routine and messages: error-file bytes, screen text,
// exit codes and the variants, observed through the exit hook in one process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "build/common/kit.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/process.h"
#include "platform/sound.h"
#include "test_support.h"

namespace {

// Runs the kit's error and start-up routines in the test process and checks what they leave
// behind. The fixture installs an exit hook that throws this exception, and Capture catches it and
// hands back the exit code with the text sent to stdout. A test first registers a KitProgram, then
// calls the routine inside Capture, then reads the error file from the temporary folder. Program,
// hook, sound clock, drive map and working directory are shared by the whole process, so the
// fixture puts them back after each test.
struct Exited : std::runtime_error {
  explicit Exited(int c) : std::runtime_error("exit"), code(c) {}
  int code;
};

// Counts bells instead of sounding them. Waits return at once and the time stays at 0, so a test
// never pauses for sound.
class QuietSound : public plat::SoundClock {
 public:
  void bell() override { ++bells; }
  void tone(unsigned, unsigned) override {}
  void wait_ms(unsigned) override {}
  int64_t now_ms() override { return 0; }
  int bells = 0;
};

// Runs in a fresh folder mapped as drive C, with the exit observed.
class Kit : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    // If the current directory can't be read, TearDown still needs a folder to return to, so the
    // root stands in.
    old_ = getcwd(buf, sizeof buf) ? buf : "/";
    // A failure here ends SetUp and gtest skips the test body, so no error file is written outside
    // the temporary folder.
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    plat::set_drive_map("C=" + dir_.path());
    plat::set_sound_clock(&sound_);
    // The throw unwinds out of the routine that asked to exit, back to Capture, so the process
    // lives on for the next test.
    plat::set_exit_hook([](int code) { throw Exited(code); });
  }
  void TearDown() override {
    plat::set_exit_hook(nullptr);
    // The clock is a member of the fixture, so its pointer must be withdrawn before the fixture is
    // destroyed.
    plat::set_sound_clock(nullptr);
    plat::set_drive_map("");
    kit::SetKitProgram(kit::KitProgram());
    if (chdir(old_.c_str()) != 0) ADD_FAILURE();
  }
  // Runs fn, which must end through WriteError; returns the exit code and the screen text.
  template <typename Fn>
  int Capture(Fn fn, std::string* screen = nullptr) {
    // Stays -1 when fn returns without asking to exit; the usage test relies on this to tell "went
    // on" from exit code 0.
    int code = -1;
    testing::internal::CaptureStdout();
    try {
      fn();
    } catch (const Exited& e) {
      code = e.code;
    }
    // Reached with or without an exit, because gtest allows one stdout capture at a time and this
    // one must be closed before the next.
    std::string out = testing::internal::GetCapturedStdout();
    if (screen) *screen = out;
    return code;
  }
  std::string Err(const std::string& name) { return kxtest::ReadFile(dir_.file(name)); }
  kxtest::TempDir dir_;
  QuietSound sound_;
  std::string old_;
};

// Arguments go in as plain text: the %s inside A%sB.TAG is not expanded again. A width pads but
// doesn't cut, so %7ld puts five blanks before 42 and leaves the eight digits of 12345678 whole. A
// %s with no argument left becomes empty.
TEST(Fill, Table) {
  struct Case {
    const char* templ;
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {"CANNOT OPEN INPUT FILE %s", {"A%sB.TAG"}, "CANNOT OPEN INPUT FILE A%sB.TAG"},
      {"%7ld", {"42"}, "     42"},
      {"%7ld", {"12345678"}, "12345678"},
      {"%-4d|", {"7"}, "7   |"},
      {"line %d.\n", {"3"}, "line 3.\n"},
      {"100%% of %s", {"x"}, "100% of x"},
      {"%s and %s", {"one"}, "one and "},
  };
  for (const Case& c : cases) {
    std::string got;
    switch (c.args.size()) {
      case 1: got = kit::Fill(c.templ, {c.args[0]}); break;
      default: got = kit::Fill(c.templ, {}); break;
    }
    EXPECT_EQ(got, c.want) << c.templ;
  }
}

TEST_F(Kit, WriteErrorShowsWritesAndExits) {
  kit::KitProgram p;
  p.name = "VJWHERE";
  kit::SetKitProgram(p);
  std::string screen;
  // The third argument is printed before the second. The exit code is 1 although the error number
  // is 3, so the number doesn't decide it.
  int code = Capture([] { kit::WriteError(3, "\nFILE 100%s.TXT", "\nERROR in X file: \n"); }, &screen);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(sound_.bells, 1);
  EXPECT_EQ(screen, "ERROR IN VJWHERE.EXE\n  \nERROR in X file: \n\nFILE 100%s.TXT");
  // Same text as on the screen, but with each \n stored as \r\n.
  EXPECT_EQ(Err("VJWHERE.ERR"), "ERROR IN VJWHERE.EXE\r\n  \r\nERROR in X file: \r\n\r\nFILE 100%s.TXT");
}

TEST_F(Kit, SetupAndLabelerVariants) {
  std::vector<std::string> shown;
  int hook_num = -1;
  kit::KitProgram p;
  p.name = "VJSETUP";
  // Replaces the whole standard heading, including its line break and two-blank indent.
  p.first_line = "ERROR IN VJSETUP.EXE:  ";
  p.exit_code = 255;
  p.before_error_file = [&](int num) { hook_num = num; };
  p.show = [&](const std::string& s) { shown.push_back(s); };
  kit::SetKitProgram(p);
  EXPECT_EQ(Capture([] { kit::WriteError(10, "CANNOT WRITE X.CFG"); }), 255);
  EXPECT_EQ(hook_num, 10);
  // Heading and message arrive as separate pieces, and with no preface given there is no piece for
  // it.
  EXPECT_EQ(shown, (std::vector<std::string>{"ERROR IN VJSETUP.EXE:  ", "CANNOT WRITE X.CFG"}));
  EXPECT_EQ(Err("VJSETUP.ERR"), "ERROR IN VJSETUP.EXE:  CANNOT WRITE X.CFG");
}

TEST_F(Kit, ErrorFileThatCannotBeCreatedStillShows) {
  kit::KitProgram p;
  p.name = "VJPLUCK";
  kit::SetKitProgram(p);
  kxtest::MakeDirs(dir_.file("VJPLUCK.ERR"));  // a folder in the way
  std::string screen;
  // Failing to create the error file must change neither the screen text nor the exit code.
  EXPECT_EQ(Capture([] { kit::WriteError(1, "\nCOMMAND LINE ERROR."); }, &screen), 1);
  EXPECT_EQ(screen, "ERROR IN VJPLUCK.EXE\n  \nCOMMAND LINE ERROR.");
}

TEST_F(Kit, UsageOnNoArgumentOrQuestionMark) {
  const char* banner = "BANNER\n";
  const char* usage = "USAGE\n";
  struct Case {
    std::vector<std::string> args;
    // Help is expected for no argument, or for a single one that starts with a question mark; a
    // second argument, as in "? b", turns it off.
    bool usage;
  } cases[] = {{{}, true}, {{"?"}, true}, {{"?x"}, true}, {{"?", "b"}, false}, {{"a"}, false}};
  // An earlier test may have left the plain-text console in mid-line, where the
  // clear would start a new line first: begin from a cleared screen.
  testing::internal::CaptureStdout();
  plat::con_clear();
  testing::internal::GetCapturedStdout();
  for (const Case& c : cases) {
    std::vector<std::string> store{"prog"};
    store.insert(store.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // Pointers are taken only once store is complete, since adding a string could move the others.
    for (auto& s : store) argv.push_back(&s[0]);
    std::string screen;
    int code = Capture([&] { kit::KitStart(static_cast<int>(argv.size()), argv.data(), banner, usage); }, &screen);
    EXPECT_EQ(code, c.usage ? 0 : -1) << store.size();
    EXPECT_EQ(screen, c.usage ? "BANNER\nUSAGE\n" : "") << store.size();
  }
}

// Each reader's script faults: number, preface and text in the error file.
TEST_F(Kit, ScriptFaultMessagesByProgram) {
  using kit::ScriptFault;
  using kit::ScriptReader;
  struct Case {
    const char* prog;
    ScriptReader who;
    ScriptFault fault;
    std::string file;
  } cases[] = {
      {"VJ_CHAIN", ScriptReader::Chain, ScriptFault::CannotOpen, "\r\nData file DB.SCR cannot be opened. \r\n"},
      {"VJPLUCK", ScriptReader::Pluck, ScriptFault::CannotOpen, "\r\nScript file DB.SCR cannot be opened. \r\n"},
      {"VJPACKER", ScriptReader::Packer, ScriptFault::CannotOpen, "CANNOT OPEN INPUT FILE DB.SCR"},
      {"VJJOBGEN", ScriptReader::JobGen, ScriptFault::NoMemory, "\r\nINSUFFICIENT MEMORY AVAILABLE."},
      {"VJPLUCK", ScriptReader::Pluck, ScriptFault::NoMemory, "\r\nINSUFFICIENT RAM MEMORY AVAILABLE."},
      {"VJ_CHAIN", ScriptReader::Chain, ScriptFault::Incomplete,
       "\r\nERROR in DB.SCR file: \r\nImproper number of arguments on field line 7.\r\n"},
      {"VJPACKER", ScriptReader::Packer, ScriptFault::Incomplete, "\r\nERROR in DB.SCR file, field TI%sTLE \r\n"},
      {"VJJOBGEN", ScriptReader::JobGen, ScriptFault::TooMany, "\r\nERROR in DB.SCR file: \r\nToo many data fields.\r\n"},
      {"VJPACKER", ScriptReader::Packer, ScriptFault::TooMany, "\r\nERROR in DB.SCR file:  Too many fields."},
      {"VJPLUCK", ScriptReader::Pluck, ScriptFault::BadType,
       "\r\nERROR in DB.SCR file: \r\nData field type not C, c, D, M, N, or n on field line 7.\r\n"},
      {"VJ_CHAIN", ScriptReader::Chain, ScriptFault::BadStopWords,
       "\r\nERROR in DB.SCR file: \r\nData field stopword flag not 0 or 1 on field line 7.\r\n"},
  };
  for (const Case& c : cases) {
    kit::KitProgram p;
    p.name = c.prog;
    kit::SetKitProgram(p);
    EXPECT_EQ(Capture([&] { kit::ScriptError(c.who, c.fault, "DB.SCR", 7, "TI%sTLE"); }), 1) << c.prog;
    // Compares the whole file. Program names repeat in the table, so a message appended to the one
    // before it would fail here.
    EXPECT_EQ(Err(std::string(c.prog) + ".ERR"), "ERROR IN " + std::string(c.prog) + ".EXE\r\n  " + c.file) << c.prog;
  }
}

}  // namespace
