// The terminal input decoder: every byte string a terminal could send, taken event
// by event as the backends take it (more may follow, then the Esc timeout passes).
#include <cstddef>
#include <cstdint>

#include "platform/input_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (at < size) {
    plat::InputEvent ev;
    size_t used = plat::decode_input(data + at, size - at, false, ev);
    if (used == 0) used = plat::decode_input(data + at, size - at, true, ev);
    if (used == 0 || used > size - at) __builtin_trap();   // the decoder must always make progress
    at += used;
  }
  return 0;
}
