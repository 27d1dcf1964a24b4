// The menu data file: every check of the reader with the report it leaves on the
// screen (message and failing line), the forms that are accepted, and the pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KX_TOOLS/kx_tools.h"
#include "menu/kxpick.h"
#include "platform/dosfs.h"
#include "tests/menu/menu_fixture.h"

namespace {

using kxtest::GoodMenu;
using kxtest::MenuDrive;
using plat::Headless;

// Row of the report inside its frame, from column 5, trailing blanks cut.
std::string Row(int row) {
  // Columns 5 to 78 make 74 cells, which stops just short of the frame's right edge in column 79.
  std::string t = Headless::text(0, row, 5, 74);
  size_t end = t.find_last_not_of(' ');
  // A blank row has no character to find, so npos is turned into an empty string before the + 1
  // could wrap it to 0.
  return end == std::string::npos ? "" : t.substr(0, end + 1);
}

// One change to the good menu: line `line` (1-based) replaced by `text`, or with
// `cut` the file ending before that line.
struct Fault {
  const char* what;
  // The replacement indexes the vector unchecked, so this has to name a line GoodMenu really has.
  // A line after its last one needs push_back, as in ScreenSaveLineMustBeANumber.
  int line;
  // Ignored when `cut` is set.
  const char* text;
  bool cut;
  // The number in brackets after "Improper number of arguments" tells how far the line was read:
  // -1 for an empty line or the end of the file, 0 when the first item does not fit, as with "x
  // 40", otherwise a count, as 3 for three colours where four are needed.
  const char* message;     // row 4, from column 5
  const char* shown;       // row 6, from column 5
};

// GoogleTest prints a parameter through this operator, so a failing case shows its description
// instead of the raw bytes of the struct. It has to stay in the namespace of Fault to be found.
std::ostream& operator<<(std::ostream& o, const Fault& f) { return o << f.what; }

class DataFileFault : public ::testing::TestWithParam<Fault> {};

TEST_P(DataFileFault, ReportsLineAndMessage) {
  const Fault& f = GetParam();
  MenuDrive drive;
  std::vector<std::string> lines = GoodMenu();
  if (f.cut) lines.resize(static_cast<size_t>(f.line - 1));
  else lines[static_cast<size_t>(f.line - 1)] = f.text;
  drive.write("TOP.MNU", lines);

  // No key is scripted, so RunMenu has to draw the report and return without waiting for one.
  Headless h;
  EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 0);
  EXPECT_EQ(ret_val, 0);
  // The value outside any menu. Later tests read files with it, and it decides the text of the
  // added last line, so a failed read must not leave it changed.
  EXPECT_EQ(level, -1);
  EXPECT_EQ(Row(2), "Error reading menu data from C:\\TOP.MNU.");
  EXPECT_EQ(Row(4), f.message);
  EXPECT_EQ(Row(6), f.shown);
  EXPECT_TRUE(drive.runs().empty());
}

// The good menu has three options, which sets the limits tried here. A start option may be 1 to 3,
// so 0 and 4 fail. A next option may also be 4, the ESC line, so there 0 and 5 fail. The piece
// count on an option's first line includes the path, so "1 1 1" fails for want of a name, while 2
// is enough for a program, as TwentyOptionsFitWithTheirEscLine shows.
INSTANTIATE_TEST_SUITE_P(
    Lines, DataFileFault,
    ::testing::Values(
        Fault{"one message colour", 2, "WB", false, "Improper number of arguments (1) on line 2", "WB"},
        Fault{"bad message colour", 2, "WB XY", false, "Improper color attribute designation on line 2", "WB XY"},
        Fault{"colour of four letters", 2, "+WBB WB", false, "Improper color attribute designation on line 2", "+WBB WB"},
        Fault{"empty position line", 3, "", false, "Improper number of arguments (-1) on line 3", ""},
        Fault{"position not a number", 3, "x 40", false, "Improper number of arguments (0) on line 3", "x 40"},
        Fault{"six message lines", 4, "6", false, "Too many message lines (6) on line 4", "6"},
        Fault{"message without tilde", 5, "First message", false, "Improper number of arguments (1) on line 5", "First message"},
        Fault{"message beginning with tilde", 5, "~First", false, "Improper number of arguments (1) on line 5", "~First"},
        Fault{"empty message line", 6, "", false, "Improper number of arguments (-1) on line 6", ""},
        Fault{"bad title colour", 7, "QQ", false, "Improper color attribute designation on line 7", "QQ"},
        Fault{"empty title line", 8, "", false, "Improper number of arguments (-1) on line 8", ""},
        Fault{"three menu colours", 9, "+WB WB +YB", false, "Improper number of arguments (3) on line 9", "+WB WB +YB"},
        Fault{"bad bar colour", 9, "+WB WB +YB K", false, "Improper color attribute designation on line 9", "+WB WB +YB K"},
        Fault{"one option", 11, "1", false, "Number of menu options (1) out of range on line 11", "1"},
        Fault{"21 options", 11, "21", false, "Number of menu options (21) out of range on line 11", "21"},
        Fault{"option without tilde", 13, "`Sub menu", false, "Improper number of arguments (1) on line 13", "`Sub menu"},
        Fault{"start option 0", 15, "0", false, "Start option (0) out of range on line 15", "0"},
        Fault{"start option n + 1", 15, "4", false, "Start option (4) out of range on line 15", "4"},
        Fault{"two numbers", 16, "1 3", false, "Improper number of arguments (2) on line 16", "1 3"},
        Fault{"option out of order", 18, "3 3 2", false, "Option number (3) out of order in file on line 18.", "3 3 2"},
        Fault{"eleven arguments", 16, "1 11 1", false, "Number of input arguments (11) too large on line 16", "1 11 1"},
        Fault{"next option 0", 16, "1 3 0", false, "Next menu option (0) out of range on line 16", "1 3 0"},
        Fault{"next option n + 2", 20, "3 2 5", false, "Next menu option (5) out of range on line 20", "3 2 5"},
        Fault{"a piece too few", 16, "1 4 1", false, "Improper number of arguments (-1) on line 17", "C:\\BIN\\STUB.EXE,stub,alpha,"},
        Fault{"last piece without comma", 17, "C:\\BIN\\STUB.EXE,stub,alpha", false, "Improper number of arguments (1) on line 17", "C:\\BIN\\STUB.EXE,stub,alpha"},
        Fault{"empty piece", 17, "C:\\BIN\\STUB.EXE,,alpha,", false, "Improper number of arguments (0) on line 17", "C:\\BIN\\STUB.EXE,,alpha,"},
        Fault{"no path", 17, "", false, "Improper number of arguments (-1) on line 17", ""},
        Fault{"vector without a name", 16, "1 1 1", false, "Improper number of arguments (1) on line 16", "1 1 1"},
        Fault{"sub-menu without its file", 18, "2 2 2", false, "Improper number of arguments (2) on line 19", "C:\\SUB.MNU,kxpick,C:\\SUB.MNU,"},
        Fault{"file ends in the options", 13, "", true, "Improper number of arguments (-1) on line 13", ""},
        Fault{"file ends before a piece line", 21, "", true, "Improper number of arguments (-1) on line 21", ""}));

// The screen-save line is the one line after the good menu, so it is added, not replaced.
TEST(DataFile, ScreenSaveLineMustBeANumber) {
  struct Case { const char* line; const char* message; };
  for (const Case& c : {Case{"yes", "Improper number of arguments (0) on line 22"},
                        Case{"", "Improper number of arguments (-1) on line 22"}}) {
    SCOPED_TRACE(c.line);
    MenuDrive drive;
    std::vector<std::string> lines = GoodMenu();
    lines.push_back(c.line);
    drive.write("TOP.MNU", lines);
    Headless h;
    EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 0);
    EXPECT_EQ(Row(4), c.message);
    EXPECT_EQ(Row(6), std::string(c.line));
  }
}

TEST(DataFile, MissingFileReportsOnlyNameAndMessage) {
  MenuDrive drive;
  Headless h;
  EXPECT_EQ(RunMenu("C:\\NOPE.MNU"), 0);
  EXPECT_EQ(Row(2), "Error reading menu data from C:\\NOPE.MNU.");
  EXPECT_EQ(Row(4), "C:\\NOPE.MNU NOT FOUND -- ABORTING KXPICK.EXE");
  // With no failing line to show, row 6 has to stay blank too. Rows 1 to 9 are the inside of the
  // frame.
  for (int r = 1; r <= 9; ++r)
    if (r != 2 && r != 4) {
      EXPECT_EQ(Row(r), "") << "row " << r;
    }
  // The report: whole screen in 17h, a double frame over rows 0-10, cursor on row 15.
  EXPECT_EQ(Headless::ch(0, 0, 0), 0xC9);
  // C9h and BCh are the upper left and lower right corners of the double frame in the PC character
  // set. The blank at row 11 then proves that the frame ends at row 10.
  EXPECT_EQ(Headless::ch(0, 10, 79), 0xBC);
  EXPECT_EQ(Headless::ch(0, 11, 0), ' ');
  EXPECT_EQ(Headless::attr(0, 24, 79), 0x17);
  int row, col;
  Headless::cursor(0, row, col);
  EXPECT_EQ(row, 15);
  EXPECT_EQ(col, 0);
  EXPECT_FALSE(Headless::cursor_hidden());
}

// The report's rows end at the frame: the failing line, however long, and the
// name of a file that is not found, are cut at column 78.
TEST(DataFile, ReportRowsAreCutAtTheFrame) {
  const std::string inside_blank = "\xba" + std::string(78, ' ') + "\xba";
  // 74 characters just fill columns 5 to 78, so 73 leaves one blank, 75 is the first length to
  // lose a character, and the others run well past the 80-column row.
  for (size_t len : {73u, 74u, 75u, 200u, 255u, 300u}) {
    SCOPED_TRACE(len);
    MenuDrive drive;
    std::vector<std::string> lines = GoodMenu();
    // The leading x makes the position line fail at its first item, so the message is the same at
    // every length.
    lines[2] = "x" + std::string(len - 1, 'y');
    drive.write("TOP.MNU", lines);
    Headless h;
    EXPECT_EQ(RunMenu("C:\\TOP.MNU"), 0);
    EXPECT_EQ(Row(4), "Improper number of arguments (0) on line 3");
    std::string shown = lines[2].substr(0, 74);
    // Pads the 73-character case to the full width, since the comparison below takes all 74 cells,
    // blanks included.
    shown.resize(74, ' ');
    EXPECT_EQ(Headless::text(0, 6, 5, 74), shown);
    // BAh is the frame's vertical bar. It must survive in column 79, and row 7 must stay empty, or
    // the text has run over the edge.
    EXPECT_EQ(Headless::ch(0, 6, 79), 0xBA);
    EXPECT_EQ(Headless::row_text(0, 7), inside_blank);
  }
  MenuDrive drive;
  Headless h;
  // 97 characters. Row 2 has 29 characters ahead of the name, so 45 of the name remain; on row 4
  // the name alone fills the 74 cells and "NOT FOUND" drops off.
  const std::string name = "C:\\" + std::string(90, 'L') + ".MNU";
  EXPECT_EQ(RunMenu(name.c_str()), 0);
  EXPECT_EQ(Headless::text(0, 2, 5, 74), ("Error reading menu data from " + name).substr(0, 74));
  EXPECT_EQ(Headless::text(0, 4, 5, 74), (name + " NOT FOUND -- ABORTING KXPICK.EXE").substr(0, 74));
  for (int row : {3, 5}) EXPECT_EQ(Headless::row_text(0, row), inside_blank) << row;
}

TEST(DataFile, PieceTotalBelow128) {
  // Path "C:\BIN\STUB.EXE" (15 + 1) and "stub" (4 + 1) leave 106 for the last piece
  // with its comma: 105 letters make 127, 106 make 128.
  for (int len : {105, 106}) {
    SCOPED_TRACE(len);
    MenuDrive drive;
    std::vector<std::string> lines = GoodMenu();
    lines[16] = "C:\\BIN\\STUB.EXE,stub," + std::string(static_cast<size_t>(len), 'a') + ",";
    drive.write("TOP.MNU", lines);
    MenuFile mf;
    ReadMenuFile("C:\\TOP.MNU", mf);
    if (len == 105) {
      EXPECT_EQ(mf.read_error, 0);
    } else {
      // The same 106-letter line goes through RunMenu below, which ties this code to its message.
      EXPECT_EQ(mf.read_error, 14);
      EXPECT_EQ(mf.line, 17);
    }
    ReleaseMenuFile(mf);
  }
  MenuDrive drive;
  std::vector<std::string> lines = GoodMenu();
  lines[16] = "C:\\BIN\\STUB.EXE,stub," + std::string(106, 'a') + ",";
  drive.write("TOP.MNU", lines);
  Headless h;
  RunMenu("C:\\TOP.MNU");
  EXPECT_EQ(Row(4), "Arguments must total less than 128 characters on line 17");
}

TEST(DataFile, GoodMenuRecords) {
  MenuDrive drive;
  std::vector<std::string> lines = GoodMenu();
  lines[16] = "C:\\BIN\\STUB.EXE,stub, two words,";   // the blank after a comma stays
  lines.push_back("1");
  drive.write("TOP.MNU", lines);
  level = 0;   // read as the top menu
  MenuFile mf;
  ReadMenuFile("C:\\TOP.MNU", mf);
  // Put back before the ASSERT, which leaves the test at once on failure and would otherwise hand
  // level 0 to the tests that follow.
  level = -1;
  ASSERT_EQ(mf.read_error, 0);
  const pxmenu& pm = *mf.menu;
  EXPECT_EQ(pm.attr_mssgbox, 0x17);
  EXPECT_EQ(pm.attr_mssglin, 0x1E);
  EXPECT_EQ(pm.mssg_t, 3);
  EXPECT_EQ(pm.mssg_l, 40);
  EXPECT_STREQ(pm.msgs[0], "First message");
  EXPECT_STREQ(pm.msgs[1], "Second");
  EXPECT_EQ(pm.msgs[2], nullptr);
  EXPECT_EQ(pm.attr_title, 0x4F);
  EXPECT_STREQ(pm.title, "Tools");
  // These four match "+WB WB +YB KW", the colours written in AcceptedForms: the first letter gives
  // the low digit, the second the background in the high digit, and + adds 8 to the low one, so WB
  // is 17h and +WB is 1Fh.
  EXPECT_EQ(pm.attr_menubox, 0x1F);
  EXPECT_EQ(pm.attr_menuopt, 0x17);
  EXPECT_EQ(pm.attr_menultr, 0x1E);
  EXPECT_EQ(pm.attr_menubar, 0x70);
  EXPECT_EQ(pm.menu_t, 5);
  EXPECT_EQ(pm.menu_l, 10);
  // The backquote before the hot letter in the file is stored as byte 1, and the closing tilde is
  // dropped.
  EXPECT_STREQ(pm.opts[0], "\x01Run the stub");
  // The reader adds this line itself after the three options. Its index is 3 but its number is 4,
  // since esc_line and nextopt count from 1, and a null pointer closes the list.
  EXPECT_STREQ(pm.opts[3], EscText);
  EXPECT_EQ(pm.opts[4], nullptr);
  EXPECT_EQ(mf.n, 3);
  EXPECT_EQ(mf.esc_line, 4);
  EXPECT_EQ(mf.startopt, 1);
  EXPECT_EQ(mf.savescreen, 1);
  const optdata& o1 = *mf.argdata[0];
  EXPECT_STREQ(o1.path, "C:\\BIN\\STUB.EXE");
  // Counts the path as well: 3 is the path and two entries in args, with a null after them. An
  // ASSERT, because the lines below index args.
  ASSERT_EQ(o1.numargs, 3);
  EXPECT_STREQ(o1.args[0], "stub");
  EXPECT_STREQ(o1.args[1], " two words");
  EXPECT_EQ(o1.args[2], nullptr);
  EXPECT_EQ(mf.argdata[2]->nextopt, 4);   // n + 1: the ESC line
  EXPECT_EQ(mf.argdata[3], nullptr);
  // Comes last, since pm and o1 refer to records held through mf.
  ReleaseMenuFile(mf);
}

// Forms that read without fault, each with what it leaves in the records.
TEST(DataFile, AcceptedForms) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, const char*>> lines;   // (line, text); text null removes the line
    const char* title;                                // expected title, null for none
    bool messages;
  };
  // The title line is used up even when colour 0 turns the title off, and messages are still read
  // when the position is -1. A message count of 0 or less needs the message lines removed from the
  // file, or they would be taken for the title's lines.
  const Case cases[] = {
      {"title colour 0 skips any title line", {{7, "0"}, {8, ""}}, nullptr, true},
      {"a word beginning with 0 is no title", {{7, "0x remark"}, {8, "Tools~"}}, nullptr, true},
      {"title without tilde", {{8, "Whole line title"}}, "Whole line title", true},
      {"title beginning with tilde", {{8, "~ignored"}}, nullptr, true},
      {"no message lines", {{4, "0"}, {5, nullptr}, {6, nullptr}}, "Tools", false},
      {"negative message count", {{4, "-3"}, {5, nullptr}, {6, nullptr}}, "Tools", false},
      {"remarks behind numbers and colours", {{10, "5 10 menu position"}, {9, "+WB WB +YB KW colours"}}, "Tools", true},
      // Five is the most the box holds; the three added lines ride in line 6's text.
      {"five message lines", {{4, "5"}, {6, "Second~\r\nThird~\r\nFourth~\r\nFifth~"}}, "Tools", true},
      {"messages read without a box", {{3, "-1 40"}}, "Tools", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuDrive drive;
    std::vector<std::string> good = GoodMenu(), lines;
    for (size_t i = 0; i < good.size(); ++i) {
      const char* text = good[i].c_str();
      bool keep = true;
      for (const auto& change : c.lines) {
        if (change.first != static_cast<int>(i + 1)) continue;
        if (change.second) text = change.second;
        else keep = false;
      }
      if (keep) lines.push_back(text);
    }
    drive.write("TOP.MNU", lines);
    MenuFile mf;
    ReadMenuFile("C:\\TOP.MNU", mf);
    EXPECT_EQ(mf.read_error, 0) << "line " << mf.line;
    // EXPECT does not stop the test, so the records are followed only after a read without fault.
    if (mf.read_error == 0) {
      if (c.title) {
        EXPECT_STREQ(mf.menu->title, c.title);
      } else {
        EXPECT_EQ(mf.menu->title, nullptr);
      }
      EXPECT_EQ(mf.menu->msgs[0] != nullptr, c.messages);
      // Shows that the reader stayed in step: one line too many or too few taken earlier would put
      // something else where the option count belongs.
      EXPECT_EQ(mf.n, 3);
    }
    ReleaseMenuFile(mf);
  }
}

TEST(DataFile, TwentyOptionsFitWithTheirEscLine) {
  MenuDrive drive;
  std::vector<std::string> lines = GoodMenu();
  lines.resize(10);
  lines.push_back("20");
  for (int k = 1; k <= 20; ++k) lines.push_back("Option `" + std::string(1, static_cast<char>('A' + k - 1)) + "~");
  lines.push_back("20");
  for (int k = 1; k <= 20; ++k) {
    // Two pieces, the path and the name, and next option 21, which is n + 1 and so the ESC line.
    lines.push_back(std::to_string(k) + " 2 21");
    lines.push_back("C:\\BIN\\STUB.EXE,stub,");
  }
  drive.write("TOP.MNU", lines);
  MenuFile mf;
  ReadMenuFile("C:\\TOP.MNU", mf);
  ASSERT_EQ(mf.read_error, 0);
  EXPECT_EQ(mf.esc_line, 21);
  EXPECT_STREQ(mf.menu->opts[19], "Option \x01T");
  EXPECT_STREQ(mf.menu->opts[20], RetText);   // level -1 here reads as a sub-menu
  ReleaseMenuFile(mf);
}

TEST(DataFile, LfLinesAndCtrlZEnd) {
  MenuDrive drive;
  std::string text;
  for (const std::string& l : GoodMenu()) text += l + "\n";
  kxtest::WriteFile(drive.host("TOP.MNU"), text + "\x1a" + "junk\r\n");
  MenuFile mf;
  // The lower-case name must find TOP.MNU.
  ReadMenuFile("c:\\top.mnu", mf);
  EXPECT_EQ(mf.read_error, 0);
  EXPECT_EQ(mf.savescreen, 0);
  ReleaseMenuFile(mf);
}

}  // namespace

namespace {

// The demo kit's menus in samples/ read without fault.
TEST(DataFile, SampleMenusRead) {
  // There is no MenuDrive here, so the test maps its own drive and has to clear the map at the
  // end, or S: would still be there for later tests in the same process.
  plat::set_drive_map(std::string("S=") + KX_SOURCE_DIR + "/samples");
  for (const char* name : {"S:\\KXPICK.MNU", "S:\\KXTOOLS.MNU"}) {
    SCOPED_TRACE(name);
    MenuFile mf;
    ReadMenuFile(name, mf);
    EXPECT_EQ(mf.read_error, 0) << "line " << mf.line << ": " << mf.text;
    ReleaseMenuFile(mf);
  }
  plat::set_drive_map("");
}

}  // namespace
