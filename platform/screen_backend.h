// The seam between the PC stand-in and what presents it: a backend shows the
// displayed page and feeds keys and mouse events. The terminal backend, the pipe
// backend (no terminal) and the tests' headless backend implement it.
#pragma once
#include <cstdint>

namespace plat {

class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  // Shows the displayed page of video memory (only what changed since last time).
  virtual void present() = 0;
  // Takes input that has arrived into the keyboard buffer and the mouse queue.
  // wait_ms > 0: the program is idle; the backend may wait up to that long for input
  // (and presents the screen first); kWaitForInput: it sleeps until input comes,
  // unless some is already waiting to be taken. wait_ms == 0: take only what is there.
  virtual void pump(int wait_ms) = 0;
  // The program ends: present the last frame and give the terminal back.
  virtual void shutdown() = 0;
  // A child program is about to run on the same screen: give the terminal back as it
  // was (line mode, no mouse reports) with the last frame shown. resume() takes it
  // again and draws the whole page anew, since the child may have written anything.
  virtual void suspend() {}
  virtual void resume() {}
  // The program is at work and does not wait for input (a search, an output): called
  // as it accesses video memory (at one access in a few) and from long loops that
  // draw nothing. A backend shows a changed screen once kBusyPresentMs have passed
  // since it last presented, so that what the program draws meanwhile is seen within
  // twice that time, and may take input that has arrived (without acting on it) to
  // note when it came. It must cost no more than a clock reading when nothing is due.
  virtual void keep_current() {}
};

// A present is due while the program works once this many milliseconds have passed
// since the last one.
constexpr int kBusyPresentMs = 50;

// When the last present was, and whether the next is due at `now_ms`.
class PresentPacer {
 public:
  bool due(int64_t now_ms) const { return now_ms - last_ >= kBusyPresentMs; }
  void presented(int64_t now_ms) { last_ = now_ms; }

 private:
  int64_t last_ = INT64_MIN / 2;
};

// The backend in use. The first call starts the default one: the terminal backend
// when standard input and output are terminals, else the pipe backend.
ScreenBackend& screen_backend();
// Installs a backend (tests); nullptr goes back to the default choice on next use.
// The caller keeps ownership.
void set_screen_backend(ScreenBackend* backend);

// The waits of a program that finds no input (the key-waiting test, a loop on the
// mouse driver). A program that waits on nothing but input sleeps until it comes
// (kWaitForInput); one that may be waiting on a timer as well (a button is held,
// so a list repeats its action; the clock was read since its last wait) gets the
// brief wait of kIdleWaitMs milliseconds, after which it looks at its timer again.
constexpr int kIdleWaitMs = 10;
constexpr int kWaitForInput = 0x7FFFFFFF;

}  // namespace plat
