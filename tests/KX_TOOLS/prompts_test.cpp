// The prompts on the headless screen: edit scripts in, text and cells out, for
// the line editor, the number prompt, the any-key pause, the save-name
// confirmation on a temporary drive, and the free-space test.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KX_TOOLS/kx_tools.h"
#include "platform/dosfs.h"
#include "platform/dosfs_extra.h"
#include "platform/headless.h"
#include "platform/mouse.h"
#include "tests/KX_TOOLS/script_keys.h"
#include "tests/support/test_support.h"

namespace {

using kxtest::Ext;
using plat::Headless;

// Yellow on blue: background 1, foreground Eh, which is colour 6 plus the intensity bit 08h.
constexpr int kAttr = 0x1E;

// The cells from (row, col) on hold exactly `want`.
::testing::AssertionResult Shows(int page, int row, int col, const std::string& want) {
  // Reads as many cells as `want` has characters, so blanks at its end are compared too, while
  // anything further right goes unnoticed.
  std::string got = Headless::text(page, row, col, static_cast<int>(want.size()));
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << row << "," << col << ") shows \"" << got
                                       << "\", not \"" << want << "\"";
}

// ---- STR_EDIT ---------------------------------------------------------------------

struct EditCase {
  // Also the source of the test's name, so two labels must still differ once their punctuation has
  // become underscores.
  const char* what;
  const char* text;
  // May lie beyond the text: position 9 on "AB" edits at the end, and a typed X gives "ABX".
  int cursor;
  // Counts characters without the closing NUL: "ABC" with a maximum of 3 is already full.
  int maxlen;
  std::vector<int> script;   // kxtest::Ext(scan) for extended keys
  // 1 when the text was accepted, 0 when Esc gave it up.
  int result;
  const char* after;
  int beeps;
};

// googletest prints a failing parameter through this operator; without it the message would show
// the bytes of the struct.
std::ostream& operator<<(std::ostream& o, const EditCase& c) { return o << c.what; }

class StrEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(StrEdit, ScriptGivesText) {
  const EditCase& c = GetParam();
  Headless h;
  // The whole script is loaded before the call, because the editor takes its keys from it and a
  // wait with nothing left throws ScriptExhausted.
  kxtest::Play(h, c.script);
  char buf[100];
  std::strcpy(buf, c.text);
  EXPECT_EQ(STR_EDIT(0, 5, 10, kAttr, buf, static_cast<int16_t>(c.cursor),
                     static_cast<int16_t>(c.maxlen)),
            c.result);
  EXPECT_STREQ(buf, c.after);
  EXPECT_EQ(h.bells(), c.beeps);
  // Afterwards the text shows in the attribute, not reversed, and the cursor is hidden.
  const size_t n = std::strlen(c.after);
  EXPECT_EQ(Headless::text(0, 5, 10, static_cast<int>(n)), c.after);
  // One attribute byte per cell, so a single character left reversed fails the comparison.
  EXPECT_EQ(Headless::attrs(0, 5, 10, static_cast<int>(n)), std::string(n, char(kAttr)));
  EXPECT_TRUE(Headless::cursor_hidden());
}

const int kEnter = 13, kEsc = 27, kBs = 8, kCtrlEnter = 10;
// Ext keeps a scan code apart from the character of the same number: 83 is also 'S', yet Ext(83)
// has to arrive as Del.
const int kHome = Ext(71), kLeft = Ext(75), kRight = Ext(77), kEnd = Ext(79), kIns = Ext(82),
          kDel = Ext(83), kCtrlLeft = Ext(115), kCtrlRight = Ext(116), kCtrlEnd = Ext(117),
          kCtrlHome = Ext(119);

// The editor starts in overstrike. In "insert past maximum" Ins turns inserting on and Left goes
// to position 2, but "ABC" already fills its 3 places, so X and Y beep once each and change
// nothing. In "ctrl-home" the two characters before the cursor go, the cursor lands at 0, and X
// then replaces C: "XDE". The Esc cases expect the text from before the call, even after it grew
// or was cleared.
INSTANTIATE_TEST_SUITE_P(
    Keys, StrEdit,
    ::testing::Values(
        EditCase{"full field beeps", "ABC", 3, 3, {'X', kEnter}, 1, "ABC", 1},
        EditCase{"overstrike", "ABC", 3, 3, {kLeft, 'X', kEnter}, 1, "ABX", 0},
        EditCase{"insert past maximum", "ABC", 3, 3, {kIns, kLeft, 'X', 'Y', kEnter}, 1, "ABC", 2},
        EditCase{"insert in the middle", "ABC", 1, 10, {kIns, 'X', kEnter}, 1, "AXBC", 0},
        EditCase{"Ins toggles back", "ABC", 1, 10, {kIns, kIns, 'X', kEnter}, 1, "AXC", 0},
        EditCase{"overstrike grows at end", "AB", 2, 5, {'C', 'D', kEnter}, 1, "ABCD", 0},
        EditCase{"backspace", "ABCD", 2, 10, {kBs, kEnter}, 1, "ACD", 0},
        EditCase{"backspace at start", "ABCD", 0, 10, {kBs, kEnter}, 1, "ABCD", 0},
        EditCase{"delete", "ABCD", 1, 10, {kDel, kEnter}, 1, "ACD", 0},
        EditCase{"delete at end", "ABCD", 4, 10, {kDel, kEnter}, 1, "ABCD", 0},
        EditCase{"ctrl-end", "ABCDE", 2, 10, {kCtrlEnd, kEnter}, 1, "AB", 0},
        EditCase{"ctrl-home", "ABCDE", 2, 10, {kCtrlHome, 'X', kEnter}, 1, "XDE", 0},
        EditCase{"home and end", "ABC", 1, 10, {kEnd, 'D', kHome, 'Z', kEnter}, 1, "ZBCD", 0},
        EditCase{"right stops at end", "AB", 1, 10, {kRight, kRight, kRight, 'X', kEnter}, 1, "ABX", 0},
        EditCase{"left stops at start", "AB", 1, 10, {kLeft, kLeft, 'X', kEnter}, 1, "XB", 0},
        EditCase{"cursor beyond text", "AB", 9, 10, {'X', kEnter}, 1, "ABX", 0},
        EditCase{"other keys ignored", "AB", 0, 10, {200, 7, Ext(59), 'X', kEnter}, 1, "XB", 0},
        EditCase{"ctrl-enter accepts", "ABC", 0, 10, {'Q', kCtrlEnter}, 1, "QBC", 0},
        EditCase{"esc restores", "ABC", 0, 10, {'X', 'Y', kIns, 'Z', kDel, kEsc}, 0, "ABC", 0},
        EditCase{"esc after growing", "AB", 2, 10, {'C', 'D', 'E', kEsc}, 0, "AB", 0},
        EditCase{"esc after clearing", "ABC", 0, 10, {kCtrlEnd, kEsc}, 0, "ABC", 0}),
    [](const auto& info) {
      std::string s = info.param.what;
      // googletest accepts only letters, digits and underscores in a parameter name: "ctrl-end"
      // becomes "ctrl_end".
      for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

// Word moves stop at '.', '\' and ':' of a path; the character typed in
// overstrike shows where the cursor stood.
TEST(StrEditWords, CtrlLeftAndRightStopAtPathParts) {
  const std::string path = "C:\\DATA\\FILE.TXT";
  // Indexes into the path: '.' is at 12, the backslashes at 7 and 2, ':' at 1. The first Ctrl-Left
  // starts from 16, just behind the last T.
  const int left_stops[] = {12, 7, 2, 1, 0};
  for (int n = 1; n <= 5; ++n) {
    Headless h;
    // Parentheses make n copies of the key; braces would mean a list of two numbers.
    std::vector<int> script(static_cast<size_t>(n), kCtrlLeft);
    // Overstrike replaces one character and shifts nothing, so the index of '#' in the result is
    // the cursor's index.
    script.push_back('#');
    script.push_back(kEnter);
    kxtest::Play(h, script);
    char buf[40];
    std::strcpy(buf, path.c_str());
    ASSERT_EQ(STR_EDIT(0, 0, 0, kAttr, buf, 16, 30), 1);
    std::string want = path;
    want[static_cast<size_t>(left_stops[n - 1])] = '#';
    EXPECT_EQ(buf, want) << n << " Ctrl-Left";
  }
  // The same four marks in rising order, this time starting from position 0.
  const int right_stops[] = {1, 2, 7, 12};
  for (int n = 1; n <= 4; ++n) {
    Headless h;
    std::vector<int> script(static_cast<size_t>(n), kCtrlRight);
    script.push_back('#');
    script.push_back(kEnter);
    kxtest::Play(h, script);
    char buf[40];
    std::strcpy(buf, path.c_str());
    ASSERT_EQ(STR_EDIT(0, 0, 0, kAttr, buf, 0, 30), 1);
    std::string want = path;
    want[static_cast<size_t>(right_stops[n - 1])] = '#';
    EXPECT_EQ(buf, want) << n << " Ctrl-Right";
  }
}

// While editing, the text shows reversed with the cursor on the edit position,
// and a deletion leaves character 0 in the freed cell.
TEST(StrEditScreen, ReversedWhileEditingAndFreedCellsZero) {
  Headless h;
  // The dots make the freed cell recognisable: without them a cell that was never rewritten could
  // pass for one that was cleared.
  SHOWSTR(0, 3, 20, 0x07, "..........");
  h.key(8);  // Backspace at position 2, then the script runs out
  char buf[20] = "ABCD";
  // Running out of keys leaves the editor in the middle of its work, which is the only way to see
  // the reversed text; a normal return redraws it in the plain attribute.
  EXPECT_THROW(STR_EDIT(0, 3, 20, kAttr, buf, 2, 10), plat::ScriptExhausted);
  // The zero is appended as a character because a "\0" inside the literal would end the string
  // there and only three cells would be compared.
  EXPECT_EQ(Headless::text(0, 3, 20, 4), std::string("ACD") + '\0');
  // Background 1 and colour 6 change places, giving 61h, and the intensity bit 08h stays with the
  // foreground: 69h.
  EXPECT_EQ(Headless::attrs(0, 3, 20, 3), std::string(3, char(0x69)));  // 1Eh reversed, intensity kept
  // The freed cell has left the reversed field: it carries the plain attribute, no longer the 07h
  // of the dots.
  EXPECT_EQ(Headless::attr(0, 3, 23), kAttr);
  int row, col;
  Headless::cursor(0, row, col);
  EXPECT_EQ(row, 3);
  // Backspace at position 2 removes B and steps back to position 1, which is column 20 + 1.
  EXPECT_EQ(col, 21);
  EXPECT_FALSE(Headless::cursor_hidden());
}

TEST(StrEditMouse, LeftAcceptsRightCancels) {
  {
    Headless h;
    // Z replaces A before the click, so the text tells the two buttons apart: "ZB" was accepted,
    // "AB" was restored. The click at (10, 10) is far from the field, so its place does not
    // matter.
    h.key('Z').click(0, 10, 10);
    char buf[10] = "AB";
    EXPECT_EQ(STR_EDIT(0, 0, 0, kAttr, buf, 0, 5), 1);
    EXPECT_STREQ(buf, "ZB");
  }
  {
    Headless h;
    h.key('Z').click(1, 10, 10);
    char buf[10] = "AB";
    EXPECT_EQ(STR_EDIT(0, 0, 0, kAttr, buf, 0, 5), 0);
    EXPECT_STREQ(buf, "AB");
  }
}

// A prompt opened while a button is still down (a legend acted on at its press, as
// the browser's Goto): that press's release is neither Enter nor Esc; the next
// click is.
TEST(PromptsOpenedByAPress, TheOpeningReleaseIsNoAnswer) {
  const struct {
    const char* what;
    int button;
    // Runs one prompt and returns its result, or -9 when the text is not the expected one, so that
    // a single comparison checks both.
    std::function<int()> run;
    int result;
    size_t left;   // steps of the script left: the any-key pause ends on the key
  } cases[] = {
      {"STR_EDIT, left", 0, [] {
         char buf[10] = "AB";
         int r = STR_EDIT(0, 0, 0, kAttr, buf, 0, 5);
         // "7B" proves that the prompt was still open when '7' came. Had the opening release
         // counted as Enter or Esc, the text would still be "AB" and the case would give -9.
         return std::string(buf) == "7B" ? r : -9;
       }, 1, 0},
      {"STR_EDIT, right", 1, [] {
         char buf[10] = "AB";
         int r = STR_EDIT(0, 0, 0, kAttr, buf, 0, 5);
         return std::string(buf) == "7B" ? r : -9;
       }, 1, 0},
      {"GET_LSTR", 0, [] {
         char buf[11] = "";
         int r = GET_LSTR(0, 2, 0, 0x47, "GO TO RECORD NUMBER:", buf, 1, 99, 10);
         return std::string(buf) == "7" ? r : -9;
       }, 1, 0},
      {"STRK_ANY", 0, [] {
         // There is no result or text to look at here, so the steps left decide: the key ends the
         // pause and leaves the press and release of the last click, 2 steps. Ending on the
         // opening release would leave the key as well.
         STRK_ANY(0, 10, 10, kAttr);
         return 1;
       }, 1, 2},
  };
  for (const auto& c : cases) {
    Headless h;
    M_EXIST();   // the driver's reset comes first in a program, never under a held button
    plat::mouse_feed({plat::MouseEvent::Press, static_cast<uint8_t>(c.button), 23, 60});
    // Function 3 of the mouse driver reports the position and, in bx, the buttons held: bit 0 for
    // left, bit 1 for right.
    int16_t ax = 3, bx = 0, cx = 0, dx = 0;
    M_STATUS(&ax, &bx, &cx, &dx);
    // Without a button really held at this point the release in the script would prove nothing, so
    // the case stops here.
    ASSERT_EQ(bx, 1 << c.button) << c.what;
    h.wait(400).release(c.button, 23, 60).key('7').click(0, 10, 10);
    EXPECT_EQ(c.run(), c.result) << c.what;
    EXPECT_EQ(h.steps_left(), c.left) << c.what << ": ended on the opening release";
  }
}

TEST(StrEditPage, InvalidPageDrawsNothing) {
  Headless h;
  char buf[10] = "AB";
  // The script is empty, so these calls must also return before they wait for a key; a wait would
  // throw.
  EXPECT_EQ(STR_EDIT(4, 0, 0, kAttr, buf, 0, 5), -1);
  EXPECT_EQ(STR_EDIT(-1, 0, 0, kAttr, buf, 0, 5), -1);
  EXPECT_EQ(GET_LSTR(4, 0, 0, kAttr, "N:", buf, 0, 9, 5), -1);
  // Row 0, column 0 is where all three calls would have drawn: "AB" from the editor, "N:" from the
  // number prompt.
  EXPECT_EQ(Headless::text(0, 0, 0, 2), "  ");
}

// ---- GET_LSTR ----------------------------------------------------------------------

struct NumberCase {
  const char* what;
  const char* start;
  // Both ends belong to the range. Empty text and text of zeros and blanks are accepted even when
  // 0 lies outside it.
  int32_t min, max;
  std::vector<int> script;
  int result;
  // The text as typed, not a tidied number: " 7" keeps its blank.
  const char* after;
  int beeps;
};

std::ostream& operator<<(std::ostream& o, const NumberCase& c) { return o << c.what; }

class GetLstr : public ::testing::TestWithParam<NumberCase> {};

TEST_P(GetLstr, RangeAndZeroRule) {
  const NumberCase& c = GetParam();
  Headless h;
  kxtest::Play(h, c.script);
  char buf[20];
  std::strcpy(buf, c.start);
  EXPECT_EQ(GET_LSTR(0, 2, 0, 0x47, "WIDTH:", buf, c.min, c.max, 10), c.result);
  EXPECT_STREQ(buf, c.after);
  EXPECT_EQ(h.bells(), c.beeps);
  // The label stays on the screen after the prompt has ended, by Esc as well as by Enter.
  EXPECT_EQ(Headless::text(0, 2, 0, 6), "WIDTH:");
}

// A refused text beeps and is edited again with the cursor at the start, which is why Ctrl-End
// clears "13" before the 9 is typed. Esc then goes back to the text of that last round, not to the
// first one: "saturates not wraps" ends with 4294967297 although it began empty. In "saturates at
// top" 9999999999 is held at 2147483647, equals the maximum and passes, while the buffer keeps the
// ten nines.
INSTANTIATE_TEST_SUITE_P(
    Numbers, GetLstr,
    ::testing::Values(
        NumberCase{"in range", "", 1, 12, {'7', kEnter}, 1, "7", 0},
        NumberCase{"above range retried", "", 1, 12, {'1', '3', kEnter, kCtrlEnd, '9', kEnter}, 1, "9", 1},
        NumberCase{"letters retried", "", 1, 12, {'a', 'b', 'c', kEnter, kCtrlEnd, '5', kEnter}, 1, "5", 1},
        NumberCase{"zero outside range", "", 1, 12, {'0', kEnter}, 1, "0", 0},
        NumberCase{"empty text", "", 1, 12, {kEnter}, 1, "", 0},
        NumberCase{"zeros and blanks", "", 1, 12, {'0', ' ', '0', kEnter}, 1, "0 0", 0},
        NumberCase{"leading blank", "", 1, 12, {' ', '7', kEnter}, 1, " 7", 0},
        NumberCase{"minus zero is not zeros", "", 1, 12, {'-', '0', kEnter, kCtrlEnd, kEnter}, 1, "", 1},
        NumberCase{"negative range", "", -5, -1, {'-', '3', kEnter}, 1, "-3", 0},
        NumberCase{"esc cancels a bad text", "99", 1, 12, {kEsc}, 0, "99", 0},
        NumberCase{"esc after edits", "5", 1, 12, {'1', '3', kEsc}, 0, "5", 0},
        // 2^32 + 1 must not wrap round to 1 and pass.
        NumberCase{"saturates not wraps", "", 1, 1000000000,
                   {'4', '2', '9', '4', '9', '6', '7', '2', '9', '7', kEnter, kEsc}, 0, "4294967297", 1},
        NumberCase{"saturates at top", "", 1, 2147483647,
                   {'9', '9', '9', '9', '9', '9', '9', '9', '9', '9', kEnter}, 1, "9999999999", 0}),
    [](const auto& info) {
      std::string s = info.param.what;
      for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

// ---- STRK_ANY -------------------------------------------------------------------------

TEST(StrkAny, ShowsMessageThenRestoresCells) {
  const std::string msg = " Strike any key or mouse button to continue. ";
  {
    Headless h;
    // 60 cells against a message of 45, so the later comparison also covers cells to the right of
    // it.
    SHOWSTR(1, 10, 5, 0x07, std::string(60, 'x').c_str());
    // With no key in the script the pause throws while its message is still up, so the message can
    // be examined.
    EXPECT_THROW(STRK_ANY(1, 10, 5, 0x4F), plat::ScriptExhausted);
    EXPECT_EQ(Headless::text(1, 10, 5, static_cast<int>(msg.size())), msg);
    EXPECT_EQ(Headless::attr(1, 10, 5), 0x4F);
    EXPECT_EQ(Headless::shown_page(), 1);
    EXPECT_TRUE(Headless::cursor_hidden());
  }
  // The three ways to end the pause: an extended key, the left button and the right button.
  for (int by_mouse = 0; by_mouse < 3; ++by_mouse) {
    Headless h;
    if (by_mouse == 0) h.ext(59);
    if (by_mouse == 1) h.click(0, 3, 3);
    if (by_mouse == 2) h.click(1, 3, 3);
    SHOWSTR(1, 10, 5, 0x07, std::string(60, 'x').c_str());
    STRK_ANY(1, 10, 5, 0x4F);
    EXPECT_EQ(Headless::text(1, 10, 5, 60), std::string(60, 'x'));
    EXPECT_EQ(Headless::attrs(1, 10, 5, 60), std::string(60, '\x07'));
    // The click is used up whole, release included, so none of it can answer the caller's next
    // prompt.
    EXPECT_EQ(h.steps_left(), 0u);
    // An extended key is read whole: no scan code is left behind for the caller.
    EXPECT_FALSE(plat::kb_hit());
  }
}

TEST(StrkAny, InvalidPageOnlyWaits) {
  Headless h;
  h.key('a');
  // The bad page suppresses the drawing but not the wait: the key is still consumed.
  STRK_ANY(-1, 0, 0, 0x4F);
  EXPECT_EQ(Headless::screen_utf8(0), Headless::screen_utf8(1));  // both still blank
  EXPECT_EQ(h.steps_left(), 0u);
}

// ---- F_TSTNAM --------------------------------------------------------------------------

class TstNam : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two letters for one folder: C is the current drive and T the one the tests name.
    plat::set_drive_map("C=" + dir_.path() + ";T=" + dir_.path());
    // Drives count from A = 0 here, so 2 is C.
    plat::set_drive(2);
    plat::change_dir("\\");
    kxtest::WriteFile(dir_.file("OLD.TXT"), "old\r\n");
    kxtest::MakeDirs(dir_.path() + "/SUB");
  }
  // Runs before dir_ is destroyed, so the map does not outlive the folder it points to.
  void TearDown() override { plat::set_drive_map(""); }

  int Run(const std::string& name, bool append) {
    // The cursor is passed as the length of the name, so keys typed by a test go on at its end.
    // The maximum of 79 leaves one byte of buf_ for the NUL.
    std::strcpy(buf_, name.c_str());
    return F_TSTNAM(0, 21, 0x1F, buf_, "record data", static_cast<int16_t>(name.size()),
                    append ? 1 : 0, 79);
  }
  kxtest::TempDir dir_;
  // A member, so that a test can look at the edited name after Run has returned.
  char buf_[80];
};

TEST_F(TstNam, HeaderRowsAndEditColumn) {
  Headless h;
  h.key('X');
  EXPECT_THROW(Run("T:\\NEW.TXT", true), plat::ScriptExhausted);
  EXPECT_EQ(Headless::text(0, 21, 0, 22), "Saving record data to ");
  // Column 22 is the length of "Saving record data to "; the last X is the key from the script,
  // added at the end of the name.
  EXPECT_EQ(Headless::text(0, 21, 22, 11), "T:\\NEW.TXTX");
  // Characters 1Bh and 1Ah are the left and right arrows of the PC character set, B3h the vertical
  // line. The row is compared over all 80 columns, so old text behind the help must be gone.
  const std::string help = "Edit name if desired.          \xb3  Cursor:  <\x1b>,<\x1a>,<^\x1b>,<^\x1a>,<HOME>,<END>";
  EXPECT_EQ(Headless::row_text(0, 22), help + std::string(80 - help.size(), ' '));
  EXPECT_TRUE(Shows(0, 23, 0, "<ENTER>,<LMouse> = Save file   \xb3  Insert:  <INS> toggles Insert/Overstrike"));
  EXPECT_TRUE(Shows(0, 24, 0, "<ESC>,  <RMouse> = Skip save   \xb3  Delete:  <DEL>,<BkSp>,<^HOME>,<^END>"));
  EXPECT_EQ(Headless::attr(0, 24, 79), 0x1F);
}

TEST_F(TstNam, NewNameIsWritten) {
  Headless h;
  h.key(13);
  EXPECT_EQ(Run("T:\\NEW.TXT", true), 1);
  EXPECT_EQ(h.bells(), 0);
}

TEST_F(TstNam, NameWithoutDriveTestsNoPath) {
  Headless h;
  h.key(13);
  // The folder NOPE does not exist here either, yet without a drive letter the name is accepted at
  // once.
  EXPECT_EQ(Run("NOPE\\NEW.TXT", false), 1);
}

TEST_F(TstNam, EscSkips) {
  Headless h;
  h.key('Z').key(27);
  EXPECT_EQ(Run("T:\\NEW.TXT", true), 0);
  // Z had made it "NEW.TXTZ"; Esc takes that back in the caller's buffer.
  EXPECT_STREQ(buf_, "T:\\NEW.TXT");
}

TEST_F(TstNam, MissingFolderIsReportedAndEditedAgain) {
  Headless h;
  h.key(13);
  EXPECT_THROW(Run("T:\\NOPE\\X.SET", true), plat::ScriptExhausted);
  EXPECT_EQ(h.bells(), 1);
  // The message names the folder only, without the file name and its backslash.
  const std::string msg = " T:\\NOPE PATH DOES NOT EXIST.  DEFINE A GOOD PATH.";
  EXPECT_EQ(Headless::text(0, 21, 1, static_cast<int>(msg.size())), msg);
  EXPECT_EQ(Headless::attr(0, 21, 1), 0xE0);  // 1Fh with all eight bits inverted
  EXPECT_EQ(Headless::text(0, 23, 30, 8), " Strike ");
}

TEST_F(TstNam, MissingFolderThenFixedName) {
  Headless h;
  // Enter: path message; a key; the name is edited again: cut "NOPE\X.SET" and type a good one.
  h.key(13).key(' ');
  // The name comes back with the cursor at its end, position 13. Ten steps left reach position 3,
  // just behind "T:\", and Ctrl-End cuts the rest.
  for (int i = 0; i < 10; ++i) h.ext(75);
  h.ext(117).keys("SUB\\A.SET").key(13);
  EXPECT_EQ(Run("T:\\NOPE\\X.SET", true), 1);
  EXPECT_STREQ(buf_, "T:\\SUB\\A.SET");
  EXPECT_EQ(h.bells(), 1);
}

TEST_F(TstNam, RootAndDriveOnlyPathsExist) {
  // In turn: the root, a drive with no folder at all, and the folder SUB written in lower case,
  // which must be found all the same.
  for (const char* name : {"T:\\NEW.TXT", "T:NEW.TXT", "t:\\sub\\NEW.TXT"}) {
    Headless h;
    h.key(13);
    EXPECT_EQ(Run(name, true), 1) << name;
    EXPECT_EQ(h.bells(), 0) << name;
  }
}

TEST_F(TstNam, UnmappedDriveIsAMissingPath) {
  Headless h;
  // Enter brings the path message, the blank dismisses it, and Esc leaves the second edit.
  h.key(13).key(' ').key(27);
  EXPECT_EQ(Run("Q:\\X.SET", true), 0);
  EXPECT_EQ(h.bells(), 1);
}

// ".." climbs no higher than the drive's root: the host's /etc is never reached.
TEST_F(TstNam, DotDotStaysInsideTheDrive) {
  Headless h;
  h.key(13);
  EXPECT_THROW(Run("T:\\..\\..\\..\\..\\..\\etc\\passwd", true), plat::ScriptExhausted);
  // The message repeats the path as typed, with its dots. Had the climb reached the host, the
  // folder would have been found and this message would not appear.
  EXPECT_EQ(Headless::text(0, 21, 1, 30), " T:\\..\\..\\..\\..\\..\\etc PATH DO");
}

struct ExistsCase {
  const char* what;
  bool append;
  // The keys or clicks after the Enter that accepts the name.
  std::vector<int> decision;
  int result;
};

std::ostream& operator<<(std::ostream& o, const ExistsCase& c) { return o << c.what; }

// The fixture supplies the drive and Run; WithParamInterface adds only the parameter, where
// TestWithParam would bring in a second Test base.
class TstNamExists : public TstNam, public ::testing::WithParamInterface<ExistsCase> {};

TEST_P(TstNamExists, Decision) {
  const ExistsCase& c = GetParam();
  Headless h;
  h.key(13);
  kxtest::Play(h, c.decision);
  EXPECT_EQ(Run("T:\\OLD.TXT", c.append), c.result);
  // The bell rings once, for the existing file; keys that the question ignores do not beep.
  EXPECT_EQ(h.bells(), 1);
}

// Without the append flag Alt-Enter and 'x' are passed over and the Enter behind them overwrites,
// result 1. "space edits again" returns to the name, where Esc then skips the save.
INSTANTIATE_TEST_SUITE_P(
    Existing, TstNamExists,
    ::testing::Values(ExistsCase{"enter overwrites", true, {13}, 1},
                      ExistsCase{"esc skips", true, {27}, 0},
                      ExistsCase{"alt_enter appends", true, {Ext(28)}, 2},
                      ExistsCase{"alt_enter ignored without append", false, {Ext(28), 'x', 13}, 1},
                      ExistsCase{"space edits again", true, {' ', 27}, 0},
                      ExistsCase{"left button overwrites", true, {kxtest::kLeftClick}, 1},
                      ExistsCase{"right button skips", false, {kxtest::kRightClick}, 0}),
    [](const auto& info) {
      std::string s = info.param.what;
      for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST_F(TstNam, ExistsScreenWithAndWithoutAppend) {
  for (bool append : {true, false}) {
    Headless h;
    h.key(13);
    EXPECT_THROW(Run("T:\\OLD.TXT", append), plat::ScriptExhausted);
    EXPECT_EQ(Headless::text(0, 21, 0, 27), "T:\\OLD.TXT ALREADY EXISTS. ");
    EXPECT_TRUE(Shows(0, 23, 0, "<SPACE>  Change file name  \xb3    <ENTER>      Overwrite file"));
    // The left half is the same in both forms; only the 28 cells behind it depend on the append
    // flag.
    EXPECT_EQ(Headless::text(0, 24, 0, 28), "<ESCape> Skip save         \xb3");
    EXPECT_EQ(Headless::text(0, 24, 28, 28),
              append ? "    <ALT ENTER>  Append file" : std::string(28, ' '));
  }
}

TEST(TstNamPage, InvalidPage) {
  Headless h;
  char buf[20] = "X";
  EXPECT_EQ(F_TSTNAM(4, 21, 0x1F, buf, "x", 0, 0, 10), -1);
}

// ---- DISKFREE ------------------------------------------------------------------------------

class DiskFree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook answers in place of a real drive and holds a pointer to this fixture, so TearDown
    // must remove it before the fixture goes.
    plat::set_free_space_hook([this](int drive) {
      asked_ = drive;
      return free_;
    });
  }
  void TearDown() override { plat::set_free_space_hook(nullptr); }
  int64_t free_ = 1000;
  // A value that no test passes as a drive, so a hook that was never called shows up.
  int asked_ = -99;
};

TEST_F(DiskFree, ComparesNeededWithFreeBytes) {
  // Equal amounts are enough. Free space of -1 counts as none, yet a need of 0 is still met.
  // 5000000000 cut to 32 bits would be 705032704, less than the 2147483647 needed, so that row
  // fails if the comparison is narrowed.
  struct Row {
    int64_t free;
    int32_t needed;
    int result;
    int beeps;
  } rows[] = {{1000, 1000, 1, 0}, {1000, 999, 1, 0}, {1000, 1001, 0, 1}, {-1, 1, 0, 1},
              {-1, 0, 1, 0},      {5000000000LL, 2147483647, 1, 0}};
  for (const Row& r : rows) {
    Headless h;
    free_ = r.free;
    EXPECT_EQ(DISKFREE(-1, 3, r.needed), r.result) << r.free << " " << r.needed;
    EXPECT_EQ(h.bells(), r.beeps);
    EXPECT_EQ(asked_, 3);
    EXPECT_EQ(Headless::text(0, 4, 0, 1), " ");  // page -1 draws no box
  }
}

TEST_F(DiskFree, BoxOnAValidPage) {
  Headless h;
  free_ = 10;
  EXPECT_EQ(DISKFREE(2, 0, 123456), 0);
  EXPECT_EQ(Headless::shown_page(), 2);
  // DAh and D9h are the single-line corners at top left and bottom right: the box covers rows 4 to
  // 8 over the full width.
  EXPECT_EQ(Headless::ch(2, 4, 0), 0xDA);
  EXPECT_EQ(Headless::ch(2, 8, 79), 0xD9);
  EXPECT_TRUE(Shows(2, 5, 3, "There is insufficient disk space to successfully run this program."));
  EXPECT_TRUE(Shows(2, 6, 3, "Delete files or move them to another drive until at least"));
  EXPECT_TRUE(Shows(2, 7, 5, "123456 bytes of disk space is available. "));
  EXPECT_EQ(Headless::attr(2, 7, 5), 0x17);
  EXPECT_EQ(h.bells(), 1);
}

TEST(DiskFreeReal, RealDriveHasRoomForOneByte) {
  kxtest::TempDir dir;
  plat::set_drive_map("C=" + dir.path());
  // DISKFREE is asked about drive 0 below, the current one, so C has to be made current first.
  plat::set_drive(2);
  Headless h;
  EXPECT_EQ(DISKFREE(-1, 0, 1), 1);
  // DISKFREE counts from A = 1, with 0 kept for the current drive, so 17 is Q, while set_drive
  // above counts from A = 0.
  EXPECT_EQ(DISKFREE(-1, 17, 1), 0);  // drive Q is not mapped
  plat::set_drive_map("");
}

}  // namespace
