// The toolkit's text screen routines on the headless screen: boxes and their
// corners, lines and tee ends, string limits and wrapping, highlight runs,
// reverse video, colour codes, clearing, scrolling, saves and restores, and
// the page test of every routine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KX_TOOLS/kx_tools.h"
#include "platform/headless.h"
#include "platform/video.h"

namespace {

using plat::Headless;

// Builds a string from integer byte values, so codes above 0x7F such as 0xDA can sit in a braced
// list without a narrowing error or a chain of hex escapes.
std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

// Writes the cells straight into video memory instead of through the toolkit, so the starting
// state does not depend on the routines under test, and neither the shown page nor the cursor
// changes. Only the 80 by 25 visible cells are filled, not the spare cells between the end of row
// 24 and the next page.
void Fill(int page, uint8_t ch, uint8_t attr) {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      uint8_t* p = plat::video_memory() + plat::cell_offset(page, r, c);
      p[0] = ch;
      p[1] = attr;
    }
}

TEST(ShowBox, FullWidthSingleBox) {
  Headless h;
  // The filler differs from the box in both character and attribute, so an inside cell that
  // SHOWBOX failed to clear or recolour would show up below.
  Fill(0, 'x', 0x4F);
  SHOWBOX(0, 3, 0, 24, 79, 7, 1, 1);
  EXPECT_EQ(Headless::ch(0, 3, 0), 0xDA);
  EXPECT_EQ(Headless::ch(0, 3, 79), 0xBF);
  EXPECT_EQ(Headless::ch(0, 24, 0), 0xC0);
  EXPECT_EQ(Headless::ch(0, 24, 79), 0xD9);
  for (int r = 4; r <= 23; ++r) {
    EXPECT_EQ(Headless::text(0, r, 1, 78), std::string(78, ' ')) << r;
    EXPECT_EQ(Headless::attrs(0, r, 1, 78), std::string(78, '\x07')) << r;
    EXPECT_EQ(Headless::ch(0, r, 0), 0xB3);
    EXPECT_EQ(Headless::ch(0, r, 79), 0xB3);
  }
  EXPECT_EQ(Headless::text(0, 3, 1, 78), std::string(78, '\xC4'));
  EXPECT_EQ(Headless::text(0, 24, 1, 78), std::string(78, '\xC4'));
  EXPECT_EQ(Headless::text(0, 2, 0, 80), std::string(80, 'x')) << "rows above untouched";
  int r, c;
  Headless::cursor(0, r, c);
  // Row and column are packed into one number, which stays unambiguous because columns are below
  // 100: row 24, column 79 gives 2479. Other tests here use the same packing.
  EXPECT_EQ(r * 100 + c, 2479) << "the cursor ends on the bottom-right corner";
}

TEST(ShowBox, CornersAndLinesByStylePair) {
  // The corner glyph depends on both styles together, while each edge depends only on its own:
  // hstyle 2 with vstyle 1 gives 0xD5 at the top left, 0xCD along the top and 0xB3 down the sides.
  struct Case {
    int hstyle, vstyle;
    std::string corners;   // top-left, top-right, bottom-left, bottom-right
    uint8_t horizontal, vertical;
  } cases[] = {
      {1, 1, Bytes({0xDA, 0xBF, 0xC0, 0xD9}), 0xC4, 0xB3},
      {2, 1, Bytes({0xD5, 0xB8, 0xD4, 0xBE}), 0xCD, 0xB3},
      {1, 2, Bytes({0xD6, 0xB7, 0xD3, 0xBD}), 0xC4, 0xBA},
      {2, 2, Bytes({0xC9, 0xBB, 0xC8, 0xBC}), 0xCD, 0xBA},
      {0, 7, Bytes({0xC9, 0xBB, 0xC8, 0xBC}), 0xCD, 0xBA},   // any other value is double
  };
  for (const Case& k : cases) {
    Headless h;
    SHOWBOX(2, 5, 10, 9, 30, 0x1E, k.hstyle, k.vstyle);
    std::string got{static_cast<char>(Headless::ch(2, 5, 10)), static_cast<char>(Headless::ch(2, 5, 30)),
                    static_cast<char>(Headless::ch(2, 9, 10)), static_cast<char>(Headless::ch(2, 9, 30))};
    EXPECT_EQ(got, k.corners) << k.hstyle << "," << k.vstyle;
    // Row 5, column 20 lies on the top edge and row 7, column 30 on the right edge, both clear of
    // the corners.
    EXPECT_EQ(Headless::ch(2, 5, 20), k.horizontal);
    EXPECT_EQ(Headless::ch(2, 7, 30), k.vertical);
    EXPECT_EQ(Headless::attr(2, 9, 30), 0x1E);
    EXPECT_EQ(Headless::shown_page(), 2) << "W_CLEAR with an attribute shows the page";
  }
}

// With -1 the box still draws its frame and blanks its inside, but each cell keeps the 0x5A it
// had. Page 0 also stays on view although the box is on page 1, unlike a box drawn with a real
// attribute.
TEST(ShowBox, AttributeMinusOneKeepsColours) {
  Headless h;
  Fill(1, 'q', 0x5A);
  SHOWBOX(1, 0, 0, 3, 3, -1, 1, 1);
  EXPECT_EQ(Headless::text(1, 1, 0, 4), Bytes({0xB3, ' ', ' ', 0xB3}));
  EXPECT_EQ(Headless::attrs(1, 0, 0, 4), std::string(4, '\x5A'));
  EXPECT_EQ(Headless::shown_page(), 0);
}

TEST(ShowLines, TeeEndsByStyleAndEndCode) {
  // An end code of 1 puts a tee that meets a single line at that end, 2 a tee that meets a double
  // line, and the other values tried (0, 3, 5) simply continue the line. The two ends are
  // independent: in the last row the left end is 0xC6 from code 1 and the right end 0xB9 from code
  // 2.
  struct Case {
    int style, first_end, last_end;
    uint8_t left, right, top, bottom, line_h, line_v;
  } cases[] = {
      {1, 1, 1, 0xC3, 0xB4, 0xC2, 0xC1, 0xC4, 0xB3},
      {1, 2, 2, 0xC7, 0xB6, 0xD1, 0xCF, 0xC4, 0xB3},
      {1, 0, 5, 0xC4, 0xC4, 0xB3, 0xB3, 0xC4, 0xB3},
      {2, 1, 1, 0xC6, 0xB5, 0xD2, 0xD0, 0xCD, 0xBA},
      {2, 2, 2, 0xCC, 0xB9, 0xCB, 0xCA, 0xCD, 0xBA},
      {2, 3, 0, 0xCD, 0xCD, 0xBA, 0xBA, 0xCD, 0xBA},
      {0, 1, 2, 0xC6, 0xB9, 0xD2, 0xCA, 0xCD, 0xBA},   // style 0 is double, ends mixed
  };
  for (const Case& k : cases) {
    Headless h;
    SHOWLINH(0, 11, 0, 79, 7, k.style, k.first_end, k.last_end);
    // SHOWLINV takes the column before the row range, so this is column 28, rows 2 to 8. It stays
    // above the horizontal line on row 11, so the two never overwrite each other.
    SHOWLINV(0, 28, 2, 8, 7, k.style, k.first_end, k.last_end);
    EXPECT_EQ(Headless::ch(0, 11, 0), k.left) << k.style << k.first_end;
    EXPECT_EQ(Headless::ch(0, 11, 79), k.right);
    EXPECT_EQ(Headless::text(0, 11, 1, 78), std::string(78, static_cast<char>(k.line_h)));
    EXPECT_EQ(Headless::ch(0, 2, 28), k.top);
    EXPECT_EQ(Headless::ch(0, 8, 28), k.bottom);
    for (int r = 3; r <= 7; ++r) EXPECT_EQ(Headless::ch(0, r, 28), k.line_v);
    // The rows just before and just after the line must stay blank, which catches a range that is
    // off by one.
    EXPECT_EQ(Headless::ch(0, 1, 28), ' ');
    EXPECT_EQ(Headless::ch(0, 9, 28), ' ');
  }
}

TEST(ShowStrings, LimitsAndWrap) {
  const std::string hundred = std::string(50, 'a') + std::string(50, 'b');
  // Reading 85 cells from column 0 covers a whole row and five cells of the next, so a string that
  // ran past the 80-character limit would be seen there. In the wrap case five digits fit in
  // columns 75 to 79 of row 0 and "56789" lands at the start of row 1.
  struct Case {
    const char* name;
    std::function<void()> draw;
    int row, col;
    std::string expect;   // at (row, col), read as 85 cells
  } cases[] = {
      {"SHOWSTR stops after 80", [&] { SHOWSTR(0, 3, 0, 7, hundred.c_str()); }, 3, 0,
       hundred.substr(0, 80) + "     "},
      {"SHOWSTRI n = 100 stops after 80", [&] { SHOWSTRI(0, 3, 0, 7, hundred.c_str(), 100); }, 3, 0,
       hundred.substr(0, 80) + "     "},
      {"SHOWSTRI n = 3", [] { SHOWSTRI(0, 3, 0, 7, "ABCDE", 3); }, 3, 0, "ABC" + std::string(82, ' ')},
      {"SHOWSTRI stops at the zero byte", [] { SHOWSTRI(0, 3, 0, 7, "AB", 9); }, 3, 0,
       "AB" + std::string(83, ' ')},
      {"SHOWSTRI n = 0", [] { SHOWSTRI(0, 3, 0, 7, "AB", 0); }, 3, 0, std::string(85, ' ')},
      {"SHOWSTR wraps to the next row", [] { SHOWSTR(0, 0, 75, 7, "0123456789"); }, 1, 0,
       "56789" + std::string(80, ' ')},
  };
  for (const Case& c : cases) {
    Headless h;
    c.draw();
    EXPECT_EQ(Headless::text(0, c.row, c.col, 85), c.expect) << c.name;
  }
  // The table reads only row 1 of the wrap case; this repeats the draw to check the five digits
  // left on row 0.
  Headless h;
  SHOWSTR(0, 0, 75, 7, "0123456789");
  EXPECT_EQ(Headless::text(0, 0, 75, 5), "01234");
}

TEST(ShowStrings, AttributeMinusOneKeepsEachCell) {
  Headless h;
  Fill(0, '.', 0x31);
  SHOWSTR(0, 0, 0, -1, "ab");
  // The count of 1 stops before 'd', so the second cell must keep both its '.' and its 0x31.
  SHOWSTRI(0, 1, 0, 0x4E, "cd", 1);
  EXPECT_EQ(Headless::text(0, 0, 0, 3), "ab.");
  EXPECT_EQ(Headless::attrs(0, 0, 0, 2), "\x31\x31");
  EXPECT_EQ(Headless::text(0, 1, 0, 2), "c.");
  EXPECT_EQ(Headless::attrs(0, 1, 0, 2), "\x4E\x31");
  int r, c;
  Headless::cursor(0, r, c);
  EXPECT_EQ(r * 100 + c, 0) << "strings do not move the cursor";
}

TEST(ShowStrings, HighlightRuns) {
  // A low byte n in the text is not drawn but gives the next n characters the highlight attribute.
  // In "\x05" "ab\x01" "cd" the run of 5 is cut short after "ab" by the new run of 1, so 'c' is
  // highlighted and 'd' is not. The byte straight after a run byte is drawn as it is, even a low
  // one. Some literals are split because a hex escape would otherwise swallow following letters
  // such as "cde" as more digits.
  struct Case {
    const char* name;
    std::string text;
    int attr, hilite;
    std::string chars, attrs;
  } cases[] = {
      {"legend", "\x04<F1>=HELP", 0x17, 0x1E, "<F1>=HELP", "\x1e\x1e\x1e\x1e\x17\x17\x17\x17\x17"},
      {"hot letter", "\x01Save", 0x70, 0x74, "Save", "\x74\x70\x70\x70"},
      {"run inside", "ab\x02" "cde", 0x07, 0x0F, "abcde", "\x07\x07\x0f\x0f\x07"},
      {"a new run replaces the old", "\x05" "ab\x01" "cd", 0x07, 0x0F, "abcd", "\x0f\x0f\x0f\x07"},
      {"run byte then run byte is shown", "\x01\x02x", 0x07, 0x0F, "\x02x", "\x0f\x07"},
      {"run longer than the text", "\x07" "ab", 0x07, 0x0F, "ab", "\x0f\x0f"},
  };
  for (const Case& c : cases) {
    Headless h;
    Fill(0, '.', 0x22);
    // Starting at column 78 makes every case of more than two characters wrap to row 5, so the run
    // has to carry on across the row end.
    SHOWSTRH(0, 4, 78, static_cast<int16_t>(c.attr), c.text.c_str(), static_cast<int16_t>(c.hilite));
    // One cell more than the text is read, and it must still hold the '.' filler.
    EXPECT_EQ(Headless::text(0, 4, 78, static_cast<int>(c.chars.size()) + 1), c.chars + ".") << c.name;
    EXPECT_EQ(Headless::attrs(0, 4, 78, static_cast<int>(c.attrs.size())), c.attrs) << c.name;
  }
  // No length limit, and -1 keeps the cell's attribute in either role.
  Headless h;
  Fill(0, '.', 0x22);
  std::string longer = "\x03" + std::string(150, 'z');
  SHOWSTRH(0, 0, 0, -1, longer.c_str(), 0x4F);
  // The 150th 'z' has index 149, which is row 1, column 69; the cell after it is untouched.
  EXPECT_EQ(Headless::text(0, 1, 69, 2), "z.");
  EXPECT_EQ(Headless::attrs(0, 0, 0, 4), "\x4f\x4f\x4f\x22");
  // Here -1 is the highlight: 'x' and 'y' keep the filler's 0x22 and only 'z' takes 0x70.
  SHOWSTRH(0, 5, 0, 0x70, "\x02xyz", -1);
  EXPECT_EQ(Headless::attrs(0, 5, 0, 3), "\x22\x22\x70");
}

TEST(Attributes, RevVidOverAllAttributes) {
  Headless h;
  // Cell number a holds attribute a, so 256 cells from the top of page 1 cover every attribute
  // value, ending at row 3, column 15.
  for (int a = 0; a < 256; ++a) {
    uint8_t* p = plat::video_memory() + plat::cell_offset(1, a / 80, a % 80);
    p[0] = static_cast<uint8_t>(a);
    p[1] = static_cast<uint8_t>(a);
  }
  L_REVVID(1, 0, 0, 256);
  for (int a = 0; a < 256; ++a) {
    uint8_t b = Headless::attr(1, a / 80, a % 80);
    EXPECT_EQ(b & 0x88, a & 0x88) << "blink and intensity stay: " << a;
    EXPECT_EQ(b & 0x07, (a >> 4) & 0x07) << a;
    EXPECT_EQ((b >> 4) & 0x07, a & 0x07) << a;
    EXPECT_EQ(Headless::ch(1, a / 80, a % 80), a) << "characters untouched";
  }
  // Worked values: 0x1F has foreground 7, background 1 and the intensity bit 8; swapping the
  // colours and leaving that bit in place gives 0x79, not 0xF1.
  EXPECT_EQ(Headless::attr(1, 0, 0x1F), 0x79);
  EXPECT_EQ(Headless::attr(1, 0, 0x4F), 0x7C);
  EXPECT_EQ(Headless::attr(1, 1, 0x70 - 80), 0x07);
  L_REVVID(1, 0, 0, 256);
  for (int a = 0; a < 256; ++a) EXPECT_EQ(Headless::attr(1, a / 80, a % 80), a) << "twice restores";
  EXPECT_EQ(Headless::attr(1, 3, 16), 0x07) << "cell 256 untouched";
}

TEST(Attributes, AttribRunSetsOnlyAttributes) {
  Headless h;
  Fill(0, 'k', 0x07);
  L_ATTRIB(0, 0, 78, 4, 0x4E);
  // Reading starts one cell before the run and ends one after it. The four cells are columns 78
  // and 79 of row 0 and columns 0 and 1 of row 1.
  EXPECT_EQ(Headless::attrs(0, 0, 77, 6), "\x07\x4e\x4e\x4e\x4e\x07");
  EXPECT_EQ(Headless::text(0, 1, 0, 3), "kkk");
}

TEST(Attributes, MakeAttr) {
  // The first colour letter is the foreground and the second the background, in either case: "WB"
  // is 7 on 1, or 0x17. A leading '+' or 'H' adds 8 to the foreground, so "+YB" is 0x1E, while '-'
  // or 'L' adds nothing. Malformed codes give -1, which is distinct from the valid 0x00 of "kk"
  // but is also the value the drawing routines take as "keep the colours".
  struct Case {
    const char* code;
    int attr;
  } cases[] = {
      {"WB", 0x17},  {"+YB", 0x1E}, {"-KW", 0x70}, {"hwr", 0x4F}, {"kk", 0x00}, {"WW", 0x77},
      {"LGC", 0x32}, {"lmr", 0x45}, {"Hcb", 0x1B}, {"+ww", 0x7F}, {"rg", 0x24},
      {"", -1},      {"W", -1},     {"WBKR", -1},  {"WBX", -1},   {"*WB", -1},  {"WQ", -1},
      {"+W", -1},    {"QB", -1},    {"xWB", -1},   {"W{", -1},    {"+W ", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(MAKEATTR(c.code), c.attr) << '"' << c.code << '"';
}

TEST(Clearing, ClearKeepsAttributesOrShowsThePage) {
  Headless h;
  Fill(1, '#', 0x5C);
  W_CLEAR(1, 2, 3, 4, 5, -1);
  // Columns 2 to 6 are read, one more on each side than the cleared columns 3 to 5.
  EXPECT_EQ(Headless::text(1, 3, 2, 5), "#   #");
  EXPECT_EQ(Headless::attrs(1, 3, 2, 5), std::string(5, '\x5C'));
  EXPECT_EQ(Headless::shown_page(), 0);
  W_CLEAR(1, 2, 3, 4, 5, 0x1F);
  EXPECT_EQ(Headless::attrs(1, 3, 2, 5), "\x5c\x1f\x1f\x1f\x5c");
  EXPECT_EQ(Headless::shown_page(), 1);
}

TEST(Clearing, ScrollSelectsThePageAndMovesLines) {
  Headless h;
  // Each row starts with the last digit of its own number, so a digit found later tells which row
  // it came from.
  for (int r = 0; r < 25; ++r) SHOWSTR(2, static_cast<int16_t>(r), 0, 7, std::to_string(r % 10).c_str());
  // A negative count moves lines down: row 4 becomes blank in the new attribute, row 5 receives
  // the old row 4, and the old row 23 is lost.
  W_SCROLL(2, 4, 0, 23, 78, 0x70, -1);   // down one line
  EXPECT_EQ(Headless::shown_page(), 2);
  EXPECT_EQ(Headless::ch(2, 4, 0), ' ');
  EXPECT_EQ(Headless::attr(2, 4, 0), 0x70);
  EXPECT_EQ(Headless::ch(2, 5, 0), '4');
  EXPECT_EQ(Headless::ch(2, 23, 0), '2');
  // Row 6 holds the original row 5 after the first scroll, so moving up two brings '5' to row 4
  // and leaves rows 22 and 23 blank.
  W_SCROLL(2, 4, 0, 23, 78, 0x70, 2);    // up two lines
  EXPECT_EQ(Headless::ch(2, 4, 0), '5');
  EXPECT_EQ(Headless::ch(2, 22, 0), ' ');
  W_SCROLL(2, 4, 0, 23, 78, 0x17, 0);    // blanks the window
  EXPECT_EQ(Headless::text(2, 10, 0, 79), std::string(79, ' '));
  // Row 24 lies below the window and has kept its own digit through all three scrolls.
  EXPECT_EQ(Headless::ch(2, 24, 0), '4');
}

TEST(Cursor, ShapesAndPosition) {
  struct Case {
    int shape;
    uint8_t start, end;
  } cases[] = {{0, 0x20, 7}, {1, 0, 0x0A}, {2, 2, 4}, {3, 2, 4}, {-5, 2, 4}};
  // The shape is set through page 3 but read back without a page. Shapes 0 and 1 have their own
  // scan lines; 2, 3 and -5 all give 2 to 4.
  for (const Case& c : cases) {
    Headless h;
    CUR_TYPE(3, static_cast<int16_t>(c.shape));
    uint8_t s, e;
    plat::bios_get_cursor_shape(s, e);
    EXPECT_EQ(s, c.start) << c.shape;
    EXPECT_EQ(e, c.end) << c.shape;
  }
  Headless h;
  CUR_SET(1, 7, 9);
  // SHOWCHAR moves the cursor of its own page to the cell it writes. Page 1 keeps its separate
  // position, and the shown page does not change until SETVPAGE.
  SHOWCHAR(2, 3, 4, 0x1E, 'Z');
  int r, c;
  Headless::cursor(1, r, c);
  EXPECT_EQ(r * 100 + c, 709);
  Headless::cursor(2, r, c);
  EXPECT_EQ(r * 100 + c, 304);
  EXPECT_EQ(Headless::ch(2, 3, 4), 'Z');
  EXPECT_EQ(Headless::attr(2, 3, 4), 0x1E);
  EXPECT_EQ(Headless::shown_page(), 0);
  SETVPAGE(2);
  EXPECT_EQ(Headless::shown_page(), 2);
  SHOWCHAR(2, 3, 4, -1, 'Y');
  EXPECT_EQ(Headless::attr(2, 3, 4), 0x1E);
}

TEST(SaveRestore, RectanglesAndRunsWithTheReleaseRule) {
  Headless h;
  Fill(0, '.', 0x07);
  SHOWSTR(0, 5, 10, 0x1F, "ABC");
  SHOWSTR(0, 6, 10, 0x2E, "DEF");
  char* buf = W_SAVE(0, 5, 10, 6, 12);
  ASSERT_NE(buf, nullptr);
  // The buffer holds character and attribute pairs row by row: 2 rows of 3 cells make 12 bytes.
  EXPECT_EQ(std::string(buf, 12), "A\x1f" "B\x1f" "C\x1f" "D\x2e" "E\x2e" "F\x2e");
  W_CLEAR(0, 0, 0, 24, 79, 0x07);
  EXPECT_EQ(W_RESTOR(0, 5, 10, 6, 12, buf, 0), buf) << "kept: the same buffer comes back";
  EXPECT_EQ(Headless::text(0, 6, 10, 3), "DEF");
  W_CLEAR(0, 0, 0, 24, 79, 0x07);
  // A nonzero last argument frees the buffer and returns null, so buf must not be used after this
  // call.
  EXPECT_EQ(W_RESTOR(2, 0, 0, 1, 2, buf, 1), nullptr) << "released";
  EXPECT_EQ(Headless::text(2, 1, 0, 3), "DEF") << "restored elsewhere, on another page";
  EXPECT_EQ(Headless::attr(2, 0, 0), 0x1F);

  char* run = L_SAVE(0, 0, 78, 4);   // runs wrap to the next row
  ASSERT_NE(run, nullptr);
  // Four cells are eight bytes. Changing them in the buffer proves that the restore below copies
  // from it, since the screen never held these letters.
  std::memcpy(run, "w\x4fx\x4fy\x4fz\x4f", 8);
  EXPECT_EQ(L_RESTOR(0, 0, 78, 4, run, 0), run);
  EXPECT_EQ(Headless::text(0, 1, 0, 2), "yz");
  // The flag is 3 here, not 1, and still releases the buffer.
  EXPECT_EQ(L_RESTOR(0, 10, 0, 4, run, 3), nullptr);
  EXPECT_EQ(Headless::text(0, 10, 0, 4), "wxyz");
  EXPECT_EQ(L_RESTOR(0, 0, 0, 4, nullptr, 1), nullptr);
  EXPECT_EQ(W_RESTOR(0, 0, 0, 1, 1, nullptr, 0), nullptr);
}

TEST(SaveRestore, BadPageNeitherCopiesNorReleases) {
  Headless h;
  char* buf = W_SAVE(0, 0, 0, 0, 1);
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(W_SAVE(4, 0, 0, 0, 1), nullptr);
  EXPECT_EQ(L_SAVE(-1, 0, 0, 2), nullptr);
  // Null comes back both after a release and for a bad page, so the return value alone does not
  // tell a caller whether the buffer is still allocated.
  EXPECT_EQ(W_RESTOR(4, 0, 0, 0, 1, buf, 1), nullptr);
  EXPECT_EQ(L_RESTOR(-1, 0, 0, 2, buf, 1), nullptr);
  // Not released: the buffer is still ours (the sanitizer build sees a double free otherwise).
  EXPECT_EQ(W_RESTOR(0, 0, 0, 0, 1, buf, 1), nullptr);
}

// Every routine that takes a page does nothing at all for page 4 or -1.
TEST(BadPages, ChangeNothing) {
  for (int page : {4, -1, 100}) {
    Headless h;
    // The fillers differ from everything drawn below, so a stray write onto these pages changes
    // the comparison.
    Fill(0, 'o', 0x1E);
    Fill(1, 'p', 0x2E);
    CUR_SET(0, 3, 3);
    CUR_TYPE(0, 1);
    // All of video memory is copied, not just the shown page, so a bad page number that wrapped
    // onto some other page would also be caught.
    std::string before(reinterpret_cast<const char*>(plat::video_memory()), plat::kVideoBytes);
    auto p = static_cast<int16_t>(page);
    SETVPAGE(p);
    CUR_SET(p, 1, 1);
    CUR_TYPE(p, 0);
    W_SCROLL(p, 0, 0, 24, 79, 0x70, 1);
    W_CLEAR(p, 0, 0, 24, 79, 0x70);
    W_CLEAR(p, 0, 0, 24, 79, -1);
    SHOWCHAR(p, 0, 0, 0x70, 'X');
    SHOWBOX(p, 0, 0, 5, 5, 0x70, 1, 1);
    SHOWLINH(p, 2, 0, 79, 0x70, 1, 1, 1);
    SHOWLINV(p, 2, 0, 24, 0x70, 1, 1, 1);
    SHOWSTR(p, 0, 0, 0x70, "XYZ");
    SHOWSTRI(p, 0, 0, 0x70, "XYZ", 3);
    SHOWSTRH(p, 0, 0, 0x70, "\x01XYZ", 0x4F);
    L_ATTRIB(p, 0, 0, 10, 0x70);
    L_REVVID(p, 0, 0, 10);
    std::string after(reinterpret_cast<const char*>(plat::video_memory()), plat::kVideoBytes);
    EXPECT_TRUE(before == after) << "page " << page;
    EXPECT_EQ(Headless::shown_page(), 0);
    int r, c;
    Headless::cursor(0, r, c);
    EXPECT_EQ(r * 100 + c, 303);
    uint8_t s, e;
    plat::bios_get_cursor_shape(s, e);
    EXPECT_EQ(s * 100 + e, 10);
  }
}

// Coordinates outside a page: cells that would fall outside the 16 KB of video
// memory are dropped on writing and read as blanks in 07h; the rest of the run,
// inside video memory, is written as DOS would.
TEST(BadCoordinates, NothingOutsideVideoMemory) {
  Headless h;
  // Only "AB" fits on the row; the other five characters go into the spare cells after row 24,
  // which are still inside video memory.
  SHOWSTR(3, 24, 78, 0x1F, "ABCDEFG");
  EXPECT_EQ(Headless::text(3, 24, 78, 2), "AB");
  // The calls from here down to SHOWLINV have no expectations of their own. They check that writes
  // before the start or past the end do no harm, for instance by crashing or tripping the
  // sanitizer build.
  SHOWSTR(0, -1, 0, 0x1F, "ZZ");
  SHOWSTR(3, 200, 0, 0x1F, "ZZ");
  SHOWSTRH(3, 24, 79, 0x1F, "\x03QRST", 0x4F);
  L_ATTRIB(3, 24, 70, 100, 0x4F);
  L_REVVID(3, 30, 0, 2000);
  SHOWCHAR(3, 40, 0, 0x1F, 'Q');
  SHOWBOX(3, 20, 70, 30, 90, 0x1F, 1, 1);
  W_CLEAR(3, 20, 70, 30, 90, -1);
  SHOWLINV(3, 0, 20, 40, 0x1F, 1, 1, 1);
  char* buf = W_SAVE(3, 23, 70, 27, 79);
  ASSERT_NE(buf, nullptr);
  // Each saved row is 10 cells, so cell 30 is the first of row 26, the fourth row of the window,
  // and starts at byte 60.
  EXPECT_EQ(std::string(buf + 2 * 30, 2), " \x07") << "row 26 of page 3 is outside and reads blank";
  EXPECT_EQ(W_RESTOR(3, 23, 70, 27, 79, buf, 1), nullptr);
  char* run = L_SAVE(3, 25, 47, 2);   // the last cell of the 16 KB, then one past it
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(std::string(run + 2, 2), " \x07");
  EXPECT_EQ(L_RESTOR(3, 25, 47, 2, run, 1), nullptr);
  // A row past the bottom of page 0 lands on page 1, as the cell layout says.
  SHOWSTR(0, 26, 0, 0x1F, "P1");
  // Row 26 starts at byte 26 * 160 = 4160. Pages are 4096 bytes apart, so that is 64 bytes, or 32
  // cells, into page 1.
  EXPECT_EQ(Headless::text(1, 0, 32, 2), "P1");
}

}  // namespace
