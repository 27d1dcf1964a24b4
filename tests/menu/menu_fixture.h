// Shared set-up of the launcher's tests: a drive C over a temporary folder with
// the stand-in program installed, menu data files written from lines, and a
// headless screen that keeps what was shown before each scripted step.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "test_support.h"

namespace kxtest {

// The headless backend, also keeping page 0 as it was when each script step was
// handed over, and the screen each time a program was started.
class ShotScreen : public plat::Headless {
 public:
  using Headless::Headless;
  // Page 0 at one moment: 2000 cells of character and attribute.
  struct Shot {
    std::string page;
    std::string text(int row, int col, int n) const;    // as UTF-8
    std::string attrs(int row, int col, int n) const;
  };
  void pump(int wait_ms) override;
  void suspend() override;
  // The screen when script step `step` (0-based) was handed to the program.
  Shot before(size_t step) const;
  // The screen when the n-th program (from 0) was started.
  Shot at_start(size_t n) const;
  size_t starts() const { return at_start_.size(); }
  bool cursor_shown_at_start(size_t n) const { return n < shown_.size() && shown_[n]; }
  void count_steps() { total_ = steps_left(); }   // call once the script is complete

 private:
  static std::string raw_page();
  std::map<size_t, std::string> shots_;
  std::vector<std::string> at_start_;
  std::vector<bool> shown_;
  size_t total_ = 0;
};

// The menu of the tests: two message lines, a title and three options, laid out as
//   1 free text, 2 message colours, 3 message position, 4 count, 5-6 messages,
//   7 title colour, 8 title, 9 menu colours, 10 menu position, 11 count,
//   12-14 options, 15 start option, 16-21 numbers and piece lines of options 1-3.
// Option 1 starts the stand-in as "stub alpha", option 2 opens C:\SUB.MNU,
// option 3 names a program that does not exist.
std::vector<std::string> GoodMenu();
// A sub-menu of two options: "stub beta" and a sub-menu of its own (C:\SUB2.MNU).
std::vector<std::string> SubMenu(const std::string& sub_file = "C:\\SUB2.MNU");

// Drive C over a fresh folder, current directory C:\, the stand-in at C:\BIN\STUB.EXE
// logging its runs to a file; undone on destruction.
class MenuDrive {
 public:
  MenuDrive();
  ~MenuDrive();
  MenuDrive(const MenuDrive&) = delete;
  MenuDrive& operator=(const MenuDrive&) = delete;
  std::string host(const std::string& name) const { return dir_.file(name); }
  // Writes lines as a DOS text file (CR LF after each) in the drive's root.
  void write(const std::string& name, const std::vector<std::string>& lines) const;
  // The stand-in's runs: one "stub|argv0|argv1|..." line each.
  std::vector<std::string> runs() const;

 private:
  TempDir dir_;
  std::string saved_cwd_;
};

}  // namespace kxtest
