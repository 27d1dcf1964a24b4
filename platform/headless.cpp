// The headless backend: replays a test's script into the keyboard buffer and the
// mouse driver, runs the virtual clock and reads screen cells back.
#include "platform/headless.h"

#include "platform/cp437.h"
#include "platform/video.h"

namespace plat {
namespace {

// Waits with nothing left to replay before the run is declared stuck (each also
// moves the clock on by the idle wait, so time-limited loops still end).
constexpr int kIdleLimit = 1000;

// A position outside video memory yields a static blank cell, so callers can read both bytes,
// character then attribute, without a check of their own.
const uint8_t* cell(int page, int row, int col) {
  static const uint8_t blank[2] = {' ', kBlankAttr};
  long off = cell_offset(page, row, col);
  return cell_in_video(off) ? video_memory() + off : blank;
}

}  // namespace

// The globals set here point at this object and its clock_ member, so the object must stay at one
// address while installed.
Headless::Headless(bool mouse) {
  set_screen_backend(this);
  set_sound_clock(&clock_);
  bios_set_mode(3);
  kb_clear();
  mouse_reset_model();
  mouse_set_present(mouse);
}

// The global pointers are cleared while clock_ still exists, and unread keys are dropped so they
// cannot reach the next test.
Headless::~Headless() {
  set_screen_backend(nullptr);
  set_sound_clock(nullptr);
  kb_clear();
  mouse_reset_model();
  set_mouse_driver(nullptr);
}

Headless& Headless::key(int ch) {
  script_.push_back(Step{Step::Key, char_key(static_cast<uint8_t>(ch)), {}, 0});
  return *this;
}

Headless& Headless::ext(int scan) {
  script_.push_back(Step{Step::Key, ext_key(static_cast<uint8_t>(scan)), {}, 0});
  return *this;
}

Headless& Headless::keys(const std::string& text) {
  for (unsigned char c : text) key(c);
  return *this;
}

// Decodes the string into steps at once, before any replay. If the first call consumes nothing,
// the second repeats it with the flag set; if that consumes nothing either, the rest is dropped,
// which keeps the loop from running forever. Events other than keys and mouse are skipped but
// their bytes are consumed.
Headless& Headless::bytes(const std::string& raw) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(raw.data());
  size_t left = raw.size();
  while (left > 0) {
    InputEvent ev;
    size_t n = decode_input(p, left, false, ev);
    if (n == 0) n = decode_input(p, left, true, ev);
    if (n == 0) break;
    if (ev.kind == InputEvent::Key) script_.push_back(Step{Step::Key, ev.key, {}, 0});
    if (ev.kind == InputEvent::Mouse) script_.push_back(Step{Step::Mouse, {}, ev.mouse, 0});
    p += n;
    left -= n;
  }
  return *this;
}

Headless& Headless::press(int button, int row, int col) {
  MouseEvent ev{MouseEvent::Press, static_cast<uint8_t>(button), static_cast<int16_t>(row),
                static_cast<int16_t>(col)};
  script_.push_back(Step{Step::Mouse, {}, ev, 0});
  return *this;
}

Headless& Headless::release(int button, int row, int col) {
  MouseEvent ev{MouseEvent::Release, static_cast<uint8_t>(button), static_cast<int16_t>(row),
                static_cast<int16_t>(col)};
  script_.push_back(Step{Step::Mouse, {}, ev, 0});
  return *this;
}

// Queues two steps, so the program has to wait twice before it has been given both press and
// release.
Headless& Headless::click(int button, int row, int col) {
  return press(button, row, col).release(button, row, col);
}

Headless& Headless::move(int row, int col) {
  MouseEvent ev{MouseEvent::Move, 0, static_cast<int16_t>(row), static_cast<int16_t>(col)};
  script_.push_back(Step{Step::Mouse, {}, ev, 0});
  return *this;
}

Headless& Headless::wait(unsigned ms) {
  script_.push_back(Step{Step::Wait, {}, {}, ms});
  return *this;
}

void Headless::pump(int wait_ms) {
  if (wait_ms <= 0) return;
  ++(wait_ms == kWaitForInput ? input_waits_ : timed_waits_);
  present();
  if (script_.empty()) {
    // Nothing will come: a wait for input only, like a timed one, moves the clock on
    // by the brief wait, so that a test whose script ran out still ends.
    clock_.now += wait_ms == kWaitForInput ? kIdleWaitMs : wait_ms;
    if (++idle_polls_ > kIdleLimit) throw ScriptExhausted();
    return;
  }
  idle_polls_ = 0;
  Step s = script_.front();
  script_.pop_front();
  switch (s.kind) {
    case Step::Key:
      kb_push(s.key);
      break;
    case Step::Mouse:
      mouse_feed(s.mouse);
      break;
    case Step::Wait:
      clock_.now += s.ms;
      break;
  }
}

uint8_t Headless::ch(int page, int row, int col) { return cell(page, row, col)[0]; }
uint8_t Headless::attr(int page, int row, int col) { return cell(page, row, col)[1]; }

// Offsets run on from the first cell, two bytes per cell, with no check against the row's end.
// Each is tested separately, so cells beyond video memory read as blanks and the result has n
// bytes.
std::string Headless::text(int page, int row, int col, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    long off = cell_offset(page, row, col) + 2L * i;
    s += static_cast<char>(cell_in_video(off) ? video_memory()[off] : ' ');
  }
  return s;
}

std::string Headless::row_text(int page, int row) { return text(page, row, 0, kScreenCols); }

std::string Headless::utf8(int page, int row, int col, int n) {
  return cp437_string_to_utf8(text(page, row, col, n));
}

std::string Headless::screen_utf8(int page) {
  std::string s;
  // The line end is added after the conversion, so it is never taken for a screen character.
  for (int r = 0; r < kScreenRows; ++r) s += utf8(page, r, 0, kScreenCols) + "\n";
  return s;
}

std::string Headless::attrs(int page, int row, int col, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    long off = cell_offset(page, row, col) + 2L * i;
    // The attribute is the second byte of a cell, hence the + 1.
    s += static_cast<char>(cell_in_video(off) ? video_memory()[off + 1] : kBlankAttr);
  }
  return s;
}

int Headless::shown_page() { return bios_active_page(); }

void Headless::cursor(int page, int& row, int& col) { bios_get_cursor(page, row, col); }

bool Headless::cursor_hidden() {
  uint8_t start, end;
  bios_get_cursor_shape(start, end);
  // Bit 5 of the start line switches the cursor off: 0x20 is hidden, 0x06 is visible.
  return (start & 0x20) != 0;
}

}  // namespace plat
