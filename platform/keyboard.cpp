// The keyboard buffer, the key-waiting test and the unechoed read over the
// screen backend's input.
#include "platform/keyboard.h"

#include <deque>

#include "platform/input_internal.h"
#include "platform/screen_backend.h"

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

bool kb_hit() {
  KeyState& k = ks();
  if (k.scan_next >= 0 || !k.buffer.empty()) return true;
  ScreenBackend& b = screen_backend();
  b.pump(0);
  if (k.buffer.empty()) {
    b.pump(kIdleWaitMs);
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
  if (key.ch != 0) return key.ch;
  k.scan_next = key.scan;
  return 0;
}

}  // namespace plat
