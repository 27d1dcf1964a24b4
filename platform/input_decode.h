// Terminal input to DOS keys and mouse events: a pure function over a byte buffer.
// xterm, VT220, rxvt and Linux-console key sequences (with Shift/Ctrl/Alt), xterm
// SGR mouse reports (1006), ESC-prefixed Alt keys, and UTF-8 text to code page 437.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace plat {

struct InputEvent {
  enum Kind : uint8_t { None, Key, Mouse } kind = None;  // None: bytes consumed, nothing to deliver
  DosKey key;
  MouseEvent mouse;
};

// Decodes the first event at the start of `data`. Returns the number of bytes it
// takes, or 0 when the bytes are the beginning of a longer sequence and more may
// follow. `final` says no more bytes came within the Esc timeout: a lone Esc (or an
// unfinished sequence) is then delivered as the key Esc and the rest taken as typed.
size_t decode_input(const uint8_t* data, size_t len, bool final, InputEvent& ev);

// How long a lone Esc waits for the rest of a sequence, in milliseconds.
constexpr int kEscTimeoutMs = 40;

}  // namespace plat
