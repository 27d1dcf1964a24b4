// The headless backend for tests: a script of keys, terminal byte strings, mouse
// events and clock steps replayed against the real video memory, keyboard buffer
// and mouse driver, with a virtual clock and readers of the screen cells.
#pragma once
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/input_decode.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen_backend.h"
#include "platform/sound.h"

namespace plat {

// Thrown when the program waits for input after the script has run out, so that a
// test fails instead of hanging.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("headless: the program waits for input but the script has run out") {}
};

// One Headless object at a time. Its constructor installs it as the screen
// backend and its virtual clock as the SoundClock, sets mode 3 (all pages blank in
// 07h, page 0 shown), empties the keyboard buffer and resets the mouse model
// (present unless set otherwise); its destructor puts the default ones back.
//
// Replay: whenever the program waits (a key-waiting test or key read that finds no
// key, or a mouse driver poll loop that sees nothing new for a few calls) the next
// script step is taken: a key goes to the keyboard buffer, a mouse event to the
// driver's queue (applied one per driver call), a wait advances the clock. Waits of
// the program itself (SoundClock::wait_ms) advance the clock too, and nothing ever
// sleeps. Once the script is empty, a program that keeps waiting gets ScriptExhausted.
class Headless : public ScreenBackend {
 public:
  explicit Headless(bool mouse = true);
  ~Headless() override;
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  // ---- Script (appended in order) ----
  Headless& key(int ch);                     // an ordinary key, 1-255
  Headless& ext(int scan);                   // an extended key: 0 then the scan code
  Headless& keys(const std::string& text);   // each byte an ordinary key
  Headless& bytes(const std::string& raw);   // terminal input, through decode_input
  Headless& press(int button, int row, int col);    // button 0 left, 1 right
  Headless& release(int button, int row, int col);
  Headless& click(int button, int row, int col);    // press then release on one cell
  Headless& move(int row, int col);
  Headless& wait(unsigned ms);               // the clock advances when the step is reached
  size_t steps_left() const { return script_.size(); }

  // ---- Clock ----
  int64_t now_ms() const { return clock_.now; }
  void advance_ms(unsigned ms) { clock_.now += ms; }
  int bells() const { return clock_.bells; }
  struct Tone { unsigned freq_hz, ms; };
  const std::vector<Tone>& tones() const { return clock_.tones; }

  // ---- Screen readers (any page, not only the displayed one) ----
  static uint8_t ch(int page, int row, int col);
  static uint8_t attr(int page, int row, int col);
  static std::string text(int page, int row, int col, int n);   // raw code-page-437 bytes
  static std::string row_text(int page, int row);               // the 80 raw bytes of a row
  static std::string utf8(int page, int row, int col, int n);   // the same as UTF-8
  static std::string screen_utf8(int page);                     // 25 rows, '\n' after each
  static std::string attrs(int page, int row, int col, int n);  // the attribute bytes
  static int shown_page();
  static void cursor(int page, int& row, int& col);
  static bool cursor_hidden();
  int presents() const { return presents_; }
  // The program's waits for input: those that sleep until input comes, and the timed
  // (brief) ones of a program that may be waiting on a timer too.
  int input_waits() const { return input_waits_; }
  int timed_waits() const { return timed_waits_; }

  // ScreenBackend
  // A present is counted; while the program works one is due on the virtual clock
  // as on the real one (kBusyPresentMs after the last), so runs repeat exactly.
  void present() override {
    ++presents_;
    pacer_.presented(clock_.now);
  }
  void keep_current() override {
    if (pacer_.due(clock_.now)) present();
  }
  void pump(int wait_ms) override;
  void shutdown() override {}
  void suspend() override { ++suspends_; }
  void resume() override { ++resumes_; }
  int suspends() const { return suspends_; }   // times a child program was given the screen
  int resumes() const { return resumes_; }

 private:
  struct Step {
    enum Kind : uint8_t { Key, Mouse, Wait } kind;
    DosKey key;
    MouseEvent mouse;
    unsigned ms;
  };
  struct VirtualClock : SoundClock {
    int64_t now = 757382400000;   // 1 January 1994, a fixed start so runs repeat
    int bells = 0;
    std::vector<Tone> tones;
    void bell() override { ++bells; }
    void tone(unsigned freq_hz, unsigned ms) override { tones.push_back({freq_hz, ms}); now += ms; }
    void wait_ms(unsigned ms) override { now += ms; }
    int64_t now_ms() override { return now; }
  };
  std::deque<Step> script_;
  VirtualClock clock_;
  int presents_ = 0;
  PresentPacer pacer_;
  int suspends_ = 0, resumes_ = 0;
  int idle_polls_ = 0;
  int input_waits_ = 0, timed_waits_ = 0;
};

}  // namespace plat
