// The terminal backends. The real terminal: raw mode given back on every exit
// path, the displayed page sent as lazy frame diffs in one write each, code page
// 437 through the UTF-8 table, SGR colours, cursor shape, the mouse pointer as an
// attribute overlay, xterm mouse reports and resizes. The pipe backend: no terminal.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/input_decode.h"
#include "platform/input_internal.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/process.h"
#include "platform/sound.h"
#include "platform/video.h"

namespace plat {
namespace {

// DOS colour numbers (black, blue, green, cyan, red, magenta, brown, white) to the
// ANSI colour numbers (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd pfd = {fd, POLLOUT, 0};
        ::poll(&pfd, 1, 100);
        continue;
      }
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void write_all(int fd, const std::string& s) { write_all(fd, s.data(), s.size()); }

// The monotonic clock in milliseconds: when input arrived, when the screen was shown.
int64_t mono_ms() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// While the program works, input that has arrived is taken this often (without acting
// on it), so that its arrival time is known to within this much: an Esc and a letter
// typed apart must stay two keys even when both are decoded after the work.
constexpr int kTakeEveryMs = 10;

uint8_t shown_attr(const Frame& f, int row, int col) {
  uint8_t a = f.cells[(row * kScreenCols + col) * 2 + 1];
  return (row == f.pointer_row && col == f.pointer_col) ? pointer_attr(a) : a;
}

// ---- The terminal backend ------------------------------------------------------

struct termios g_saved;
volatile sig_atomic_t g_raw = 0;           // the terminal is in raw mode
volatile sig_atomic_t g_resized = 0;
char g_restore_seq[128];                   // written by the signal handler, prepared beforehand
size_t g_restore_len = 0;
int g_wake[2] = {-1, -1};                  // a resize wakes a wait for input through this pipe

// Where a program ended by a signal leaves the terminal's cursor: at the start of a
// clean line below the 80 x 25 screen (or below the last row of a smaller
// terminal), so that the shell's prompt does not land inside the last screen.
constexpr char kBelowScreen[] = "\x1b[0m\x1b[25;1H\r\n\x1b[K";

// What gives the terminal back: attributes, mouse reports off, the cursor shown in
// its default shape, the saved line settings. Safe in a signal handler.
void restore_terminal_raw() {
  if (!g_raw) return;
  g_raw = 0;
  if (g_restore_len) write_all(STDOUT_FILENO, g_restore_seq, g_restore_len);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
}

void on_fatal_signal(int sig) {
  if (g_raw) write_all(STDOUT_FILENO, kBelowScreen, sizeof kBelowScreen - 1);
  restore_terminal_raw();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void on_winch(int) {
  g_resized = 1;
  if (g_wake[1] >= 0) {
    int saved = errno;
    ssize_t w = ::write(g_wake[1], "r", 1);   // a full pipe already holds a wake-up
    (void)w;
    errno = saved;
  }
}

void drain_wake_pipe() {
  char buf[64];
  while (g_wake[0] >= 0 && ::read(g_wake[0], buf, sizeof buf) > 0) {
  }
}

// While a child program has the terminal, Ctrl-C and Ctrl-\ are the child's: the
// launcher only notices them. A caught signal goes back to its default in the
// child, so the child still ends on them as it would alone.
void on_child_signal(int) {}

void set_handler(int sig, void (*fn)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  ::sigaction(sig, &sa, nullptr);
}

// Shows the screen before the program waits on the clock or rings the bell, so that
// what it drew is seen during the delay.
class PresentingClock : public SoundClock {
 public:
  explicit PresentingClock(SoundClock& inner) : inner_(inner) {}
  void bell() override {
    video_present();
    inner_.bell();
  }
  void tone(unsigned f, unsigned ms) override {
    video_present();
    inner_.tone(f, ms);
  }
  void wait_ms(unsigned ms) override {
    video_present();
    inner_.wait_ms(ms);
  }
  int64_t now_ms() override { return inner_.now_ms(); }

 private:
  SoundClock& inner_;
};

class TerminalBackend : public ScreenBackend {
 public:
  void present() override {
    start();
    if (!started_ || presenting_) return;
    presenting_ = true;
    pacer_.presented(mono_ms());
    present_now();
    presenting_ = false;
  }

  void keep_current() override {
    if (!started_ || done_ || suspended_ || presenting_) return;
    const int64_t now = mono_ms();
    if (now - last_take_ >= kTakeEveryMs) {
      last_take_ = now;
      take_arrived(now);
    }
    if (pacer_.due(now)) present();
  }

 private:
  void present_now() {
    if (g_resized) {
      g_resized = 0;
      read_size();
      encoder_.invalidate();
      small_shown_ = false;
    }
    std::string out;
    if (too_small()) {
      if (small_shown_) return;
      small_shown_ = true;
      char msg[160];
      std::snprintf(msg, sizeof msg,
                    "\x1b[0m\x1b[H\x1b[2J\x1b[?25lThis program needs a terminal of 80 x 25 characters;"
                    "\r\nthis one has %d x %d. Enlarge it to go on.",
                    cols_, rows_);
      out = msg;
      encoder_.invalidate();
    } else {
      Frame f;
      capture_frame(f);
      out = encoder_.encode(f);
    }
    if (out.empty()) return;
    std::fflush(stdout);
    write_all(STDOUT_FILENO, out);
  }

 public:
  void pump(int wait_ms) override {
    start();
    if (!started_) return;
    if (wait_ms > 0 || g_resized) present();
    if (wait_ms == kWaitForInput && (kb_buffered() || mouse_pending() > 0)) wait_ms = 0;
    read_input(wait_ms);
    if (g_resized) present();
    // Keys typed while the notice showed are taken once the screen is seen again.
    if (!too_small()) {
      for (const DosKey& k : held_keys_) kb_push(k);
      held_keys_.clear();
    }
  }

  void shutdown() override {
    if (!started_ || done_) return;
    present();
    done_ = true;
    // Leave the terminal's cursor on the line after the program's cursor, so that
    // what comes next starts below it and the last screen stays as it was.
    int row = 0, col = 0;
    bios_get_cursor(bios_active_page(), row, col);
    if (row < 0 || row >= kScreenRows) row = kScreenRows - 1;
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1b[%d;1H\r\n", row + 1);
    write_all(STDOUT_FILENO, buf);
    restore_terminal_raw();
    if (clock_installed_ && &sound_clock() == &clock_) set_sound_clock(nullptr);
  }

  // A child program runs on the terminal meanwhile: the last frame stays, the
  // terminal's cursor stands where the program's cursor is, and the line settings,
  // cursor and mouse reports are as before the program took the terminal.
  void suspend() override {
    if (!started_ || done_ || suspended_) return;
    present();
    int row = 0, col = 0;
    bios_get_cursor(bios_active_page(), row, col);
    if (row < 0 || row >= kScreenRows) row = kScreenRows - 1;
    if (col < 0 || col >= kScreenCols) col = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row + 1, col + 1);
    write_all(STDOUT_FILENO, buf);
    restore_terminal_raw();
    for (int sig : {SIGINT, SIGQUIT}) set_handler(sig, on_child_signal);
    suspended_ = true;
  }

  void resume() override {
    if (!suspended_) return;
    suspended_ = false;
    for (int sig : {SIGINT, SIGQUIT}) set_handler(sig, on_fatal_signal);
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw_) != 0) return;
    g_raw = 1;
    if (mouse_on_) write_all(STDOUT_FILENO, std::string("\x1b[?1003h\x1b[?1006h"));
    pending_.clear();
    arrived_.clear();
    drain_wake_pipe();
    read_size();
    encoder_.invalidate();
    small_shown_ = false;
    present();
  }

 private:
  void start() {
    if (tried_) return;
    tried_ = true;
    mouse_on_ = false;
    if (::tcgetattr(STDIN_FILENO, &g_saved) != 0) {
      mouse_set_present(false);   // no terminal to report the mouse
      return;
    }
    struct termios raw = g_saved;
    // Keys arrive byte by byte and unechoed; CR stays CR (Enter) and LF stays LF
    // (Ctrl-Enter). Ctrl-C still ends the program as Ctrl-Break does, with the
    // terminal given back; Ctrl-Z and Ctrl-S/Ctrl-Q are ordinary keys.
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK | BRKINT));
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
    raw.c_lflag |= ISIG;   // output processing stays on: a stray line end still starts its line
    raw.c_cflag |= CS8;
#ifdef VSUSP
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
#endif
#ifdef VDSUSP
    raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    mouse_on_ = mouse_present();
    std::string restore = "\x1b[0m\x1b[0 q\x1b[?25h";
    if (mouse_on_) restore += "\x1b[?1003l\x1b[?1006l";
    std::memcpy(g_restore_seq, restore.data(), restore.size());
    g_restore_len = restore.size();
    raw_ = raw;
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) {
      mouse_set_present(false);
      mouse_on_ = false;
      return;
    }
    g_raw = 1;
    started_ = true;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(sig, &sa, nullptr);
    if (g_wake[0] < 0 && ::pipe(g_wake) == 0) {
      for (int fd : g_wake) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
    }
    sa.sa_handler = on_winch;
    ::sigaction(SIGWINCH, &sa, nullptr);
    add_exit_cleanup([this] { shutdown(); });
    std::atexit([] { static_cast<TerminalBackend&>(terminal_backend()).shutdown(); });
    if (&sound_clock() == &real_sound_clock()) {
      set_sound_clock(&clock_);
      clock_installed_ = true;
    }
    read_size();
    if (mouse_on_) write_all(STDOUT_FILENO, std::string("\x1b[?1003h\x1b[?1006h"));
  }

  void read_size() {
    struct winsize ws;
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      rows_ = ws.ws_row;
      cols_ = ws.ws_col;
    } else {
      rows_ = kScreenRows;
      cols_ = kScreenCols;
    }
  }

  bool too_small() const { return rows_ < kScreenRows || cols_ < kScreenCols; }

  // Reads what has arrived, waiting up to wait_ms for the first byte (kWaitForInput:
  // until input comes or the terminal is resized), and decodes it. An unfinished
  // sequence waits for its rest until the Esc timeout has passed since its last byte
  // arrived, then counts as typed.
  void read_input(int wait_ms) {
    if (fill(wait_ms)) {
      while (fill(0)) {
      }
    }
    while (!pending_.empty()) {
      decode_some();
      if (pending_.empty()) break;
      // An unfinished sequence whose last byte came less than the timeout ago; past
      // the wait (or after a wake-up by a resize) the next round decides again.
      const int64_t left = arrived_.back() + kEscTimeoutMs - mono_ms();
      if (left > 0 && fill(static_cast<int>(left))) {
        while (fill(0)) {
        }
      }
    }
  }

  bool fill(int wait_ms) {
    struct pollfd pfd[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    if (wait_ms == kWaitForInput) {
      if (g_resized) return false;   // came before the wait: present it first
      wait_ms = -1;
    }
    int r = ::poll(pfd, g_wake[0] >= 0 ? 2 : 1, wait_ms);
    if (r > 0 && (pfd[1].revents & POLLIN)) drain_wake_pipe();
    if (r <= 0 || !(pfd[0].revents & (POLLIN | POLLHUP))) return false;
    return read_arrived(mono_ms());
  }

  // Input that has arrived while the program works, kept with its arrival time for
  // the next wait to decode.
  void take_arrived(int64_t now) {
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    while (::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) && read_arrived(now)) {
    }
  }

  bool read_arrived(int64_t now) {
    char buf[4096];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) return false;
    pending_.append(buf, static_cast<size_t>(n));
    arrived_.insert(arrived_.end(), static_cast<size_t>(n), now);
    return true;
  }

  // Decodes complete events from the front of the pending bytes. Mended fault: the
  // Esc timeout was counted from when the bytes were read, so an Esc and a letter
  // typed during a search, read together after it, came out as Alt and the letter.
  // Bytes that came more than the timeout after the byte before them start anew;
  // a sequence that waits for them is taken as typed, as is one whose last byte came
  // the timeout ago.
  void decode_some() {
    const int64_t now = mono_ms();
    size_t pos = 0, run_end = 0;
    while (pos < pending_.size()) {
      if (run_end <= pos) {
        run_end = pos + 1;
        while (run_end < pending_.size() && arrived_[run_end] - arrived_[run_end - 1] <= kEscTimeoutMs) ++run_end;
      }
      const bool final = run_end < pending_.size() || now - arrived_[run_end - 1] >= kEscTimeoutMs;
      InputEvent ev;
      size_t n = decode_input(reinterpret_cast<const uint8_t*>(pending_.data()) + pos, run_end - pos, final, ev);
      if (n == 0) break;
      // Mended fault: keys typed while the "too small" notice showed were acted on
      // unseen. They are held until the screen shows again; presses on the notice
      // are no presses on the hidden screen and are dropped with their releases.
      if (ev.kind == InputEvent::Key) {
        if (too_small()) held_keys_.push_back(ev.key);
        else kb_push(ev.key);
      } else if (ev.kind == InputEvent::Mouse && mouse_on_) {
        mouse_feed(ev.mouse, !too_small());
      }
      pos += n;
    }
    pending_.erase(0, pos);
    arrived_.erase(arrived_.begin(), arrived_.begin() + static_cast<std::ptrdiff_t>(pos));
  }

  bool tried_ = false, started_ = false, done_ = false, suspended_ = false;
  struct termios raw_{};
  bool mouse_on_ = false, small_shown_ = false, clock_installed_ = false, presenting_ = false;
  PresentPacer pacer_;
  int64_t last_take_ = 0;
  std::vector<int64_t> arrived_;   // when each pending byte arrived
  int rows_ = kScreenRows, cols_ = kScreenCols;
  FrameEncoder encoder_;
  std::string pending_;
  std::deque<DosKey> held_keys_;   // typed while the terminal was too small
  PresentingClock clock_{real_sound_clock()};
};

// ---- The pipe backend ----------------------------------------------------------

// Waits at the end of the input before the program is taken to wait for good.
constexpr int kEofWaitLimit = 1000;

class PipeBackend : public ScreenBackend {
 public:
  void present() override {}

  void pump(int wait_ms) override {
    start();
    // A program that waits for nothing but input sleeps until it comes; once the
    // input has ended it would sleep for good, so it is ended at once.
    const bool for_input = wait_ms == kWaitForInput;
    if (for_input && kb_buffered()) wait_ms = 0;
    if (eof_) {
      if (wait_ms > 0 && !for_input) ::poll(nullptr, 0, wait_ms);  // a timed wait still takes its time
    } else {
      struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
      if (::poll(&pfd, 1, for_input && wait_ms > 0 ? -1 : wait_ms) > 0) {
        char buf[4096];
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) pending_.append(buf, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) eof_ = true;
      }
    }
    bool delivered = false;
    size_t pos = 0;
    while (pos < pending_.size()) {
      InputEvent ev;
      size_t n = decode_input(reinterpret_cast<const uint8_t*>(pending_.data()) + pos,
                              pending_.size() - pos, eof_, ev);
      if (n == 0) break;
      if (ev.kind == InputEvent::Key) {
        kb_push(ev.key);
        delivered = true;
      }
      pos += n;
    }
    pending_.erase(0, pos);
    if (wait_ms > 0 && eof_ && pending_.empty() && !delivered &&
        (for_input || ++eof_waits_ > kEofWaitLimit)) {
      std::fputs("input ended while the program waits for a key\n", stderr);
      exit_process(3);
    }
  }

  // The displayed page as text, trailing blanks and blank rows cut.
  void shutdown() override {
    if (!started_ || done_) return;
    done_ = true;
    int page = bios_active_page();
    std::string rows[kScreenRows];
    int last = -1;
    for (int r = 0; r < kScreenRows; ++r) {
      std::string line;
      for (int c = 0; c < kScreenCols; ++c)
        line += cp437_utf8(video_memory()[cell_offset(page, r, c)]);
      size_t end = line.find_last_not_of(' ');
      rows[r] = end == std::string::npos ? "" : line.substr(0, end + 1);
      if (!rows[r].empty()) last = r;
    }
    std::string out;
    for (int r = 0; r <= last; ++r) out += rows[r] + "\n";
    std::fflush(stdout);
    write_all(STDOUT_FILENO, out);
  }

 private:
  void start() {
    if (started_) return;
    started_ = true;
    mouse_set_present(false);
    add_exit_cleanup([this] { shutdown(); });
    std::atexit([] { pipe_backend().shutdown(); });
  }
  bool started_ = false, done_ = false, eof_ = false;
  int eof_waits_ = 0;
  std::string pending_;
};

}  // namespace

void capture_frame(Frame& f) {
  int page = bios_active_page();
  std::memcpy(f.cells, video_memory() + static_cast<long>(page) * kPageBytes, sizeof f.cells);
  bios_get_cursor(page, f.cursor_row, f.cursor_col);
  uint8_t start, end;
  bios_get_cursor_shape(start, end);
  f.cursor_visible = (start & 0x20) == 0 && f.cursor_row >= 0 && f.cursor_row < kScreenRows &&
                     f.cursor_col >= 0 && f.cursor_col < kScreenCols;
  f.cursor_block = (end & 0x1F) >= (start & 0x1F) + 4;
  f.pointer_row = f.pointer_col = -1;
  if (mouse_pointer_visible()) {
    int r, c;
    mouse_pointer_cell(r, c);
    if (r >= 0 && r < kScreenRows && c >= 0 && c < kScreenCols) {
      f.pointer_row = r;
      f.pointer_col = c;
    }
  }
}

ScreenBackend& terminal_backend() {
  static TerminalBackend b;
  return b;
}

ScreenBackend& pipe_backend() {
  static PipeBackend b;
  return b;
}

std::string sgr_for_attr(uint8_t attr) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  std::string s = "0;";
  s += std::to_string(fg & 0x08 ? 90 + kAnsiColour[fg & 7] : 30 + kAnsiColour[fg & 7]);
  s += ";";
  s += std::to_string(40 + kAnsiColour[bg]);
  if (attr & 0x80) s += ";5";
  return s;
}

std::string FrameEncoder::encode(const Frame& f) {
  std::string out;
  bool full = !have_last_;
  if (full) out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
  int cur_attr = -1;        // the SGR in force (unknown after a full clear: reset sent)
  int at_row = -1, at_col = -1;
  bool wrote = false;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      int i = (r * kScreenCols + c) * 2;
      uint8_t ch = f.cells[i];
      uint8_t a = shown_attr(f, r, c);
      if (!full && ch == last_.cells[i] && a == shown_attr(last_, r, c)) continue;
      if (!wrote && !full) out += "\x1b[?25l";
      wrote = true;
      if (r != at_row || c != at_col) {
        out += "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H";
      }
      if (a != cur_attr) {
        out += "\x1b[" + sgr_for_attr(a) + "m";
        cur_attr = a;
      }
      out += cp437_utf8(ch);
      at_row = r;
      at_col = c + 1;
      if (at_col >= kScreenCols) at_row = at_col = -1;   // the terminal's pending wrap: move explicitly
    }
  }
  bool cursor_changed = full || f.cursor_visible != last_.cursor_visible ||
                        f.cursor_block != last_.cursor_block || f.cursor_row != last_.cursor_row ||
                        f.cursor_col != last_.cursor_col;
  if (wrote || full || cursor_changed) {
    if (wrote) out += "\x1b[0m";
    if (f.cursor_visible) {
      out += "\x1b[" + std::to_string(f.cursor_row + 1) + ";" + std::to_string(f.cursor_col + 1) + "H";
      out += f.cursor_block ? "\x1b[1 q" : "\x1b[3 q";
      out += "\x1b[?25h";
    } else {
      out += "\x1b[?25l";
    }
  }
  last_ = f;
  have_last_ = true;
  return out;
}

}  // namespace plat
