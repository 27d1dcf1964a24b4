// The terminal input decoder: tables of byte strings from xterm, VT220, rxvt and
// the Linux console to DOS key codes and mouse events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input_decode.h"

namespace {

using plat::DosKey;
using plat::InputEvent;
using plat::MouseEvent;

// Decodes a whole byte string as the terminal backend does once input has gone quiet.
std::vector<InputEvent> DecodeAll(const std::string& s) {
  std::vector<InputEvent> out;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
  size_t left = s.size();
  while (left > 0) {
    InputEvent ev;
    // The first call says that more bytes may follow. A result of 0 means the bytes could still
    // grow into a longer sequence; as nothing more will come here, the second call sets final and
    // forces a decision. For ESC [ 1 ; 5 that yields Esc alone, and the next rounds read the other
    // four bytes as typed keys.
    size_t n = plat::decode_input(p, left, false, ev);
    if (n == 0) n = plat::decode_input(p, left, true, ev);
    // Without this exit a decoder that takes no bytes even with final set would keep the loop
    // running forever.
    if (n == 0) break;
    // Bytes may be used up without giving an event, as with an unknown sequence or a character
    // that has no glyph. They are skipped by n below but leave no trace in the result.
    if (ev.kind != InputEvent::None) out.push_back(ev);
    p += n;
    left -= n;
  }
  return out;
}

// Turns events into one line of text with blanks between, so that a table row can state its whole
// result as a string, such as c27 x31 or press0@0,0 c113.
std::string Describe(const std::vector<InputEvent>& evs) {
  std::string s;
  for (const auto& e : evs) {
    if (!s.empty()) s += " ";
    if (e.kind == InputEvent::Key) {
      // A DOS key with character code 0 is an extended key and is known by its scan code.
      // Ctrl-Space is such a key and prints as x3, not c0.
      s += e.key.ch ? "c" + std::to_string(e.key.ch) : "x" + std::to_string(e.key.scan);
    } else {
      // The event type is used as an index, so these words must stay in the order of the type's
      // values: 0 move, 1 press, 2 release.
      static const char* kType[] = {"move", "press", "release"};
      s += std::string(kType[e.mouse.type]) + std::to_string(e.mouse.button) + "@" +
           std::to_string(e.mouse.row) + "," + std::to_string(e.mouse.col);
    }
  }
  return s;
}

struct Case {
  const char* name;
  // A std::string rather than a char pointer, because input may contain a zero byte. The
  // Ctrl-Space row gives the length 1 explicitly, since a plain literal would end at that byte and
  // be empty.
  std::string bytes;
  const char* expect;   // c<code> ordinary key, x<scan> extended key
};

// Function keys run in blocks of ten scan codes: plain F1 to F10 from 59, Shift from 84, Ctrl from
// 94 and Alt from 104, so Ctrl-F8 is 94 + 7 = 101. The modifier number in xterm's sequences is 1
// plus a sum of Shift 1, Alt 2, Ctrl 4 and Meta 8. Thus 5 is Ctrl, 9 is Meta, and 7 is Ctrl with
// Alt, where Alt wins.
TEST(InputDecode, KeySequencesToDosCodes) {
  // Some literals are split, as in "\x1b" "d", because a hex escape takes in every hex digit that
  // follows; written together, the d would become part of the number. This matters for the letters
  // a to f in either case and for digits.
  const std::vector<Case> cases = {
      // plain keys
      {"Enter", "\r", "c13"},
      {"Ctrl-Enter is LF", "\n", "c10"},
      {"Backspace sends DEL", "\x7f", "c8"},
      {"Ctrl-H", "\x08", "c8"},
      {"Tab", "\t", "c9"},
      {"letters", "aZ?", "c97 c90 c63"},
      {"Ctrl-Space", std::string("\0", 1), "x3"},
      // cursor keys: xterm normal and application mode, VT220, rxvt, Linux console
      {"Up xterm", "\x1b[A", "x72"},
      {"Down SS3", "\x1bOB", "x80"},
      {"Right", "\x1b[C", "x77"},
      {"Left SS3", "\x1bOD", "x75"},
      {"Home xterm", "\x1b[H", "x71"},
      {"End xterm", "\x1b[F", "x79"},
      {"Home SS3", "\x1bOH", "x71"},
      {"End SS3", "\x1bOF", "x79"},
      {"Home VT220", "\x1b[1~", "x71"},
      {"End VT220", "\x1b[4~", "x79"},
      {"Home rxvt", "\x1b[7~", "x71"},
      {"End rxvt", "\x1b[8~", "x79"},
      {"Ins", "\x1b[2~", "x82"},
      {"Del", "\x1b[3~", "x83"},
      {"PgUp", "\x1b[5~", "x73"},
      {"PgDn", "\x1b[6~", "x81"},
      // function keys
      {"F1 xterm", "\x1bOP", "x59"},
      {"F4 xterm", "\x1bOS", "x62"},
      {"F1 VT220", "\x1b[11~", "x59"},
      {"F1 Linux console", "\x1b[[A", "x59"},
      {"F5 Linux console", "\x1b[[E", "x63"},
      {"F5", "\x1b[15~", "x63"},
      {"F8", "\x1b[19~", "x66"},
      {"F10", "\x1b[21~", "x68"},
      {"Shift-F1 rxvt and Linux console (xterm's F11)", "\x1b[23~", "x84"},
      {"Shift-F2 rxvt and Linux console", "\x1b[24~", "x85"},
      {"Shift-F1 xterm", "\x1b[1;2P", "x84"},
      {"Ctrl-F1 xterm", "\x1b[1;5P", "x94"},
      {"Alt-F1 xterm", "\x1b[1;3P", "x104"},
      {"Meta-F1 counts as Alt", "\x1b[1;9P", "x104"},
      {"Ctrl-F1 SS3 form", "\x1bO5P", "x94"},
      {"Ctrl-F1 rxvt", "\x1b[11^", "x94"},
      {"Shift-F1 rxvt ends in $", "\x1b[11$", "x84"},
      {"Shift-F3 rxvt", "\x1b[25~", "x86"},
      {"Shift-F10 rxvt", "\x1b[34~", "x93"},
      {"Ctrl-F8 xterm", "\x1b[19;5~", "x101"},
      {"Alt-F10", "\x1b[21;3~", "x113"},
      // modified cursor keys
      {"Ctrl-Left", "\x1b[1;5D", "x115"},
      {"Ctrl-Right", "\x1b[1;5C", "x116"},
      {"Ctrl-Up", "\x1b[1;5A", "x141"},
      {"Ctrl-Down", "\x1b[1;5B", "x145"},
      {"Ctrl-Home", "\x1b[1;5H", "x119"},
      {"Ctrl-End", "\x1b[1;5F", "x117"},
      {"Ctrl-Ins", "\x1b[2;5~", "x146"},
      {"Ctrl-Del", "\x1b[3;5~", "x147"},
      {"Ctrl-PgUp", "\x1b[5;5~", "x132"},
      {"Ctrl-PgDn", "\x1b[6;5~", "x118"},
      {"Ctrl-Left rxvt", "\x1bOd", "x115"},
      {"Ctrl-Home rxvt", "\x1b[7^", "x119"},
      {"Ctrl-Del rxvt", "\x1b[3^", "x147"},
      {"Shift-Up is Up", "\x1b[1;2A", "x72"},
      {"Shift-Up rxvt is Up", "\x1b[a", "x72"},
      {"Alt-Up", "\x1b[1;3A", "x152"},
      {"Ctrl-Alt-Del takes Alt", "\x1b[3;7~", "x163"},
      {"Shift-Tab", "\x1b[Z", "x15"},
      {"Ctrl-Up rxvt", "\x1bOa", "x141"},
      {"Ctrl-Down rxvt", "\x1bOb", "x145"},
      {"Ctrl-Right rxvt", "\x1bOc", "x116"},
      {"Ctrl-End rxvt", "\x1b[8^", "x117"},
      {"Ctrl-Ins rxvt", "\x1b[2^", "x146"},
      {"Ctrl-Home SS3 form", "\x1bO5H", "x119"},
      {"Alt-F1 rxvt (ESC prefix)", "\x1b\x1b[11~", "x104"},
      {"Alt-F1 ESC before SS3", "\x1b\x1bOP", "x104"},
      {"Alt-Up rxvt (ESC prefix)", "\x1b\x1b[A", "x152"},
      {"Alt-Del rxvt (ESC prefix)", "\x1b\x1b[3~", "x163"},
      {"Esc before an Alt key", "\x1b\x1bs", "c27 x31"},
      {"F2 VT220", "\x1b[12~", "x60"},
      {"F4 VT220", "\x1b[14~", "x62"},
      {"F2 Linux console", "\x1b[[B", "x60"},
      // Alt with ordinary keys (ESC prefix)
      {"Alt-s", "\x1bs", "x31"},
      {"Alt-S upper case", "\x1bS", "x31"},
      {"Alt-d Alt-f Alt-b", "\x1b" "d\x1b" "f\x1b" "b", "x32 x33 x48"},
      {"Alt-Enter", "\x1b\r", "x28"},
      {"Alt-comma", "\x1b,", "x51"},
      {"Alt-period", "\x1b.", "x52"},
      {"Alt-< is Alt-comma", "\x1b<", "x51"},
      {"Alt-> is Alt-period", "\x1b>", "x52"},
      {"Alt-1 Alt-0", "\x1b" "1\x1b" "0", "x120 x129"},
      {"Alt-Backspace", "\x1b\x7f", "x14"},
      // Esc
      {"lone Esc", "\x1b", "c27"},
      {"Esc Esc", "\x1b\x1b", "c27 c27"},
      {"Esc before a byte with no Alt code", "\x1b!", "c27 c33"},
      {"ESC [ alone is Alt-[", "\x1b[", "x26"},
      {"ESC O alone is Alt-O", "\x1bO", "x24"},
      {"unknown sequence is dropped", "\x1b[99~x", "c120"},
      {"focus report is dropped", "\x1b[Iq", "c113"},
      // UTF-8 to code page 437
      {"e acute", "\xc3\xa9", "c130"},
      {"pound sign", "\xc2\xa3", "c156"},
      {"box corner", "\xe2\x94\x8c", "c218"},
      {"full block", "\xe2\x96\x88", "c219"},
      {"four-byte character dropped", "\xf0\x9f\x98\x80" "C", "c67"},
      {"no such glyph dropped", "\xe2\x82\xac" "A", "c65"},
      {"broken UTF-8 dropped", "\xc3" "A", "c65"},
      {"stray continuation dropped", "\x80" "B", "c66"},
  };
  // EXPECT_EQ lets the remaining rows run after a failure, and the row's name tells which one it
  // was. Rows that end in an ordinary letter after a dropped sequence also check that decoding
  // resumes at the right byte.
  for (const Case& c : cases) EXPECT_EQ(Describe(DecodeAll(c.bytes)), c.expect) << c.name;
}

// Reports give the column first and count from 1, while events give the row first and count from
// 0: 2;11;6 becomes press1@5,10. Button code 2 is the right button, which events number 1. Adding
// 16 marks Ctrl, 32 motion and 64 the wheel. In the X10 form each value is a byte offset by 32, so
// a blank is button 0 and ! is position 1; # is code 3, a release that does not name its button.
TEST(InputDecode, MouseReports) {
  const std::vector<Case> cases = {
      {"SGR left press", "\x1b[<0;1;1M", "press0@0,0"},
      {"SGR left release", "\x1b[<0;80;25m", "release0@24,79"},
      {"SGR right press", "\x1b[<2;11;6M", "press1@5,10"},
      {"SGR right release", "\x1b[<2;11;6m", "release1@5,10"},
      {"SGR motion, no button", "\x1b[<35;40;12M", "move0@11,39"},
      {"SGR drag with left held", "\x1b[<32;2;3M", "move0@2,1"},
      {"SGR wheel only moves", "\x1b[<64;5;5M", "move0@4,4"},
      {"SGR middle button only moves", "\x1b[<1;5;5M", "move0@4,4"},
      {"SGR with Ctrl held", "\x1b[<16;3;3M", "press0@2,2"},
      {"SGR beyond the 80 x 25 screen", "\x1b[<0;120;40M", "press0@39,119"},
      {"X10 press and release", "\x1b[M !!\x1b[M#!!", "press0@0,0 release0@0,0"},
      {"key after a report", "\x1b[<0;1;1Mq", "press0@0,0 c113"},
  };
  // A position outside 80 x 25 is passed on as it is, so code that uses these events cannot rely
  // on the decoder to limit rows and columns.
  for (const Case& c : cases) EXPECT_EQ(Describe(DecodeAll(c.bytes)), c.expect) << c.name;
}

// The decoder must not take a prefix of a longer sequence before the rest has had
// its chance to arrive; only `final` turns it into Esc.
TEST(InputDecode, UnfinishedSequencesWaitForMore) {
  // The prefixes cover each point at which a sequence can break off: after ESC, inside CSI, SS3,
  // SGR and X10 mouse reports, in the Linux console form, within a three-byte UTF-8 character, and
  // after a doubled ESC that may still become an Alt key.
  const std::vector<std::string> prefixes = {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[<0;10",
                                             "\x1b[M!", "\x1b[[", "\xe2\x94", "\x1b\x1b",
                                             "\x1b\x1b[1"};
  for (const std::string& p : prefixes) {
    InputEvent ev;
    // A result of 0 promises that no byte was taken, so the caller can keep the buffer and try
    // again with more input behind it.
    EXPECT_EQ(plat::decode_input(reinterpret_cast<const uint8_t*>(p.data()), p.size(), false, ev), 0u)
        << Describe({ev});
  }
  // Once the timeout has passed, an unfinished CSI is an Esc and the rest is typed.
  EXPECT_EQ(Describe(DecodeAll("\x1b[1;5")), "c27 c91 c49 c59 c53");
}

}  // namespace
