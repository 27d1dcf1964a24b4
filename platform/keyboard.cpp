// The keyboard buffer, the key-waiting test and the unechoed read over the
// screen backend's input.
#include "platform/keyboard.h"

#include <deque>

#include "platform/input_internal.h"
#include "platform/screen_backend.h"
#include "platform/sound.h"

namespace plat {
namespace {

struct KeyState {
  std::deque<DosKey> buffer;
  int scan_next = -1;   // the scan code owed after an extended key's 0
};

KeyState& ks() {
  static KeyState state;
  return state;
}

}  // namespace

void kb_push(DosKey key) { ks().buffer.push_back(key); }

void kb_clear() {
  ks().buffer.clear();
  ks().scan_next = -1;
}

bool kb_buffered() { return ks().scan_next >= 0 || !ks().buffer.empty(); }

// Mended fault: the key-waiting test used to wait 10 ms at a time, so that an idle
// screen woke about a hundred times a second to poll the terminal and the driver.
// The brief wait stays where the program may be waiting on a time (a held button,
// a clock reading) or has not had a round to read what the last mouse event
// changed (a press and its release applied in one round leave a count unread).
int idle_wait_ms() {
  const bool applied = mouse_take_applied();
  const bool clock = take_clock_read();
  if (applied || clock || mouse_buttons_held()) return kIdleWaitMs;
  return kWaitForInput;
}

bool kb_hit() {
  KeyState& k = ks();
  if (k.scan_next >= 0 || !k.buffer.empty()) return true;
  ScreenBackend& b = screen_backend();
  b.pump(0);
  if (k.buffer.empty()) {
    b.pump(idle_wait_ms());
    mouse_note_wait();
  }
  return !k.buffer.empty();
}

int kb_read() {
  KeyState& k = ks();
  if (k.scan_next >= 0) {
    int scan = k.scan_next;
    k.scan_next = -1;
    return scan;
  }
  while (!kb_hit()) {
  }
  DosKey key = k.buffer.front();
  k.buffer.pop_front();
  // A key taken ends a run of idle polls: the mouse reads the program makes while it
  // acts on the key are not a polling loop to put to sleep.
  mouse_note_wait();
  if (key.ch != 0) return key.ch;
  k.scan_next = key.scan;
  return 0;
}

}  // namespace plat
