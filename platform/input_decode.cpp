// Terminal bytes to DOS keys and mouse events. The key sequences of xterm, VT220,
// rxvt and the Linux console are looked up in tables; modifiers pick the DOS scan
// code of the Shift, Ctrl or Alt variant as the PC keyboard BIOS gives it.
#include "platform/input_decode.h"

#include <cstring>

#include "platform/cp437.h"

namespace plat {
namespace {

// Keys that come as escape sequences, with their DOS scan codes by modifier. On the
// PC, Shift with a cursor key gives the plain code; Alt wins over Ctrl over Shift.
enum Base : uint8_t {
  kNone, kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kShiftTab, kBaseCount
};

struct Scans {
  uint8_t plain, shift, ctrl, alt;
};
constexpr Scans kScans[kBaseCount] = {
    {0, 0, 0, 0},          // kNone
    {72, 72, 141, 152},    // Up
    {80, 80, 145, 160},    // Down
    {77, 77, 116, 157},    // Right
    {75, 75, 115, 155},    // Left
    {71, 71, 119, 151},    // Home
    {79, 79, 117, 159},    // End
    {73, 73, 132, 153},    // PgUp
    {81, 81, 118, 161},    // PgDn
    {82, 82, 146, 162},    // Ins
    {83, 83, 147, 163},    // Del
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {15, 15, 15, 15},      // Shift-Tab
};

enum Mod : uint8_t { kShift = 1, kAlt = 2, kCtrl = 4 };

// CSI and SS3 sequences that end in a letter: ESC [ A, ESC O P, ESC [ 1;5A ...
struct LetterKey {
  char final;
  Base base;
  uint8_t mods;   // modifiers the sequence itself implies (rxvt's lower-case forms)
};
constexpr LetterKey kCsiLetters[] = {
    {'A', kUp, 0},   {'B', kDown, 0}, {'C', kRight, 0}, {'D', kLeft, 0},
    {'H', kHome, 0}, {'F', kEnd, 0},  {'P', kF1, 0},    {'Q', kF2, 0},
    {'R', kF3, 0},   {'S', kF4, 0},   {'Z', kShiftTab, 0},
    {'a', kUp, kShift}, {'b', kDown, kShift}, {'c', kRight, kShift}, {'d', kLeft, kShift},  // rxvt
};
constexpr LetterKey kSs3Letters[] = {
    {'A', kUp, 0},   {'B', kDown, 0}, {'C', kRight, 0}, {'D', kLeft, 0},
    {'H', kHome, 0}, {'F', kEnd, 0},  {'P', kF1, 0},    {'Q', kF2, 0},
    {'R', kF3, 0},   {'S', kF4, 0},
    {'a', kUp, kCtrl}, {'b', kDown, kCtrl}, {'c', kRight, kCtrl}, {'d', kLeft, kCtrl},     // rxvt
};

// VT220-style ESC [ n ~ (and rxvt's ESC [ n ^, $, @ with Ctrl, Shift, Ctrl-Shift).
// 23 and 24 are what rxvt and the Linux console send for Shift-F1 and Shift-F2, and
// xterm for F11 and F12; they read as Shift-F1 and Shift-F2, keys the programs use,
// where F11 and F12 have no use on a keyboard of the programs' day.
struct TildeKey {
  uint8_t number;
  Base base;
  uint8_t mods;
};
constexpr TildeKey kTildeKeys[] = {
    {1, kHome, 0},  {2, kIns, 0},   {3, kDel, 0},   {4, kEnd, 0},   {5, kPgUp, 0},
    {6, kPgDn, 0},  {7, kHome, 0},  {8, kEnd, 0},   {11, kF1, 0},   {12, kF2, 0},
    {13, kF3, 0},   {14, kF4, 0},   {15, kF5, 0},   {17, kF6, 0},   {18, kF7, 0},
    {19, kF8, 0},   {20, kF9, 0},   {21, kF10, 0},  {23, kF1, kShift}, {24, kF2, kShift},
    {25, kF3, kShift}, {26, kF4, kShift}, {28, kF5, kShift}, {29, kF6, kShift},
    {31, kF7, kShift}, {32, kF8, kShift}, {33, kF9, kShift}, {34, kF10, kShift},
};

struct FinalMods {
  char final;
  uint8_t mods;
};
constexpr FinalMods kTildeFinals[] = {{'~', 0}, {'^', kCtrl}, {'$', kShift}, {'@', kCtrl | kShift}};

// Linux console: ESC [ [ A to E are F1 to F5.
constexpr Base kLinuxF[5] = {kF1, kF2, kF3, kF4, kF5};

// Alt with an ordinary key, as ESC followed by the key: the PC's Alt scan codes.
struct AltKey {
  char ch;
  uint8_t scan;
};
constexpr AltKey kAltKeys[] = {
    {'q', 16}, {'w', 17}, {'e', 18}, {'r', 19}, {'t', 20}, {'y', 21}, {'u', 22}, {'i', 23},
    {'o', 24}, {'p', 25}, {'[', 26}, {']', 27}, {'\r', 28}, {'a', 30}, {'s', 31}, {'d', 32},
    {'f', 33}, {'g', 34}, {'h', 35}, {'j', 36}, {'k', 37}, {'l', 38}, {';', 39}, {'\'', 40},
    {'`', 41}, {'\\', 43}, {'z', 44}, {'x', 45}, {'c', 46}, {'v', 47}, {'b', 48}, {'n', 49},
    {'m', 50}, {',', 51}, {'.', 52}, {'/', 53}, {'1', 120}, {'2', 121}, {'3', 122},
    {'4', 123}, {'5', 124}, {'6', 125}, {'7', 126}, {'8', 127}, {'9', 128}, {'0', 129},
    {'-', 130}, {'=', 131}, {'\x7f', 14}, {'\b', 14}, {'\t', 165},
    // Alt-< and Alt-> are Alt with Shift on the comma and period keys; the BIOS gives
    // them the unshifted keys' codes, and the terminal sends the shifted character.
    {'<', 51}, {'>', 52},
};

// Plain bytes that a terminal sends for a key whose DOS code differs.
struct ByteKey {
  uint8_t byte;
  DosKey key;
};
constexpr ByteKey kByteKeys[] = {
    {0x7F, {8, 0}},    // the Backspace key sends DEL
    {0x00, {0, 3}},    // Ctrl-@ (Ctrl-Space) is the extended code 3 on the PC
};

constexpr uint8_t kEsc = 0x1B;

int scan_for(Base base, uint8_t mods) {
  const Scans& s = kScans[base];
  if (mods & kAlt) return s.alt;
  if (mods & kCtrl) return s.ctrl;
  if (mods & kShift) return s.shift;
  return s.plain;
}

// xterm's modifier parameter: 1 + (Shift 1 | Alt 2 | Ctrl 4 | Meta 8, taken as Alt).
uint8_t xterm_mods(int param) {
  if (param < 2) return 0;
  int m = param - 1;
  uint8_t mods = static_cast<uint8_t>(m & 7);
  if (m & 8) mods |= kAlt;
  return mods;
}

size_t deliver_key(InputEvent& ev, DosKey key, size_t n) {
  ev.kind = InputEvent::Key;
  ev.key = key;
  return n;
}

size_t deliver_base(InputEvent& ev, Base base, uint8_t mods, size_t n) {
  if (base == kNone) return n;
  return deliver_key(ev, ext_key(static_cast<uint8_t>(scan_for(base, mods))), n);
}

// Up to 4 numeric parameters separated by ';'. Returns the index of the final byte,
// or 0 when the sequence is not complete within len.
size_t read_params(const uint8_t* d, size_t len, size_t i, int* params, int& count) {
  count = 0;
  int cur = -1;
  for (; i < len; ++i) {
    uint8_t b = d[i];
    if (b >= '0' && b <= '9') {
      cur = (cur < 0 ? 0 : cur) * 10 + (b - '0');
      if (cur > 100000) cur = 100000;
    } else if (b == ';' || b == ':') {
      if (count < 4) params[count++] = cur;
      cur = -1;
    } else {
      if (cur >= 0 || count > 0)
        if (count < 4) params[count++] = cur;
      return i;
    }
  }
  return 0;
}

size_t decode_sgr_mouse(const uint8_t* d, size_t len, InputEvent& ev) {
  int p[4] = {0, 0, 0, 0};
  int count = 0;
  size_t fin = read_params(d, len, 3, p, count);
  if (fin == 0) return 0;
  size_t n = fin + 1;
  if ((d[fin] != 'M' && d[fin] != 'm') || count < 3 || p[1] < 1 || p[2] < 1) return n;
  int b = p[0];
  MouseEvent m;
  m.col = static_cast<int16_t>(p[1] - 1);
  m.row = static_cast<int16_t>(p[2] - 1);
  int button = b & 3;
  if ((b & 32) || (b & 64) || button == 1 || button == 3) {
    m.type = MouseEvent::Move;   // motion, wheel and the middle button only move the pointer
  } else {
    m.type = d[fin] == 'M' ? MouseEvent::Press : MouseEvent::Release;
    m.button = button == 0 ? 0 : 1;
  }
  ev.kind = InputEvent::Mouse;
  ev.mouse = m;
  return n;
}

// The old X10 form ESC [ M b x y (each byte + 32), for a terminal without SGR reports.
size_t decode_x10_mouse(const uint8_t* d, size_t len, InputEvent& ev) {
  if (len < 6) return 0;
  int b = d[3] - 32, x = d[4] - 33, y = d[5] - 33;
  MouseEvent m;
  m.col = static_cast<int16_t>(x);
  m.row = static_cast<int16_t>(y);
  int button = b & 3;
  if ((b & 32) || (b & 64) || button == 1) {
    m.type = MouseEvent::Move;
  } else if (button == 3) {
    m.type = MouseEvent::Release;   // X10 does not say which button: taken as the left one
  } else {
    m.type = MouseEvent::Press;
    m.button = button == 0 ? 0 : 1;
  }
  ev.kind = InputEvent::Mouse;
  ev.mouse = m;
  return 6;
}

size_t decode_csi(const uint8_t* d, size_t len, InputEvent& ev, uint8_t alt) {
  if (len < 3) return 0;
  if (d[2] == '<') return decode_sgr_mouse(d, len, ev);
  if (d[2] == 'M') return decode_x10_mouse(d, len, ev);
  if (d[2] == '[') {   // Linux console F1-F5
    if (len < 4) return 0;
    int k = d[3] - 'A';
    return deliver_base(ev, k >= 0 && k < 5 ? kLinuxF[k] : kNone, alt, 4);
  }
  int p[4] = {-1, -1, -1, -1};
  int count = 0;
  size_t fin = read_params(d, len, 2, p, count);
  if (fin == 0) return 0;
  size_t n = fin + 1;
  char f = static_cast<char>(d[fin]);
  for (const FinalMods& fm : kTildeFinals) {
    if (fm.final != f) continue;
    for (const TildeKey& t : kTildeKeys)
      if (count >= 1 && t.number == p[0])
        return deliver_base(ev, t.base, static_cast<uint8_t>(alt | t.mods | fm.mods | xterm_mods(p[1])), n);
    return n;
  }
  for (const LetterKey& l : kCsiLetters)
    if (l.final == f) return deliver_base(ev, l.base, static_cast<uint8_t>(alt | l.mods | xterm_mods(p[1])), n);
  return n;   // an unknown sequence (focus reports and the like) is dropped whole
}

size_t decode_ss3(const uint8_t* d, size_t len, InputEvent& ev, uint8_t alt) {
  int p[4] = {-1, -1, -1, -1};
  int count = 0;
  size_t fin = read_params(d, len, 2, p, count);
  if (fin == 0) return 0;
  size_t n = fin + 1;
  char f = static_cast<char>(d[fin]);
  if (f == 'M') return deliver_key(ev, char_key(13), n);   // keypad Enter
  // Some terminals put the modifier straight after O: ESC O 5 P.
  uint8_t mods = static_cast<uint8_t>(alt | xterm_mods(count >= 2 ? p[1] : p[0]));
  for (const LetterKey& l : kSs3Letters)
    if (l.final == f) return deliver_base(ev, l.base, static_cast<uint8_t>(l.mods | mods), n);
  return n;
}

// One UTF-8 character to code page 437; an unknown one is dropped.
size_t decode_utf8(const uint8_t* d, size_t len, bool final, InputEvent& ev) {
  uint8_t b = d[0];
  size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (need == 1) return 1;   // a stray continuation byte
  char32_t cp = b & (0x3F >> (need - 1));
  for (size_t i = 1; i < need; ++i) {
    if (i >= len) return final ? i : 0;
    if ((d[i] & 0xC0) != 0x80) return i;   // broken: drop what was read
    cp = (cp << 6) | (d[i] & 0x3F);
  }
  uint8_t byte;
  if (unicode_to_cp437(cp, byte)) return deliver_key(ev, char_key(byte), need);
  return need;
}

}  // namespace

size_t decode_input(const uint8_t* d, size_t len, bool final, InputEvent& ev) {
  ev = InputEvent{};
  if (len == 0) return 0;
  uint8_t b = d[0];
  if (b == kEsc) {
    if (len == 1) return final ? deliver_key(ev, char_key(27), 1) : 0;
    uint8_t c = d[1];
    size_t n = 0;
    if (c == '[') n = decode_csi(d, len, ev, 0);
    else if (c == 'O') n = decode_ss3(d, len, ev, 0);
    else if (c == kEsc && len == 2 && !final) return 0;   // perhaps ESC before a sequence
    else if (c == kEsc && len >= 3 && (d[2] == '[' || d[2] == 'O')) {
      // rxvt sends Alt with a cursor or function key as ESC before the key's own
      // sequence: ESC ESC [ 11 ~ is Alt-F1.
      n = d[2] == '[' ? decode_csi(d + 1, len - 1, ev, kAlt) : decode_ss3(d + 1, len - 1, ev, kAlt);
      if (n > 0) return n + 1;
      if (final) return deliver_key(ev, char_key(27), 1);
      return 0;
    } else {
      char lc = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      for (const AltKey& a : kAltKeys)
        if (a.ch == lc) return deliver_key(ev, ext_key(a.scan), 2);
      return deliver_key(ev, char_key(27), 1);   // Esc, then the next byte as typed
    }
    if (n == 0 && final) {
      // Nothing more came: ESC [ and ESC O alone are Alt-[ and Alt-O; a longer
      // unfinished sequence is an Esc and the rest is taken as typed.
      if (len == 2) return deliver_key(ev, ext_key(c == '[' ? 26 : 24), 2);
      return deliver_key(ev, char_key(27), 1);
    }
    return n;
  }
  for (const ByteKey& k : kByteKeys)
    if (k.byte == b) return deliver_key(ev, k.key, 1);
  if (b >= 0x80) return decode_utf8(d, len, final, ev);
  return deliver_key(ev, char_key(b), 1);
}

}  // namespace plat
