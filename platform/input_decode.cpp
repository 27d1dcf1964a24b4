// Terminal bytes to DOS keys and mouse events (tables follow).
#include "platform/input_decode.h"

namespace plat {

size_t decode_input(const uint8_t* data, size_t len, bool, InputEvent& ev) {
  ev = InputEvent{};
  if (len == 0) return 0;
  ev.kind = InputEvent::Key;
  ev.key = char_key(data[0]);
  return 1;
}

}  // namespace plat
