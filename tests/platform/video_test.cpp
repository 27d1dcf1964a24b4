// The video memory and BIOS video services: mode 3, pages and cursors, scrolling,
// character writes and teletype output; the keyboard buffer's DOS read order.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/screen_backend.h"
#include "platform/video.h"

namespace {

using plat::Headless;

// Writes straight into video memory from column 0, past the BIOS calls, so no cursor moves and the
// displayed page does not matter.
void Put(int page, int row, const std::string& s, uint8_t attr = 0x07) {
  for (size_t i = 0; i < s.size(); ++i) {
    uint8_t* p = plat::video_memory() + plat::cell_offset(page, row, static_cast<int>(i));
    p[0] = static_cast<uint8_t>(s[i]);
    p[1] = attr;
  }
}

// A page takes 4096 bytes but its 25 rows fill only 4000, so page starts are not a multiple of the
// row size alone.
TEST(Video, LayoutOfTheCells) {
  Headless h;
  EXPECT_EQ(plat::cell_offset(0, 0, 0), 0);
  EXPECT_EQ(plat::cell_offset(1, 0, 0), 4096);
  EXPECT_EQ(plat::cell_offset(3, 24, 79), 3 * 4096 + 24 * 160 + 79 * 2);
  // The column is not clamped: column 80 is simply the first cell of the next row.
  EXPECT_EQ(plat::cell_offset(0, 0, 80), plat::cell_offset(0, 1, 0));
  EXPECT_TRUE(plat::cell_in_video(plat::cell_offset(3, 24, 79)));
  // 12288 + 4000 + 96 is 16384, the first offset beyond the four pages.
  EXPECT_FALSE(plat::cell_in_video(plat::cell_offset(3, 25, 48)));   // past 16 KB
  EXPECT_FALSE(plat::cell_in_video(-2));
}

// Changes cells, displayed page, a cursor and the cursor shape first, so that each check shows the
// mode set putting something back. The dirt and the moved cursor are on different pages, neither
// of them page 0.
TEST(Video, Mode3BlanksEveryPageAndHomesCursors) {
  Headless h;
  Put(2, 10, "dirt", 0x4F);
  plat::bios_set_page(2);
  plat::bios_set_cursor(1, 5, 5);
  plat::bios_set_cursor_shape(0, 10);
  plat::bios_set_mode(3);
  EXPECT_EQ(Headless::text(2, 10, 0, 4), "    ");
  EXPECT_EQ(Headless::attrs(2, 10, 0, 4), std::string(4, '\x07'));
  EXPECT_EQ(plat::bios_active_page(), 0);
  int r, c;
  plat::bios_get_cursor(1, r, c);
  EXPECT_EQ(r * 100 + c, 0);
  uint8_t s, e;
  plat::bios_get_cursor_shape(s, e);
  EXPECT_EQ(s, 6);
  EXPECT_EQ(e, 7);
}

TEST(Video, PagesAndCursorsAreKeptApart) {
  Headless h;
  plat::bios_set_cursor(0, 1, 2);
  plat::bios_set_cursor(3, 24, 79);
  plat::bios_set_cursor(4, 9, 9);    // ignored
  plat::bios_set_page(3);
  plat::bios_set_page(4);            // ignored
  plat::bios_set_page(-1);           // ignored
  EXPECT_EQ(plat::bios_active_page(), 3);
  int r, c;
  plat::bios_get_cursor(0, r, c);
  // Row times 100 plus column puts both in one number, here row 1, column 2. Columns stay below
  // 100, so the two cannot be confused.
  EXPECT_EQ(r * 100 + c, 102);
  plat::bios_get_cursor(3, r, c);
  EXPECT_EQ(r * 100 + c, 2479);
}

// Rows 0-4 hold "0".."4"; each case scrolls rows 1-3, columns 0-2 of the displayed page.
TEST(Video, ScrollUpAndDown) {
  // With one line up, rows 1 to 3 holding 1, 2, 3 become 2, 3, blank; with one line down they
  // become blank, 1, 2. A count of 0, or one larger than the three rows of the window, blanks the
  // whole window.
  struct Case {
    bool up;
    int lines;
    const char* rows;   // first characters of rows 0-4 afterwards, '.' a new blank
  } cases[] = {
      {true, 1, "023.4"},  {true, 2, "03..4"}, {true, 0, "0...4"},
      {true, 9, "0...4"},  {false, 1, "0.124"}, {false, 2, "0..14"},
      {false, 0, "0...4"}, {false, 5, "0...4"},
  };
  for (const Case& c : cases) {
    Headless h;
    // The scroll calls take no page number and work on the displayed page, so page 1 is shown
    // before it is filled.
    plat::bios_set_page(1);
    for (int r = 0; r < 5; ++r) Put(1, r, std::string(5, static_cast<char>('0' + r)));
    if (c.up) plat::bios_scroll_up(c.lines, 0x1E, 1, 0, 3, 2);
    else plat::bios_scroll_down(c.lines, 0x1E, 1, 0, 3, 2);
    std::string got;
    for (int r = 0; r < 5; ++r) {
      uint8_t ch = Headless::ch(1, r, 0);
      got += ch == ' ' ? '.' : static_cast<char>(ch);
    }
    EXPECT_EQ(got, c.rows) << (c.up ? "up " : "down ") << c.lines;
    // The rows are five characters wide and the window ends at column 2, so column 3 must keep its
    // digit whatever the count.
    for (int r = 0; r < 5; ++r) EXPECT_EQ(Headless::ch(1, r, 3), '0' + r) << "outside the window";
    // The fill attribute belongs to the blanked rows only. Scrolling up by 1 or 2 leaves text in
    // row 1, so those two cases skip this check.
    if (got[1] == '.') {
      EXPECT_EQ(Headless::attr(1, 1, 0), 0x1E);
    }
    EXPECT_EQ(Headless::ch(0, 1, 0), ' ') << "another page";
  }
}

TEST(Video, ScrollClampsToTheScreen) {
  Headless h;
  Put(0, 24, "last");
  // Limits outside the screen are cut to rows 0 to 24 and columns 0 to 79. The last cell of page 0
  // must be filled and the first cell of page 1 left as it was.
  plat::bios_scroll_up(0, 0x70, -5, -5, 40, 200);
  EXPECT_EQ(Headless::text(0, 24, 0, 4), "    ");
  EXPECT_EQ(Headless::attr(0, 24, 79), 0x70);
  EXPECT_EQ(Headless::attr(1, 0, 0), 0x07);
}

TEST(Video, WriteCharacterWithAndWithoutAttribute) {
  Headless h;
  Put(2, 0, "abcdef", 0x1F);
  plat::bios_set_cursor(2, 0, 1);
  plat::bios_write_char_attr(2, 'X', 0x4E, 2);
  // Without an attribute only the character byte changes: y replaces the first X and keeps its
  // 0x4E. Both writes start at column 1 because the first one left the cursor there.
  plat::bios_write_char(2, 'y', 1);
  EXPECT_EQ(Headless::text(2, 0, 0, 6), "ayXdef");
  EXPECT_EQ(Headless::attrs(2, 0, 0, 4), "\x1f\x4e\x4e\x1f");
  int r, c;
  plat::bios_get_cursor(2, r, c);
  EXPECT_EQ(c, 1);   // the cursor does not move
  // A count that runs past the end of the page stops there.
  plat::bios_set_cursor(2, 24, 78);
  // Ten are asked for at column 78, but just two cells remain on the last row.
  plat::bios_write_char_attr(2, 'Z', 0x07, 10);
  EXPECT_EQ(Headless::text(2, 24, 78, 2), "ZZ");
  EXPECT_EQ(Headless::ch(3, 0, 0), ' ');
}

TEST(Video, TeletypeControlsWrapAndScroll) {
  Headless h;
  // Backspace only moves left, so C overwrites b. The carriage return lets D replace a, and the
  // line feed keeps the column, which puts E at column 1 of row 1.
  plat::bios_teletype_text("ab\bC\rD\nE");
  EXPECT_EQ(Headless::text(0, 0, 0, 3), "DC ");
  EXPECT_EQ(Headless::text(0, 1, 0, 2), " E");
  plat::bios_teletype('\a');
  EXPECT_EQ(h.bells(), 1);
  plat::bios_set_cursor(0, 2, 79);
  // Writing in column 79 moves on to column 0 of the next row, where y lands.
  plat::bios_teletype_text("xy");
  EXPECT_EQ(Headless::ch(0, 2, 79), 'x');
  EXPECT_EQ(Headless::ch(0, 3, 0), 'y');
  // Row 24 full: the next line scrolls the page up.
  Put(0, 0, "top");
  Put(0, 1, "two");
  plat::bios_set_cursor(0, 24, 0);
  // The line feed on row 24 scrolls once: the old row 1 becomes row 0 and the word just written
  // moves to row 23. The cursor ends on row 24, column 4.
  plat::bios_teletype_text("bottom\r\nnext");
  EXPECT_EQ(Headless::text(0, 0, 0, 3), "two");
  EXPECT_EQ(Headless::text(0, 23, 0, 6), "bottom");
  EXPECT_EQ(Headless::text(0, 24, 0, 4), "next");
  int r, c;
  plat::bios_get_cursor(0, r, c);
  EXPECT_EQ(r * 100 + c, 2404);
}

TEST(Keyboard, ExtendedKeyReadsAsZeroThenScanCode) {
  Headless h;
  h.key('a').ext(59).key(13);
  EXPECT_TRUE(plat::kb_hit());
  EXPECT_EQ(plat::kb_read(), 'a');
  // An extended key takes two reads. The 0 announces it, and a caller that stopped there would
  // take the scan code 59 for an ordinary character.
  EXPECT_EQ(plat::kb_read(), 0);
  EXPECT_TRUE(plat::kb_hit());   // the scan code still waits
  EXPECT_EQ(plat::kb_read(), 59);
  EXPECT_EQ(plat::kb_read(), 13);
  EXPECT_EQ(h.steps_left(), 0u);
}

TEST(Keyboard, ScriptThatRunsOutFailsInsteadOfHanging) {
  Headless h;
  h.keys("x");
  EXPECT_EQ(plat::kb_read(), 'x');
  EXPECT_THROW(plat::kb_read(), plat::ScriptExhausted);
}

TEST(Keyboard, TerminalBytesAndWaitsInTheScript) {
  Headless h;
  // The two sequences are Ctrl+Up and F1, each read as 0 and then its scan code, 141 and 59.
  // Decoding them takes no time on the clock; the scripted wait is charged only when the read for
  // q has to pass it.
  h.bytes("\x1b[1;5A\x1bOP").wait(250).keys("q");
  int64_t start = h.now_ms();
  EXPECT_EQ(plat::kb_read(), 0);
  EXPECT_EQ(plat::kb_read(), 141);
  EXPECT_EQ(plat::kb_read(), 0);
  EXPECT_EQ(plat::kb_read(), 59);
  EXPECT_EQ(h.now_ms(), start);
  EXPECT_EQ(plat::kb_read(), 'q');
  EXPECT_EQ(h.now_ms(), start + 250);
}

// A program that polls for a key with nothing typed waits on the backend each time
// instead of spinning (with the script run out, each wait moves the clock on by
// the brief wait); a scripted key comes without any wait.
TEST(Keyboard, KeyTestWaitsBrieflyWhenNothingIsTyped) {
  Headless h;
  int64_t start = h.now_ms();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(plat::kb_hit());
  EXPECT_EQ(h.now_ms(), start + 5 * plat::kIdleWaitMs);
  h.keys("k");
  start = h.now_ms();
  EXPECT_TRUE(plat::kb_hit());
  EXPECT_EQ(h.now_ms(), start);
  // The test for a key did not consume it, so the read still finds it.
  EXPECT_EQ(plat::kb_read(), 'k');
}

}  // namespace
