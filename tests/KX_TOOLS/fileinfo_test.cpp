// File information and the text viewer on the headless screen and a temporary
// drive: directory counts, the information box, line skipping, and viewing files
// of 0, 20, 21, 35 and 25001 lines with keys, the scroll bar and the mouse.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "KX_TOOLS/kx_tools.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "tests/KX_TOOLS/script_keys.h"
#include "tests/support/test_support.h"

namespace {

using plat::Headless;

// The tests call F_GETDAT, F_SHODAT, SKIPREAD and F_VIEW on files in a temporary directory mapped
// to drive T: and on a scripted Headless screen. The information box and the viewer wait for
// input, so a test queues its keys and mouse steps first, makes the call, then reads characters
// and attributes back from the text page. A script for F_VIEW normally ends in Esc or a right
// click, which lets the call return. Where it runs dry instead, plat::ScriptExhausted is thrown,
// and the tests that expect this look at the screen as it stood during the wait.
enum : int { kHome = 71, kUp = 72, kPgUp = 73, kEnd = 79, kDown = 80, kPgDn = 81, kAltS = 31 };

class OnDrive : public ::testing::Test {
 protected:
  // dir_ is a member, so it exists before the mapping is set and is still there when TearDown
  // clears it. Without that clearing the mapping to this directory would stay in force for the
  // next test.
  void SetUp() override { plat::set_drive_map("T=" + dir_.path()); }
  void TearDown() override { plat::set_drive_map(""); }
  // Writes under the host path but returns the drive path of the same file: Put("S.TXT", ...)
  // gives T:\S.TXT, the form the routines under test take.
  std::string Put(const std::string& name, const std::string& bytes) {
    kxtest::WriteFile(dir_.file(name), bytes);
    return "T:\\" + name;
  }
  // "Line 1" to "Line n", CR LF ended.
  std::string Lines(const std::string& name, int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "Line " + std::to_string(i) + "\r\n";
    return Put(name, s);
  }
  // Belongs to one test object, so files of one test are not seen by another.
  kxtest::TempDir dir_;
};

// ---- F_GETDAT ---------------------------------------------------------------------------

TEST_F(OnDrive, GetDatCountsSubdirectoriesAndFiles) {
  kxtest::MakeDirs(dir_.path() + "/DIR/SUB1");
  kxtest::MakeDirs(dir_.path() + "/DIR/SUB2");
  for (int i = 1; i <= 5; ++i) kxtest::WriteFile(dir_.path() + "/DIR/F" + std::to_string(i), "x");
  int16_t attrib = 0;
  uint16_t time = 0, date = 0;
  int32_t size = 0;
  EXPECT_EQ(F_GETDAT("T:\\DIR", &attrib, &time, &date, &size), 1);
  // A directory's size packs two counts, subdirectories * 10000 + files: 2 * 10000 + 5 = 20005.
  // The directory box test below unpacks the same number.
  EXPECT_EQ(size, 20005);
  EXPECT_TRUE(attrib & plat::ATTR_DIRECTORY);
  // The lower-case path must find the upper-case directory. SUB1 is empty, so both counts are 0,
  // yet the result is still 1 for a directory.
  EXPECT_EQ(F_GETDAT("t:\\dir\\sub1", &attrib, &time, &date, &size), 1);
  EXPECT_EQ(size, 0);
}

TEST_F(OnDrive, GetDatOfAFile) {
  const std::string path = Put("DATA.TXT", std::string(1234, 'a'));
  plat::DosStamp stamp;
  // The file has just been written, so its date and time cannot be constants here; they are read
  // through plat::file_stamp and compared with what F_GETDAT returns.
  ASSERT_TRUE(plat::file_stamp(path, stamp));
  int16_t attrib = 0;
  uint16_t time = 0, date = 0;
  int32_t size = 0;
  EXPECT_EQ(F_GETDAT(path.c_str(), &attrib, &time, &date, &size), 2);
  EXPECT_EQ(size, 1234);
  EXPECT_EQ(date, stamp.date);
  EXPECT_EQ(time, stamp.time);
  EXPECT_FALSE(attrib & plat::ATTR_DIRECTORY);
}

TEST_F(OnDrive, GetDatFindsNothing) {
  // The bare root counts as not found, like a missing file, a missing directory, an unmapped drive
  // and an empty path.
  for (const char* path : {"T:\\NONE.TXT", "T:\\", "T:\\NODIR\\X", "Q:\\X.TXT", ""}) {
    // Four different start values show that a failed call leaves each output as it was, and that
    // none is written in place of another.
    int16_t attrib = 7;
    uint16_t time = 8, date = 9;
    int32_t size = 10;
    EXPECT_EQ(F_GETDAT(path, &attrib, &time, &date, &size), 0) << path;
    EXPECT_EQ(attrib, 7);
    EXPECT_EQ(time, 8);
    EXPECT_EQ(date, 9);
    EXPECT_EQ(size, 10);
  }
}

// ---- F_SHODAT ----------------------------------------------------------------------------

constexpr uint16_t Date(int y, int m, int d) { return static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d); }
// DOS time layout with the seconds left at 0: hours from bit 11, minutes from bit 5. 14:05 becomes
// 14 * 2048 + 5 * 32 = 28832.
constexpr uint16_t Time(int h, int m) { return static_cast<uint16_t>((h << 11) | (m << 5)); }

TEST(ShoDat, FileBox) {
  Headless h;
  // No key is queued, so the wait for one throws. The box therefore stays on the page for the
  // checks below, since the screen is restored only after a key.
  EXPECT_THROW(F_SHODAT(2, 5, 10, 0x17, 2, "REPORT.TXT", 32, Time(14, 5), Date(1994, 3, 15), 1234),
               plat::ScriptExhausted);
  EXPECT_EQ(Headless::shown_page(), 2);
  EXPECT_EQ(Headless::ch(2, 5, 10), 0xD6);   // single horizontal, double vertical lines
  EXPECT_EQ(Headless::ch(2, 11, 32), 0xBD);
  EXPECT_EQ(Headless::text(2, 5, 11, 13), "\xb4 FILE INFO \xc3");
  EXPECT_EQ(Headless::text(2, 6, 12, 17), "NAME:  REPORT.TXT");
  EXPECT_EQ(Headless::text(2, 7, 12, 17), "DATE:  03/15/94  ");
  EXPECT_EQ(Headless::text(2, 8, 12, 13), "TIME:  14:05 ");
  EXPECT_EQ(Headless::text(2, 9, 12, 12), "SIZE:  1234 ");
  EXPECT_EQ(Headless::text(2, 10, 12, 12), "ATTRIB:  32 ");
  EXPECT_EQ(Headless::attr(2, 10, 31), 0x17);
}

TEST(ShoDat, DirectoryBoxAndYear2000) {
  Headless h;
  EXPECT_THROW(F_SHODAT(0, 3, 0, 0x1F, 1, "DATA", 16, Time(9, 30), Date(2000, 1, 2), 20005),
               plat::ScriptExhausted);
  EXPECT_EQ(Headless::text(0, 3, 1, 18), "\xb4 DIRECTORY INFO \xc3");
  // The year is printed as years since 1900, so 1994 shows as 94 but 2000 as 100, with three
  // digits.
  EXPECT_EQ(Headless::text(0, 5, 2, 17), "DATE:  01/02/100 ");
  EXPECT_EQ(Headless::text(0, 6, 2, 12), "TIME:  09:30");
  EXPECT_EQ(Headless::text(0, 7, 2, 8), "DIRS:  2");
  EXPECT_EQ(Headless::text(0, 8, 2, 9), "FILES:  5");
}

TEST(ShoDat, KeyRestoresTheScreen) {
  Headless h;
  // Each row gets its own letter, A to Y, so a row restored to the wrong place would show in the
  // comparison.
  for (int r = 0; r < 25; ++r) SHOWSTR(0, r, 0, 0x07, std::string(80, static_cast<char>('A' + r)).c_str());
  const std::string before = Headless::screen_utf8(0);
  h.ext(59);  // an extended key is read whole
  F_SHODAT(0, 5, 10, 0x17, 2, "X", 0, 0, 0, 0);
  EXPECT_EQ(Headless::screen_utf8(0), before);
  // An extended key arrives as two codes; a second one left behind would be taken as the next key
  // by whatever reads the keyboard afterwards.
  EXPECT_FALSE(plat::kb_hit());
}

TEST(ShoDat, MouseDoesNotEndTheBox) {
  Headless h;
  h.click(0, 7, 7).key('x');
  F_SHODAT(0, 5, 10, 0x17, 2, "X", 0, 0, 0, 0);
  EXPECT_EQ(h.steps_left(), 0u);  // it waited on past the click for the key
}

TEST(ShoDat, BadPageOrKindDrawsNothing) {
  Headless h;
  // Page 4 and the kinds 3 and 0 are refused. The script is empty, so these calls must also return
  // without waiting for a key, or ScriptExhausted would fail the test.
  F_SHODAT(4, 5, 10, 0x17, 2, "X", 0, 0, 0, 0);
  F_SHODAT(0, 5, 10, 0x17, 3, "X", 0, 0, 0, 0);
  F_SHODAT(0, 5, 10, 0x17, 0, "X", 0, 0, 0, 0);
  EXPECT_EQ(Headless::ch(0, 5, 10), ' ');
}

// ---- SKIPREAD ------------------------------------------------------------------------------

TEST_F(OnDrive, SkipReadSkipsLinesAndStopsAtTheEnd) {
  // The three lines end in CR LF, in LF alone and at the end of the file, one for each way a skip
  // can stop.
  const std::string path = Put("S.TXT", "abc\r\ndef\nlast");
  FILE* f = plat::dos_fopen(path, "rt");
  ASSERT_NE(f, nullptr);
  SKIPREAD(f);
  // Reading 'd' also moves the file on, so the next SKIPREAD starts in the middle of a line and
  // drops only "ef" and the line end.
  EXPECT_EQ(plat::text_getc(f), 'd');
  SKIPREAD(f);
  EXPECT_EQ(plat::text_getc(f), 'l');
  SKIPREAD(f);
  EXPECT_EQ(plat::text_getc(f), EOF);
  SKIPREAD(f);  // at the end: nothing happens
  EXPECT_EQ(plat::text_getc(f), EOF);
  std::fclose(f);
}

// ---- F_VIEW ------------------------------------------------------------------------------------

class View : public OnDrive {
 protected:
  // The text shown on viewer row r (rows 4 to 23), blanks at the end dropped.
  static std::string Row(int page, int r) {
    std::string s = Headless::text(page, r, 1, 78);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  static std::string TopLine(int page) { return Headless::text(page, 0, 75, 5); }
  // Character 0 of the result is row 4 and character 19 is row 23. The column doubles as the right
  // side of the frame, so a file that cannot scroll shows 20 plain frame characters.
  static std::string Bar(int page) {  // column 79, rows 4 to 23
    std::string s;
    for (int r = 4; r <= 23; ++r) s += static_cast<char>(Headless::ch(page, r, 79));
    return s;
  }
};

TEST_F(View, HeaderAndLegend) {
  const std::string path = Lines("T20.TXT", 20);
  Headless h;
  h.key(27);
  EXPECT_EQ(F_VIEW(1, path.c_str(), 0), 1);
  EXPECT_EQ(Headless::text(1, 0, 0, 17), "FILE:  T:\\T20.TXT");
  EXPECT_EQ(Headless::attr(1, 0, 0), 0x4F);
  EXPECT_EQ(Headless::attr(1, 0, 7), 0x74);
  EXPECT_EQ(Headless::text(1, 0, 65, 15), "Top line =    1");  // the number covers the blank
  EXPECT_EQ(Headless::attr(1, 0, 79), 0x74);
  const std::string row1 = "SCROLL:  MOUSE, or \x18,<PgUp>,<HOME>     <ESC>,<RMouse> - exit ";
  EXPECT_EQ(Headless::text(1, 1, 0, static_cast<int>(row1.size())), row1);
  EXPECT_EQ(Headless::text(1, 1, 72, 8), "of    20");
  const std::string row2 = " INFO :            \x19,<PgDn>,<END>      <Alt S> - exchange Screen  ";
  EXPECT_EQ(Headless::text(1, 2, 0, static_cast<int>(row2.size())), row2);
  EXPECT_EQ(Headless::attr(1, 2, 79), 0x4F);
  EXPECT_EQ(Headless::ch(1, 3, 0), 0xC9);
  EXPECT_EQ(Headless::ch(1, 24, 79), 0xBC);
  EXPECT_EQ(Headless::attr(1, 3, 0), 0x7F);
  EXPECT_EQ(Row(1, 4), "Line 1");
  EXPECT_EQ(Headless::attr(1, 4, 1), 0x70);
  EXPECT_EQ(Row(1, 23), "Line 20");
  // Leaving: page 0 shown with the editing cursor shape.
  EXPECT_EQ(Headless::shown_page(), 0);
  EXPECT_FALSE(Headless::cursor_hidden());
}

TEST_F(View, EmptyFile) {
  const std::string path = Put("EMPTY.TXT", "");
  Headless h;
  // With no lines, End and Down must not move the top line below 1 or past it.
  h.ext(kEnd).ext(kDown).key(27);
  EXPECT_EQ(F_VIEW(0, path.c_str(), 0), 1);
  EXPECT_EQ(Headless::text(0, 1, 72, 8), "of     0");
  EXPECT_EQ(TopLine(0), "    1");
  for (int r = 4; r <= 23; ++r) EXPECT_EQ(Row(0, r), "");
  EXPECT_EQ(Headless::attrs(0, 10, 1, 78), std::string(78, '\x70'));
  EXPECT_EQ(Bar(0), std::string(20, '\xba'));
}

TEST_F(View, TwentyLinesDoNotScroll) {
  const std::string path = Lines("T20.TXT", 20);
  Headless h;
  // Twenty lines exactly fill rows 4 to 23, so the last possible top line is 20 - 20 + 1 = 1 and
  // none of the three keys may scroll.
  h.ext(kEnd).ext(kDown).ext(kPgDn).key(27);
  EXPECT_EQ(F_VIEW(0, path.c_str(), 0), 1);
  EXPECT_EQ(TopLine(0), "    1");
  EXPECT_EQ(Row(0, 4), "Line 1");
  EXPECT_EQ(Row(0, 23), "Line 20");
  EXPECT_EQ(Bar(0), std::string(20, '\xba'));
}

TEST_F(View, TwentyOneLinesScrollOnce) {
  const std::string path = Lines("T21.TXT", 21);
  {
    Headless h;
    // The last possible top line is 21 - 20 + 1 = 2. The first Down reaches it and the second must
    // be ignored.
    h.ext(kDown).ext(kDown).key(27);
    EXPECT_EQ(F_VIEW(0, path.c_str(), 0), 1);
    EXPECT_EQ(TopLine(0), "    2");
    EXPECT_EQ(Row(0, 4), "Line 2");
    EXPECT_EQ(Row(0, 23), "Line 21");
    // At the last top line the thumb sits on row 23 in place of the down arrow. At the first one,
    // checked further down, it sits on row 4 in place of the up arrow.
    EXPECT_EQ(Bar(0), "\x1e" + std::string(18, '\xba') + "\xdb");
    EXPECT_EQ(Headless::attr(0, 4, 79), 0x74);
    EXPECT_EQ(Headless::attr(0, 23, 79), 0x7F);
  }
  Headless h;
  h.ext(kDown).ext(kUp).key(27);
  EXPECT_EQ(F_VIEW(0, path.c_str(), 0), 1);
  EXPECT_EQ(TopLine(0), "    1");
  EXPECT_EQ(Row(0, 4), "Line 1");
  EXPECT_EQ(Bar(0), "\xdb" + std::string(18, '\xba') + "\x1f");
}

TEST_F(View, PagesStopAtTheEnds) {
  const std::string path = Lines("T35.TXT", 35);
  {
    Headless h;
    h.ext(kPgDn).key(27);
    F_VIEW(0, path.c_str(), 0);
    EXPECT_EQ(TopLine(0), "   16");
    EXPECT_EQ(Row(0, 23), "Line 35");
  }
  {
    Headless h;
    h.ext(kPgDn).ext(kPgUp).key(27);
    F_VIEW(0, path.c_str(), 0);
    EXPECT_EQ(TopLine(0), "    1");
    EXPECT_EQ(Row(0, 4), "Line 1");
  }
  Headless h;
  h.ext(kEnd).ext(kHome).ext(kEnd).key(27);
  F_VIEW(0, path.c_str(), 0);
  EXPECT_EQ(TopLine(0), "   16");
  EXPECT_EQ(Row(0, 4), "Line 16");
}

TEST_F(View, ThumbFollowsTheTopLine) {
  const std::string path = Lines("T100.TXT", 100);
  Headless h;
  h.ext(kPgDn).key(27);
  F_VIEW(0, path.c_str(), 0);
  // top 20 of 100: row 4 + 20 * 18 / 81 + 1 = 9.
  EXPECT_EQ(Bar(0), "\x1e" + std::string(4, '\xba') + "\xdb" + std::string(13, '\xba') + "\x1f");
}

TEST_F(View, OnlyTheFirst25000LinesOfALongerFile) {
  const std::string path = Lines("BIG.TXT", 25001);
  Headless h;
  h.ext(kEnd).ext(kDown).key(27);
  F_VIEW(0, path.c_str(), 0);
  EXPECT_EQ(Headless::text(0, 1, 72, 8), "of 25000");
  EXPECT_EQ(TopLine(0), "24981");
  EXPECT_EQ(Row(0, 23), "Line 25000");
}

// Empty lines count, a line longer than the 1000-byte buffer is cut (and shown
// in 78 columns), LF alone ends a line too, and Ctrl-Z ends the file.
TEST_F(View, LineRulesOfTextMode) {
  // The literal is split after \x1a because a hex escape would otherwise take the E as another
  // digit. D has no line end before the Ctrl-Z and still counts, which makes five lines: A, the
  // empty one, B, C and D.
  const std::string path = Put("MIXED.TXT", "A\r\n\r\nB" + std::string(3000, 'x') + "\r\nC\nD\x1a" "E\r\nF\r\n");
  Headless h;
  h.key(27);
  F_VIEW(0, path.c_str(), 0);
  EXPECT_EQ(Headless::text(0, 1, 72, 8), "of     5");
  EXPECT_EQ(Row(0, 4), "A");
  EXPECT_EQ(Row(0, 5), "");
  EXPECT_EQ(Row(0, 6), "B" + std::string(77, 'x'));
  // The long line must stop at column 78 and leave the frame whole. Its cut-off rest is dropped,
  // not shown as further lines, which is why C follows directly on row 7.
  EXPECT_EQ(Headless::ch(0, 6, 79), 0xBA);
  EXPECT_EQ(Row(0, 7), "C");
  EXPECT_EQ(Row(0, 8), "D");
  EXPECT_EQ(Row(0, 9), "");
}

TEST_F(View, LastLineWithoutLineEndCounts) {
  const std::string path = Put("NOEOL.TXT", "one\ntwo");
  Headless h;
  h.key(27);
  F_VIEW(0, path.c_str(), 0);
  EXPECT_EQ(Headless::text(0, 1, 72, 8), "of     2");
  EXPECT_EQ(Row(0, 5), "two");
}

TEST_F(View, MissingFileChangesNothing) {
  Headless h;
  // Page 2 is shown first because a completed view ends on page 0; still being on page 2 proves
  // that the failed call did not switch pages.
  SETVPAGE(2);
  EXPECT_EQ(F_VIEW(0, "T:\\NONE.TXT", 1), 0);
  EXPECT_EQ(Headless::shown_page(), 2);
  EXPECT_EQ(Headless::ch(0, 3, 0), ' ');
}

TEST_F(View, AltSShowsTheOtherPage) {
  const std::string path = Lines("T5.TXT", 5);
  {
    Headless h;
    SHOWSTR(0, 0, 0, 0x07, "the screen behind");
    // Only Alt-S is queued, so the script runs out inside the pause, while page 0 and its prompt
    // are still on the screen.
    h.ext(kAltS);
    EXPECT_THROW(F_VIEW(1, path.c_str(), 0), plat::ScriptExhausted);
    EXPECT_EQ(Headless::shown_page(), 0);
    EXPECT_EQ(Headless::text(0, 0, 0, 20), " Strike any key or m");
    EXPECT_EQ(Headless::attr(0, 0, 1), 0x0C);
  }
  Headless h;
  SHOWSTR(0, 0, 0, 0x07, "the screen behind");
  // The x ends the pause and goes no further. Down and Esc are then read by the viewer again, and
  // the prompt on page 0 has given way to the text it covered.
  h.ext(kAltS).key('x').ext(kDown).key(27);
  EXPECT_EQ(F_VIEW(1, path.c_str(), 0), 1);
  EXPECT_EQ(Headless::text(0, 0, 0, 17), "the screen behind");
  EXPECT_EQ(h.steps_left(), 0u);
}

TEST_F(View, AltSDoesNothingOnOnePage) {
  const std::string path = Lines("T5.TXT", 5);
  Headless h;
  // The last argument, 1, switches the exchange off. If Alt-S still paused, the pause would
  // swallow the Esc and the viewer would run out of script.
  h.ext(kAltS).key(27);  // no key is needed for a pause that never comes
  EXPECT_EQ(F_VIEW(1, path.c_str(), 1), 1);
  // Columns 39 to 65 are where the legend offers Alt S when the last argument is 0.
  EXPECT_EQ(Headless::text(1, 2, 39, 27), std::string(27, ' '));
  EXPECT_EQ(Headless::text(1, 2, 0, 7), " INFO :");
}

// ---- F_VIEW with the mouse ----------------------------------------------------------------

TEST_F(View, LegendZonesAreKeys) {
  const std::string path = Lines("T50.TXT", 50);
  // This local Row hides the fixture's Row function within the test. The columns are the places of
  // the legend's key names: on row 2, 30 lies in <END>, 21 in <PgDn> and 19 on the down arrow; on
  // row 1, 28 starts <HOME>. With 50 lines, End gives 50 - 20 + 1 = 31.
  struct Row {
    int row, col;
    const char* top;
  } rows[] = {{2, 30, "   31"}, {2, 21, "   21"}, {2, 19, "    2"}, {1, 28, "    1"}};
  for (const Row& r : rows) {
    Headless h;
    // End first for the rows that go up, so that Home and PgUp have somewhere to go.
    if (r.row == 1) h.ext(kEnd);
    // The release follows the press at once, so the key acts once and does not repeat.
    h.press(0, r.row, r.col).release(0, r.row, r.col).key(27);
    F_VIEW(0, path.c_str(), 0);
    EXPECT_EQ(TopLine(0), r.top) << r.row << "," << r.col;
  }
}

TEST_F(View, ScrollBarClicks) {
  const std::string path = Lines("T100.TXT", 100);
  struct Row {
    // From the top of 100 lines, row 23 is the down arrow and moves one line, row 15 is below the
    // thumb and moves a page, and row 4 leaves the top line where it is.
    int row;
    const char* top;
  } rows[] = {{23, "    2"}, {15, "   21"}, {4, "    1"}};
  for (const Row& r : rows) {
    Headless h;
    h.press(0, r.row, 79).release(0, r.row, 79).key(27);
    F_VIEW(0, path.c_str(), 0);
    EXPECT_EQ(TopLine(0), r.top) << r.row;
  }
}

// A held button repeats its key; the pause starts at 100 ms and shrinks by 2 ms
// while the pointer stays on the cell.
TEST_F(View, HeldButtonRepeatsFaster) {
  const std::string path = Lines("T100.TXT", 100);
  Headless h;
  // The press and the three waits each move down one line, taking the top line from 1 to 5. The
  // four pauses add up to 100 + 98 + 96 + 94 = 388 ms, and the upper bound below allows 100 ms
  // more.
  h.press(0, 23, 79).wait(0).wait(0).wait(0).release(0, 23, 79).key(27);
  const int64_t start = h.now_ms();
  F_VIEW(0, path.c_str(), 0);
  EXPECT_EQ(TopLine(0), "    5");
  const int64_t paused = h.now_ms() - start;
  EXPECT_GE(paused, 100 + 98 + 96 + 94);
  EXPECT_LT(paused, 100 + 98 + 96 + 94 + 100);
}

// The right button ends the viewer; its release must not reach the caller.
TEST_F(View, RightButtonEndsWithoutLeakingItsRelease) {
  const std::string path = Lines("T5.TXT", 5);
  Headless h;
  // No Esc is queued, so the right button alone has to end the viewer. The release is a step of
  // its own, and steps_left of 0 shows that it was used up before the return.
  h.press(1, 10, 10).release(1, 10, 10);
  EXPECT_EQ(F_VIEW(0, path.c_str(), 0), 1);
  EXPECT_EQ(h.steps_left(), 0u);
  // The 9s make sure the zeros checked below were written by M_RETURN and were not there from the
  // start.
  int16_t left = 9, right = 9, hm = 0, vm = 0;
  M_RETURN(&left, &right, &hm, &vm);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
  EXPECT_FALSE(plat::mouse_pointer_visible());
}

}  // namespace
