// What the terminal is sent: the code page 437 table, DOS attributes as SGR
// colours, and frame diffs (full first frame, then only changed cells, the
// cursor and the mouse pointer overlay).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/mouse.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace {

using plat::Frame;
using plat::FrameEncoder;

TEST(Cp437, EveryByteHasAGlyphAndNoneIsAControlCharacter) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t cp = plat::cp437_to_unicode(static_cast<uint8_t>(b));
    EXPECT_GE(cp, 0x20u) << b;
    EXPECT_FALSE(cp >= 0x7F && cp < 0xA0) << b;
    // Bytes 0 and 32 are both drawn as a space, so they stay out of the uniqueness check. For the
    // rest, one glyph per byte is what lets the reverse lookup give a single answer.
    if (b != 0 && b != 32) {
      EXPECT_TRUE(seen.insert(cp).second) << "glyph used twice: " << b;
    }
    std::string u = plat::cp437_utf8(static_cast<uint8_t>(b));
    EXPECT_GE(u.size(), 1u);
    // Code points from 0x80 up take at least two bytes in UTF-8, so a single byte here would mean
    // the table was bypassed.
    if (b >= 0x80) {
      EXPECT_GE(u.size(), 2u) << "a raw high byte would reach the terminal: " << b;
    }
  }
}

TEST(Cp437, GlyphsTheScreensUse) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  } cases[] = {
      {0xC4, "─"}, {0xCD, "═"}, {0xB3, "│"}, {0xBA, "║"}, {0xDA, "┌"}, {0xBF, "┐"},
      {0xC0, "└"}, {0xD9, "┘"}, {0xC9, "╔"}, {0xBB, "╗"}, {0xC8, "╚"}, {0xBC, "╝"},
      {0xD5, "╒"}, {0xB8, "╕"}, {0xD6, "╓"}, {0xB7, "╖"}, {0xC3, "├"}, {0xB4, "┤"},
      {0xC7, "╟"}, {0xB6, "╢"}, {0xCC, "╠"}, {0xB9, "╣"}, {0xD1, "╤"}, {0xCF, "╧"},
      {0xDB, "█"}, {0x18, "↑"}, {0x19, "↓"}, {0x1A, "→"}, {0x1B, "←"}, {0x10, "►"},
      {0x11, "◄"}, {0x1E, "▲"}, {0x1F, "▼"}, {0x01, "☺"}, {0x07, "•"}, {0x7F, "⌂"},
      {0x82, "é"}, {0xE1, "ß"}, {0x00, " "}, {'A', "A"},
  };
  for (const Case& c : cases) EXPECT_STREQ(plat::cp437_utf8(c.byte), c.utf8) << int(c.byte);
}

// A round trip for bytes 32 to 254: byte to glyph, then glyph back to the same byte. Byte 0x7F
// takes part too, because it has a glyph of its own (the house) and is not treated as a control
// code.
TEST(Cp437, ReverseLookup) {
  for (int b = 1; b < 255; ++b) {
    if (b < 32) continue;   // control glyphs are not typed as keys
    // Starts at 0, a value b never has in this loop, so a lookup that returned true without
    // storing a byte would be caught below.
    uint8_t back = 0;
    ASSERT_TRUE(plat::unicode_to_cp437(plat::cp437_to_unicode(static_cast<uint8_t>(b)), back)) << b;
    EXPECT_EQ(back, b);
  }
  uint8_t x;
  EXPECT_FALSE(plat::unicode_to_cp437(0x20AC, x));   // the euro sign is not in the code page
  // The search goes by glyph, not by byte value: byte 9 has a glyph, but the tab character itself
  // is not found.
  EXPECT_FALSE(plat::unicode_to_cp437(0x09, x));
}

// The low four bits are the foreground, bits 4 to 6 the background and bit 7 blinking. DOS counts
// blue as 1 and red as 4 while SGR has them the other way round, so 0x1F (white on blue) becomes
// 97 and 44, and 0x4F becomes 97 and 41. Bright foregrounds use the 90s. The leading 0 clears what
// the previous cell set, so blinking does not run on into the next one.
TEST(Terminal, AttributesAsSgr) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x07, "0;37;40"},   {0x0F, "0;97;40"},   {0x1F, "0;97;44"},   {0x4F, "0;97;41"},
      {0x70, "0;30;47"},   {0x17, "0;37;44"},   {0x06, "0;33;40"},   {0x0E, "0;93;40"},
      {0x03, "0;36;40"},   {0x0C, "0;91;40"},   {0x25, "0;35;42"},   {0xCF, "0;97;41;5"},
      {0xF0, "0;30;47;5"}, {0x08, "0;90;40"},   {0x61, "0;34;43"},   {0x52, "0;32;45"},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::sgr_for_attr(c.attr), c.sgr) << int(c.attr);
}

// 4000 bytes are 80 x 25 cells of two bytes, character first and attribute second. Cursor and
// pointer fields keep the defaults of Frame.
Frame Blank() {
  Frame f;
  for (int i = 0; i < 4000; i += 2) {
    f.cells[i] = ' ';
    f.cells[i + 1] = 0x07;
  }
  return f;
}

// Positions count from 0. There is no check against the row end, so a long string would run on
// into the next row, and the string ends at its first zero byte.
void Put(Frame& f, int row, int col, const char* s, uint8_t attr) {
  for (size_t i = 0; s[i]; ++i) {
    f.cells[(row * 80 + col + static_cast<int>(i)) * 2] = static_cast<uint8_t>(s[i]);
    f.cells[(row * 80 + col + static_cast<int>(i)) * 2 + 1] = attr;
  }
}

size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// The encoder remembers the frame it sent last, so the order of the encode calls matters: each
// result is the difference from the call before it.
TEST(Terminal, FirstFrameInFullThenOnlyChanges) {
  FrameEncoder enc;
  Frame f = Blank();
  Put(f, 0, 0, "\xC9\xCD\xBB", 0x1F);
  std::string first = enc.encode(f);
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(first.find("╔═╗"), std::string::npos);
  EXPECT_EQ(first.find("\x1b[?1049"), std::string::npos) << "no alternate screen";
  // 2000 cells less the three box glyphs leave 1997 blanks, each sent as a real space. The count
  // also relies on no escape sequence containing a space, as the cursor shape sequence does.
  EXPECT_EQ(Count(first, " "), 2000u - 3u);

  EXPECT_EQ(enc.encode(f), "") << "nothing changed, nothing sent";

  Put(f, 10, 5, "Hi", 0x4E);
  Put(f, 10, 9, "!", 0x4E);
  std::string diff = enc.encode(f);
  EXPECT_EQ(diff.find("\x1b[2J"), std::string::npos);
  // The terminal counts rows and columns from 1, so cell (10, 5) is addressed as 11;6.
  EXPECT_NE(diff.find("\x1b[11;6H\x1b[" + plat::sgr_for_attr(0x4E) + "mHi"), std::string::npos) << diff;
  // Columns 7 and 8 did not change, so they are skipped with a move to column 10. The attribute is
  // still 0x4E, so no colour sequence comes between the move and the character.
  EXPECT_NE(diff.find("\x1b[11;10H!"), std::string::npos) << "a gap costs one cursor move: " << diff;
  EXPECT_EQ(Count(diff, "H"), 3u) << diff;   // two moves and the letter H

  // Forgetting the sent frame forces a full repaint even though the cells are the same as before.
  enc.invalidate();
  EXPECT_NE(enc.encode(f).find("\x1b[2J"), std::string::npos);
}

TEST(Terminal, EveryHighByteGoesOutAsUtf8) {
  FrameEncoder enc;
  Frame f = Blank();
  // Puts each byte value once into the first 256 cells, control codes included, all in one colour.
  for (int b = 0; b < 256; ++b) f.cells[b * 2] = static_cast<uint8_t>(b);
  std::string out = enc.encode(f);
  // Strip the escape sequences: what is left must be plain UTF-8 text.
  std::string text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b') {
      ++i;
      // A sequence that opens with a bracket ends at its first byte from 0x40 to 0x7E. For a clear
      // screen the loop stops on the 2, the step after it lands on the J, and the outer loop moves
      // past that. Other escapes are taken as two characters long.
      if (out[i] == '[') {
        while (i + 1 < out.size() && !(out[i + 1] >= 0x40 && out[i + 1] <= 0x7E)) ++i;
        ++i;
      }
      continue;
    }
    text += out[i];
  }
  for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "raw control byte " << int(c);
  // Bytes 1 to 6 sit side by side in one colour, so their glyphs must come out as one unbroken
  // run.
  EXPECT_NE(text.find("☺☻♥♦♣♠"), std::string::npos);
}

TEST(Terminal, CursorAndPointer) {
  FrameEncoder enc;
  Frame f = Blank();
  f.cursor_visible = true;
  f.cursor_block = false;
  f.cursor_row = 4;
  f.cursor_col = 20;
  std::string out = enc.encode(f);
  // Position, shape and visibility go out in that order. Shape 3 is an underline and shape 1 a
  // block, both blinking.
  EXPECT_NE(out.find("\x1b[5;21H\x1b[3 q\x1b[?25h"), std::string::npos);

  f.cursor_visible = false;
  // The cells are unchanged, so hiding the cursor costs this one sequence and nothing else.
  EXPECT_EQ(enc.encode(f), "\x1b[?25l");

  f.cursor_visible = true;
  f.cursor_block = true;
  EXPECT_EQ(enc.encode(f), "\x1b[5;21H\x1b[1 q\x1b[?25h");

  // The pointer inverts the colours of its cell, and moving it repaints both cells.
  f.pointer_row = 2;
  f.pointer_col = 3;
  out = enc.encode(f);
  EXPECT_NE(out.find("\x1b[3;4H\x1b[" + plat::sgr_for_attr(0x70) + "m "), std::string::npos) << out;
  f.pointer_col = 4;
  out = enc.encode(f);
  // The old cell gets its own colours back first. The new pointer cell is next to it, so only the
  // colour changes and no second move is sent.
  EXPECT_NE(out.find("\x1b[3;4H\x1b[" + plat::sgr_for_attr(0x07) + "m \x1b[" +
                     plat::sgr_for_attr(0x70) + "m "),
            std::string::npos)
      << out;
  // Inverting flips the three colour bits of each half and leaves brightness and blinking alone:
  // 0x1F xor 0x77 is 0x68, just as 0x07 became 0x70 above.
  EXPECT_EQ(plat::pointer_attr(0x1F), 0x68);
}

// What the terminal is given of the program's state: the displayed page's cells and
// cursor, the BIOS cursor shape as hidden, block or underline, and the pointer.
TEST(Terminal, FrameOfTheDisplayedPage) {
  plat::Headless h;
  // Start and end are scan lines of the character cell. In these cases bit 5 of the start hides
  // the cursor, a start of 0 gives a block and a later start gives a line.
  struct Case {
    uint8_t start, end;
    bool visible, block;
  } cases[] = {
      {0x20, 0x07, false, false},   // the toolkit's hidden cursor
      {0x00, 0x0A, true, true},     // its block
      {0x02, 0x04, true, false},    // its line
      {0x06, 0x07, true, false},    // the BIOS underline of mode 3
      {0x00, 0x07, true, true},
  };
  plat::bios_set_page(2);
  plat::bios_set_cursor(2, 7, 33);
  // Page 0 gets a different cursor, so a capture that read the wrong page would give 101 instead
  // of 733 (row 7, column 33).
  plat::bios_set_cursor(0, 1, 1);
  plat::bios_write_char_attr(2, 'Q', 0x1E, 1);
  for (const Case& c : cases) {
    plat::bios_set_cursor_shape(c.start, c.end);
    Frame f;
    plat::capture_frame(f);
    EXPECT_EQ(f.cursor_visible, c.visible) << int(c.start) << "," << int(c.end);
    if (c.visible) {
      EXPECT_EQ(f.cursor_block, c.block) << int(c.start) << "," << int(c.end);
    }
    EXPECT_EQ(f.cursor_row * 100 + f.cursor_col, 733);
    EXPECT_EQ(f.cells[(7 * 80 + 33) * 2], 'Q');
    EXPECT_EQ(f.cells[(7 * 80 + 33) * 2 + 1], 0x1E);
    EXPECT_EQ(f.pointer_row, -1) << "no pointer until the driver shows it";
  }
  plat::MouseRegs r;
  r.ax = 0x00;
  plat::mouse_int33(r);
  // The driver answers in the same registers, so they are cleared before the next call.
  r = plat::MouseRegs{};
  r.ax = 0x01;
  plat::mouse_int33(r);
  Frame f;
  plat::capture_frame(f);
  // The reset position is 320, 96 in units of 8 a cell, which is column 40, row 12.
  EXPECT_EQ(f.pointer_row * 100 + f.pointer_col, 1240) << "the pointer starts at the screen centre";
}

}  // namespace
