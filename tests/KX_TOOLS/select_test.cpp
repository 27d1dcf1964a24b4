// The file selector on the headless screen over two temporary drives: the sorted
// table and its panels, the size and mask filters, speed search, moving into and
// out of directories and to another drive, the result path and the drive and
// directory put back at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KX_TOOLS/kx_tools.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "tests/KX_TOOLS/script_keys.h"
#include "tests/support/test_support.h"

namespace {

using kxtest::Ext;
using plat::Headless;

enum : int { kEnd = 79, kDown = 80, kUp = 72, kRight = 77, kPgDn = 81, kAltF = 33, kAltS = 31,
             kCtrlEnd = 117, kCtrlDown = 145, kCtrlRight = 116, kF1 = 59 };

class Select : public ::testing::Test {
 protected:
  void SetUp() override {
    kxtest::MakeDirs(c_.file("WORK/DATA"));
    kxtest::MakeDirs(c_.file("WORK/ZED"));
    kxtest::MakeDirs(c_.file("HOME"));
    Put("WORK/ALPHA.SET", 10);
    Put("WORK/ABCD.SET", 10);
    Put("WORK/EMPTY.SET", 0);
    Put("WORK/HUNDRED.SET", 100);
    Put("WORK/NOTES.TXT", 10);
    Put("WORK/.HIDDEN.SET", 10);
    Put("WORK/DATA/INNER.SET", 5);
    Put("WORK/a very long name.set", 5);
    Put("OTHER.SET", 5);
    kxtest::MakeDirs(d_.file("D1"));
    kxtest::WriteFile(d_.file("ON_D.SET"), "x");
    kxtest::WriteFile(d_.file("D1/IN_D1.SET"), "x");
    plat::set_drive_map("C=" + c_.path() + ";D=" + d_.path());
    plat::set_drive(2);
    plat::change_dir("D:\\D1");
    plat::change_dir("C:\\HOME");
    std::strcpy(mask_, "*.SET");
  }
  void TearDown() override { plat::set_drive_map(""); }

  void Put(const std::string& name, size_t size) { kxtest::WriteFile(c_.file(name), std::string(size, 'x')); }

  int16_t Run(Headless& h, const std::vector<int>& script, const char* start = "C:\\WORK\\ABCDEFGH.IJK",
              int32_t minsize = 0) {
    kxtest::Play(h, script);
    std::strcpy(path_, start);
    return F_SELECT(0, path_, mask_, "Test", minsize, 1);
  }

  // Plays the script and stops the dialog where the script runs out, so that its
  // screen can be read as the user sees it then.
  void RunUntilIdle(Headless& h, const std::vector<int>& script, const char* start = "C:\\WORK\\ABCDEFGH.IJK",
                    int32_t minsize = 0) {
    EXPECT_THROW(Run(h, script, start, minsize), plat::ScriptExhausted);
  }

  // The texts of the panel cells, column after column, up to the first empty cell.
  static std::vector<std::string> Panel() {
    std::vector<std::string> cells;
    for (int i = 0; i < 100; ++i) {
      std::string t = Headless::text(0, 4 + i % 20, 2 + 16 * (i / 20), 14);
      t.erase(t.find_last_not_of(' ') + 1);
      if (t.empty()) break;
      cells.push_back(t);
    }
    return cells;
  }

  static bool HighlightAt(int row, int col) {
    return Headless::attrs(0, row, col, 12) == std::string(12, '\x70');
  }

  static std::string CurDir() {
    return std::string(1, static_cast<char>('A' + plat::get_drive())) + ":\\" + plat::get_cwd();
  }

  kxtest::TempDir c_, d_;
  char path_[80];
  char mask_[13];
};

TEST_F(Select, AnExistingPathReturnsAtOnceWithoutDrawing) {
  Headless h;
  EXPECT_EQ(Run(h, {}, "C:\\OTHER.SET"), 1);
  EXPECT_STREQ(path_, "C:\\OTHER.SET");
  EXPECT_EQ(Headless::text(0, 0, 0, 80), std::string(80, ' '));
  EXPECT_EQ(F_SELECT(4, path_, mask_, "x", 0, 1), 0);
}

TEST_F(Select, PanelListsDotEntriesDirectoriesFilesThenOtherDrives) {
  Headless h;
  RunUntilIdle(h, {});
  EXPECT_EQ(Panel(), (std::vector<std::string>{"<..>", "<.>", "<DATA>", "<ZED>", "ABCD    .SET",
                                               "ALPHA   .SET", "HUNDRED .SET", "[ D: ]"}));
  EXPECT_EQ(Headless::text(0, 0, 0, 26), "KX FILE SELECT 6.7 >> Test");
  EXPECT_EQ(Headless::text(0, 1, 0, 26), "SEARCH PATH: C:\\WORK\\*.SET");
  EXPECT_EQ(Headless::text(0, 0, 69, 11), "Dirs:     4");
  EXPECT_EQ(Headless::text(0, 1, 69, 11), "Files:    3");
  EXPECT_EQ(Headless::text(0, 2, 68, 12), "Size Min:  0");
  EXPECT_EQ(Headless::text(0, 24, 63, 15), "\x11 <F1> = Help \x10");
  EXPECT_EQ(Headless::text(0, 3, 60, 5), "\xc4\xc4\xc4\xc4\xc4") << "one panel: no panel legend";
  EXPECT_TRUE(HighlightAt(4, 2));
}

TEST_F(Select, OnlyFilesLargerThanTheMinimumAreListed) {
  struct Case {
    int32_t minsize;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {9, {"ABCD    .SET", "ALPHA   .SET", "HUNDRED .SET"}},
      {10, {"HUNDRED .SET"}},
      {100, {}},
  };
  for (const Case& c : cases) {
    Headless h;
    RunUntilIdle(h, {}, "C:\\WORK\\ABCDEFGH.IJK", c.minsize);
    std::vector<std::string> files;
    for (const std::string& e : Panel())
      if (e[0] != '<' && e[0] != '[') files.push_back(e);
    EXPECT_EQ(files, c.files) << c.minsize;
  }
  // Alt-S sets the minimum for the rest of the call.
  Headless h;
  RunUntilIdle(h, {Ext(kAltS), Ext(kCtrlEnd), '1', '0', 13});
  EXPECT_EQ(Headless::text(0, 1, 69, 11), "Files:    1");
  EXPECT_EQ(Headless::text(0, 2, 67, 13), "Size Min:  10");
}

TEST_F(Select, SpeedSearchMovesTheHighlight) {
  struct Case {
    std::vector<int> keys;
    int row;             // highlighted row in column 2
    const char* speed;   // the speed text shown
  };
  const Case cases[] = {
      {{'a', 'l'}, 9, "AL"},
      {{'a', 'b'}, 8, "AB"},
      {{'a', 'b', 'x'}, 9, "ABX"},
      {{'h', 'u', 'n', 8, 8}, 10, "H"},
      {{'z'}, 11, "Z"},        // beyond every file: the last entry
      {{'<', 'z'}, 7, "<Z"},   // '<' searches the directories
      {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'}, 9, "ABCDEFGHIJKL"},
  };
  for (const Case& c : cases) {
    Headless h;
    RunUntilIdle(h, c.keys);
    EXPECT_TRUE(HighlightAt(c.row, 2)) << c.speed;
    std::string shown = Headless::text(0, 2, 13, 13);
    EXPECT_EQ(shown.substr(0, shown.find(' ')), c.speed);
  }
}

// With two other drives the table ends in two drive entries, and a name with '_'
// sorts after them: a speed text beyond every file passes over the drive entries
// ('[' sorts above the capital letters) on to the last entry; '[' finds the drives.
TEST_F(Select, SpeedTextBeyondEveryFileStopsOnTheLastEntry) {
  kxtest::TempDir e;
  plat::set_drive_map("C=" + c_.path() + ";D=" + d_.path() + ";E=" + e.path());
  Put("WORK/_UNDER.SET", 10);
  const struct {
    std::vector<int> keys;
    int row;
  } cases[] = {
      {{'z'}, 13},
      {{'h', 'v'}, 13},
      {{'_'}, 13},
      {{'a', 'l'}, 9},
      {{'['}, 11},
      {{'[', ' ', 'e'}, 12},
  };
  for (const auto& c : cases) {
    Headless h;
    RunUntilIdle(h, c.keys);
    EXPECT_EQ(Panel(), (std::vector<std::string>{"<..>", "<.>", "<DATA>", "<ZED>", "ABCD    .SET", "ALPHA   .SET",
                                                 "HUNDRED .SET", "[ D: ]", "[ E: ]", "_UNDER  .SET"}));
    EXPECT_TRUE(HighlightAt(c.row, 2)) << Headless::text(0, 2, 13, 4);
  }
}

TEST_F(Select, IntoADirectoryAndBackTheHighlightFindsWhereItCameFrom) {
  {
    Headless h;
    RunUntilIdle(h, {'<', 'd', 13});
    EXPECT_EQ(Panel(), (std::vector<std::string>{"<..>", "<.>", "INNER   .SET", "[ D: ]"}));
    EXPECT_EQ(Headless::text(0, 1, 13, 18), "C:\\WORK\\DATA\\*.SET");
    EXPECT_TRUE(HighlightAt(4, 2)) << "on <..>";
    EXPECT_EQ(Headless::text(0, 2, 13, 4), "    ") << "the speed text is emptied";
  }
  Headless h;
  RunUntilIdle(h, {'<', 'd', 13, 13});
  EXPECT_EQ(Headless::text(0, 1, 13, 13), "C:\\WORK\\*.SET");
  EXPECT_TRUE(HighlightAt(6, 2)) << "on <DATA>, the directory just left";
}

TEST_F(Select, EnterOnAFileGivesItsPathAndPutsDriveAndDirectoryBack) {
  struct Case {
    std::vector<int> keys;
    const char* path;
  };
  const Case cases[] = {
      {{'a', 'l', 13}, "C:\\WORK\\ALPHA.SET"},
      {{'<', 'd', 13, Ext(kDown), Ext(kDown), 13}, "C:\\WORK\\DATA\\INNER.SET"},
      {{'[', 13, Ext(kDown), Ext(kDown), 13}, "D:\\D1\\IN_D1.SET"},  // drive D, in its directory
      {{'<', '.', Ext(kDown), 13, 'o', 13}, "C:\\OTHER.SET"},  // <.>: the root of the drive
      {{'a', 'l', kxtest::kLeftClick}, "C:\\WORK\\ALPHA.SET"},  // a left release is Enter
  };
  for (const Case& c : cases) {
    Headless h;
    EXPECT_EQ(Run(h, c.keys), 1) << c.path;
    EXPECT_STREQ(path_, c.path);
    EXPECT_EQ(CurDir(), "C:\\HOME");
    EXPECT_EQ(h.steps_left(), 0u);
  }
}

TEST_F(Select, AnotherDriveOpensInItsCurrentDirectoryAndKeepsItsRoot) {
  {
    Headless h;
    RunUntilIdle(h, {'[', 13});
    EXPECT_EQ(Panel(), (std::vector<std::string>{"<..>", "<.>", "IN_D1   .SET", "[ C: ]"}));
    EXPECT_EQ(Headless::text(0, 1, 13, 11), "D:\\D1\\*.SET");
  }
  // The drive last visited is left at its root; the drive of the call comes back.
  plat::set_drive(2);  // the dialog stopped above left drive D current
  plat::change_dir("C:\\HOME");
  Headless h;
  EXPECT_EQ(Run(h, {'[', 13, 27}), 0);
  EXPECT_EQ(CurDir(), "C:\\HOME");
  EXPECT_EQ(plat::get_cwd(3), "");
}

TEST_F(Select, EscEndsWithAnEmptyPathAndABlankPage) {
  Headless h;
  EXPECT_EQ(Run(h, {'<', 'd', 13, 27}), 0);
  EXPECT_STREQ(path_, "");
  EXPECT_EQ(CurDir(), "C:\\HOME");
  EXPECT_EQ(plat::get_cwd(3), "D1") << "the other drive's directory is not touched";
  EXPECT_EQ(Headless::text(0, 5, 0, 80), std::string(80, ' '));
  EXPECT_EQ(Headless::attr(0, 5, 10), 0x17);
  int row = 0, col = 0;
  Headless::cursor(0, row, col);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 1);
}

TEST_F(Select, EmptyCellsBuzzAndHighlightMovesStayInsideThePanel) {
  Headless h;
  // Right and Ctrl-Down leave the entries; Enter, '?' and Alt-B buzz there.
  RunUntilIdle(h, {Ext(kRight), Ext(kCtrlDown), 13, '?', Ext(48)});
  EXPECT_TRUE(HighlightAt(23, 18));
  ASSERT_EQ(h.tones().size(), 3u);
  for (const auto& t : h.tones()) {
    EXPECT_EQ(t.freq_hz, 50u);
    EXPECT_EQ(t.ms, 500u);
  }
  Headless h2;
  // Down off row 23 goes on to the top of the next column; Up off row 4 back.
  RunUntilIdle(h2, {Ext(kCtrlDown), Ext(kDown)});
  EXPECT_TRUE(HighlightAt(4, 18));
  Headless h3;
  RunUntilIdle(h3, {Ext(kCtrlDown), Ext(kDown), Ext(kUp)});
  EXPECT_TRUE(HighlightAt(23, 2));
}

TEST_F(Select, ThreePanelsOf250Names) {
  kxtest::MakeDirs(c_.file("BIG"));
  for (int i = 0; i < 250; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "BIG/F%03d.SET", i);
    Put(name, 1);
  }
  struct Case {
    std::vector<int> keys;
    int panel;
    const char* first;   // the entry at (4, 2)
  };
  const Case cases[] = {
      {{}, 1, "<..>"},
      {{Ext(kCtrlDown), Ext(kCtrlRight), Ext(kDown)}, 2, "F098    .SET"},
      {{Ext(kPgDn)}, 2, "F098    .SET"},
      {{Ext(kEnd)}, 3, "F198    .SET"},
      {{'f', '2', '4'}, 3, "F198    .SET"},
  };
  for (const Case& c : cases) {
    Headless h;
    RunUntilIdle(h, c.keys, "C:\\BIG\\X.IJK");
    char legend[24];
    std::snprintf(legend, sizeof legend, "\x11 Panel %2d of %2d \x10", c.panel, 3);
    EXPECT_EQ(Headless::text(0, 3, 60, 18), legend);
    EXPECT_EQ(Panel().at(0), c.first);
    EXPECT_EQ(Headless::text(0, 3, 33, 15) == " <PgUp>,<HOME> ", c.panel > 1);
    EXPECT_EQ(Headless::text(0, 24, 33, 14) == " <PgDn>,<END> ", c.panel < 3);
  }
  Headless h;
  RunUntilIdle(h, {'f', '2', '4'}, "C:\\BIG\\X.IJK");
  EXPECT_TRUE(HighlightAt(4 + 42 % 20, 2 + 16 * (42 / 20))) << "F240 is entry 242";
}

TEST_F(Select, AltFEditsTheCallersMask) {
  Headless h;
  RunUntilIdle(h, {Ext(kAltF), Ext(kCtrlEnd), '*', '.', 'T', 'X', 'T', 13});
  EXPECT_STREQ(mask_, "*.TXT");
  EXPECT_EQ(Panel().at(4), "NOTES   .TXT");
  EXPECT_EQ(Headless::text(0, 1, 13, 13), "C:\\WORK\\*.TXT");
}

TEST_F(Select, HelpScreenWaitsForAKey) {
  Headless h;
  RunUntilIdle(h, {Ext(kF1)});
  EXPECT_EQ(Headless::text(0, 4, 3, 20), "Use arrow keys or mo");
  EXPECT_EQ(Headless::text(0, 10, 3, 31), "<Alt B> -- Browse an ASCII file");
  EXPECT_EQ(Headless::text(0, 23, 3, 20), "CONTROL    <PgDn> --");
  EXPECT_EQ(Headless::ch(0, 11, 28), 0xC2) << "the dividers meet";
}
TEST_F(Select, InformationAndViewOfTheHighlightedEntry) {
  struct Case {
    std::vector<int> keys;
    int page;            // page the waiting box or viewer is on
    int row, col;
    const char* text;
  };
  const Case cases[] = {
      {{'a', 'l', '?'}, 0, 6, 12, "NAME:  ALPHA.SET"},
      {{'a', 'l', '?'}, 0, 9, 12, "SIZE:  10"},
      {{'<', 'd', '?'}, 0, 5, 11, "\xb4 DIRECTORY INFO \xc3"},
      {{'a', 'l', Ext(48)}, 1, 0, 0, "FILE:  ALPHA.SET"},
  };
  for (const Case& c : cases) {
    Headless h;
    RunUntilIdle(h, c.keys);
    EXPECT_EQ(Headless::text(c.page, c.row, c.col, static_cast<int>(std::strlen(c.text))), c.text);
  }
  // '?' on <..> names a path that ends with a backslash: no box.
  Headless h;
  RunUntilIdle(h, {'?'});
  EXPECT_EQ(Headless::text(0, 6, 12, 6), "      ");
}

}  // namespace

TEST_F(Select, AnEmptyListingHasNoPanelBeyondTheFirst) {
  // The root of the only drive, with nothing that matches: no entries, no panels.
  kxtest::TempDir empty;
  plat::set_drive_map("C=" + empty.path());
  plat::set_drive(2);
  plat::change_dir("C:\\");
  for (int key : std::vector<int>{kEnd, kPgDn, 73 /* PgUp */, 71 /* Home */}) {
    Headless h;
    RunUntilIdle(h, {Ext(key)}, "C:\\ABCDEFGH.IJK");
    EXPECT_EQ(Headless::text(0, 0, 69, 11), "Dirs:     0") << key;
    EXPECT_TRUE(Panel().empty()) << key;
    EXPECT_EQ(Headless::text(0, 3, 60, 5), "\xc4\xc4\xc4\xc4\xc4") << key;
  }
}
