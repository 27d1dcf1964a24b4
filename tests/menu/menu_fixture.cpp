// The launcher tests' drive, menu files and screen-keeping headless backend.
#include "tests/menu/menu_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/cp437.h"
#include "platform/dosfs.h"

namespace kxtest {

namespace fs = std::filesystem;

// The screen as it was when a step was handed over: what the program showed while
// it waited for that key.
void ShotScreen::pump(int wait_ms) {
  // Steps count from 0 by what has been used up: with total_ 5, steps_left() going from 5 to 3 in
  // one pump files the same page for steps 0 and 1. This needs count_steps() to have run on the
  // finished script.
  size_t left = steps_left();
  // Taken before the base class pumps, so the page shows what the program had drawn while it
  // waited.
  std::string page = raw_page();
  Headless::pump(wait_ms);
  for (size_t step = total_ - left; step < total_ - steps_left(); ++step) shots_[step] = page;
}

void ShotScreen::suspend() {
  Headless::suspend();
  // at_start_ and shown_ grow together, so one index n means the same program in both.
  at_start_.push_back(raw_page());
  shown_.push_back(!cursor_hidden());
}

std::string ShotScreen::raw_page() {
  std::string page;
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      // Character then attribute, row by row: 25 x 80 cells make 4000 bytes, with characters at
      // even offsets.
      page += static_cast<char>(ch(0, r, c));
      page += static_cast<char>(attr(0, r, c));
    }
  }
  return page;
}

std::string ShotScreen::Shot::text(int row, int col, int n) const {
  std::string out;
  // n counts cells, not bytes of the UTF-8 result. Row 1, column 69 is cell 149, so its character
  // is at byte 298 and its attribute at 299.
  for (int i = 0; i < n; ++i) out += plat::cp437_utf8(static_cast<uint8_t>(page[static_cast<size_t>((row * 80 + col + i) * 2)]));
  return out;
}

std::string ShotScreen::Shot::attrs(int row, int col, int n) const {
  std::string out;
  for (int i = 0; i < n; ++i) out += page[static_cast<size_t>((row * 80 + col + i) * 2 + 1)];
  return out;
}

ShotScreen::Shot ShotScreen::before(size_t step) const {
  auto it = shots_.find(step);
  // A step never handed over gives a page of zero bytes in full size, so text() and attrs() can
  // still index it.
  return Shot{it == shots_.end() ? std::string(4000, '\0') : it->second};
}

ShotScreen::Shot ShotScreen::at_start(size_t n) const {
  return Shot{n < at_start_.size() ? at_start_[n] : std::string(4000, '\0')};
}

// Tests replace entries by 0-based index, such as 7 for the title and 15 for option 1's numbers,
// so an inserted line shifts them. In "1 3 1" the numbers are option, count of comma-ended pieces
// and next option.
std::vector<std::string> GoodMenu() {
  return {
      "KXPICK test menu",
      "WB +YB",
      "3 40",
      "2",
      "First message~",
      "Second~",
      "+WR",
      "Tools~",
      "+WB WB +YB KW",
      "5 10",
      "3",
      "`Run the stub~",
      "`Sub menu~",
      "`Missing program~",
      "1",
      "1 3 1",
      "C:\\BIN\\STUB.EXE,stub,alpha,",
      "2 3 2",
      "C:\\SUB.MNU,kxpick,C:\\SUB.MNU,",
      "3 2 4",
      "C:\\BIN\\MISSING.EXE,missing,",
  };
}

// Passing the name of the file this menu is written to makes it open itself, one level deeper each
// time.
std::vector<std::string> SubMenu(const std::string& sub_file) {
  return {
      "sub menu",
      "WB WB",
      "-1 0",
      "0",
      "0",
      "",
      "+WB WB +YB KW",
      "8 20",
      "2",
      "`Beta~",
      "`Deeper~",
      "1",
      "1 3 1",
      "C:\\BIN\\STUB.EXE,stub,beta,",
      "2 3 2",
      "X,KXPICK," + sub_file + ",",
  };
}

MenuDrive::MenuDrive() {
  // Read before change_dir below moves the process into the temporary folder.
  saved_cwd_ = fs::current_path().string();
  fs::create_directories(dir_.file("BIN"));
  fs::copy_file(BinPath("kx_stub"), dir_.file("BIN/stub"), fs::copy_options::overwrite_existing);
  ::setenv("KX_STUB_LOG", dir_.file("stub.log").c_str(), 1);
  ::unsetenv("KX_STUB_ACT");
  ::unsetenv("KX_PATH");
  plat::set_drive_map("C=" + dir_.path());
  plat::set_drive(2);
  plat::change_dir("C:\\");
}

MenuDrive::~MenuDrive() {
  ::unsetenv("KX_STUB_LOG");
  // Leaves the temporary folder before dir_ is destroyed, which happens after this body.
  fs::current_path(saved_cwd_);
  plat::set_drive_map("");
}

void MenuDrive::write(const std::string& name, const std::vector<std::string>& lines) const {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  WriteFile(dir_.file(name), text);
}

std::vector<std::string> MenuDrive::runs() const {
  std::vector<std::string> out;
  // Tests in which no program starts expect an empty list from here.
  std::istringstream in(ReadFile(dir_.file("stub.log")));
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

}  // namespace kxtest
