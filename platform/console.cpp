// Line output of the kit programs on standard output: ANSI cursor control on a
// terminal, plain text when the output goes to a file or a pipe.
#include "platform/console.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace plat {
namespace {

struct ConState {
  int tty = -1;            // -1 = not yet asked
  int row = -1;            // row of the last cursor move (plain text)
  bool at_line_start = true;
};

ConState& con() {
  static ConState st;
  return st;
}

}  // namespace

bool con_is_terminal() {
  ConState& st = con();
  if (st.tty < 0) st.tty = ::isatty(STDOUT_FILENO) ? 1 : 0;
  return st.tty == 1;
}

void con_clear() {
  ConState& st = con();
  st.row = 0;
  if (con_is_terminal()) {
    std::fputs("\x1b[H\x1b[2J", stdout);
  } else if (!st.at_line_start) {
    std::fputc('\n', stdout);
    st.at_line_start = true;
  }
}

// As plain text a cursor move cannot go back; a move to another row ends the
// line being written, so each screen row the program fills reads as one line.
void con_goto(int row, int col) {
  ConState& st = con();
  if (con_is_terminal()) {
    std::fprintf(stdout, "\x1b[%d;%dH", row + 1, col + 1);
  } else if (row != st.row && !st.at_line_start) {
    std::fputc('\n', stdout);
    st.at_line_start = true;
  }
  st.row = row;
}

void con_write(const std::string& s) {
  if (s.empty()) return;
  std::fwrite(s.data(), 1, s.size(), stdout);
  ConState& st = con();
  st.at_line_start = s.back() == '\n';
}

void con_flush() { std::fflush(stdout); }

}  // namespace plat
