// Line output of the kit programs on standard output: ANSI cursor control on a
// terminal, plain text when the output goes to a file or a pipe.
#include "platform/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "platform/video.h"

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

// Mended fault: a kit program that cleared its video screen wrote its lines past
// it to standard output, and the screen shown at its end (blank) covered them on a
// terminal: the results and errors of the tagged-text checker were lost from view.
bool through_screen() { return video_in_use(); }

void con_clear() {
  ConState& st = con();
  st.row = 0;
  if (through_screen()) {
    bios_scroll_up(0, kBlankAttr, 0, 0, kScreenRows - 1, kScreenCols - 1);
    bios_set_cursor(bios_active_page(), 0, 0);
  } else if (con_is_terminal()) {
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
  if (through_screen()) {
    bios_set_cursor(bios_active_page(), row, col);
  } else if (con_is_terminal()) {
    std::fprintf(stdout, "\x1b[%d;%dH", row + 1, col + 1);
  } else if (row != st.row && !st.at_line_start) {
    std::fputc('\n', stdout);
    st.at_line_start = true;
  }
  st.row = row;
}

namespace {

// The bytes DOS display output acts on rather than shows: bell, backspace, tab,
// line feed and carriage return.
bool is_display_control(unsigned char c) { return c == 7 || c == 8 || c == 9 || c == 10 || c == 13; }

std::function<void(const std::string&)>& con_hook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

}  // namespace

void set_con_hook(std::function<void(const std::string&)> hook) { con_hook() = std::move(hook); }

// On a terminal every other byte is shown as its code page 437 glyph, as the PC
// screen shows it, so that a high byte or an ESC in a file name neither garbles
// the terminal nor reaches it as a control sequence. Plain text keeps the bytes.
void con_write(const std::string& s) {
  if (s.empty()) return;
  if (con_hook()) con_hook()(s);
  if (through_screen()) {
    // As DOS display output: a line end is CR LF, a tab runs to the next multiple
    // of 8 columns, the bell rings; the teletype shows every other byte.
    for (unsigned char c : s) {
      if (c == '\n') {
        bios_teletype('\r');
        bios_teletype('\n');
      } else if (c == '\t') {
        int row = 0, col = 0;
        do {
          bios_teletype(' ');
          bios_get_cursor(bios_active_page(), row, col);
        } while (col % 8 != 0);
      } else {
        bios_teletype(c);
      }
    }
  } else if (con_is_terminal()) {
    std::string out;
    for (unsigned char c : s) {
      if ((c >= 0x20 && c < 0x7F) || is_display_control(c)) out += static_cast<char>(c);
      else out += cp437_utf8(c);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  } else {
    std::fwrite(s.data(), 1, s.size(), stdout);
  }
  ConState& st = con();
  st.at_line_start = s.back() == '\n';
}

void con_wait_key() {
  con_flush();
  unsigned char c;
  struct termios saved;
  if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &saved) != 0) {
    while (::read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
    }
    return;
  }
  struct termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  while (::read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
  }
  // The rest of a key that sends several bytes (an arrow, a function key) goes
  // with it rather than to the program that reads next.
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  while (::poll(&p, 1, 20) > 0 && ::read(STDIN_FILENO, &c, 1) > 0) {
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void con_flush() {
  std::fflush(stdout);
  if (through_screen()) video_present();
}

}  // namespace plat
