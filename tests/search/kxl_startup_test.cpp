// KXLOCATE's start-up: the configuration file the kit writes and hand-made ones,
// dropped indexes, field lengths, latitude and longitude fields, browse formats,
// the option tail and command-line options, and the fatal endings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kxl_test_env.h"
#include "platform/headless.h"
#include "search/kxl_main.h"
#include "search/kxlocate.h"

namespace {

using kxltest::CfgLines;
using kxltest::Start;
using kxltest::WriteCfg;
using plat::Headless;

// Runs the program's start-up against the fixture's database and checks the globals and the screen
// it leaves. A test usually writes a configuration with WriteCfg and CfgLines, queues any keys
// that start-up will wait for, and then calls Start, since nothing can be queued once it runs.
// Start gives -1 when the program is ready for the menu, 0 after the usage screen and kFatalExit
// after a fatal message. Tests that loop over configurations mostly call Finish after each one,
// and TearDown calls it again, so it must bear being called twice. The token tests at the end need
// no start-up and call TestCommand directly.
class StartupTest : public ::testing::Test {
 protected:
  void TearDown() override { kxltest::Finish(); }
  Headless h{false};
};

// A configuration with two indexes, five fields and two formats over the fixture's files.
std::vector<std::string> SampleBody() {
  // The order is fixed: index lines, field lines, then two lines for each format, its heading and
  // its triples. Tests change entries by position: 0 is the TITLE index, 6 the LONGITUDE field and
  // 8 the first row of triples. The counts given to CfgLines must agree with it: 5 fields, 2
  // indexes, 2 formats.
  return {
      "TITLE       ~  3    1  1000     2        0          0          0   0",
      "PRICE       ~  1    2  1000     2       60        128          0   1",
      "TITLE     ~     60  C",
      "PRICE     ~    8/2  N",
      "COST      ~    8/2  C",
      "Lat       ~     10  N",
      "LONGITUDE ~     10  N",
      "  Title Price~",
      " 1  2 10   3 14 20   0  0  0   0  0  0   0  0  0   0  0  0   0  0  0   0  0  0   0  0  0   0  0  0  ",
      "  Second~",
      " 2  1  8   1 12 40   4 60  5   5 70  5   0  0  0   0  0  0   0  0  0   0  0  0   0  0  0   0  0  0  ",
  };
}

// The program's cursor ends on the message's last row, below which the terminal
// leaves its own cursor: a clean line that the shell's prompt cannot overwrite.
void ExpectEndBelow(int message_row) {
  int row, col;
  // This is the program's own cursor on page 0, which must stand in column 0 of the message's last
  // row.
  Headless::cursor(0, row, col);
  EXPECT_EQ(row, message_row);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(Headless::text(0, message_row + 1, 0, 80), std::string(80, ' '));
}

TEST_F(StartupTest, ReadsTheConfigurationTheKitWrote) {
  ASSERT_EQ(Start({"DB", "C"}), -1);
  EXPECT_STREQ(DbName[0], "DB.cfg");
  EXPECT_STREQ(DbName[1], "C:\\DB\\DB.LV1");
  EXPECT_STREQ(DbName[4], "C:\\DB\\DB.VJD");
  for (int j = 1; j <= 4; ++j) EXPECT_NE(DBFile[j], nullptr) << j;
  EXPECT_EQ(DBFile[0], nullptr);   // the configuration file is closed after start-up
  EXPECT_STREQ(DB_Title, "Saltmarsh notes");
  ASSERT_EQ(NumFields, 3);
  ASSERT_EQ(NumIndexes, 3);
  EXPECT_STREQ(Index[0].Name, "TITLE       ");
  EXPECT_EQ(Index[0].Type, '3');
  EXPECT_EQ(Index[1].Type, '1');
  EXPECT_EQ(Index[2].DataFieldNum, 2);
  EXPECT_EQ(Index[0].LV2NumBlks, 1);   // the kit counts one block more than there are
  EXPECT_GT(Index[0].LV2TopBlkSize, 0);
  EXPECT_STREQ(Fields[1].Name, "YEAR          ");
  EXPECT_EQ(Fields[1].Type, 'N');
  EXPECT_EQ(Fields[1].Length, 4);
  // Every field begins tagged as selected.
  for (int i = 0; i < NumFields; ++i) EXPECT_EQ(Fields[i].Selected[0], kTagMark);
  EXPECT_EQ(WB[0], WorkBuffer[0] + 20);
  // The fourth work buffer has no storage of its own: it points 20 bytes into LV2Info, so writing
  // through it overwrites what is held there.
  EXPECT_EQ(WB[3], reinterpret_cast<unsigned char*>(LV2Info) + 20);
  EXPECT_EQ(Buffers, 4);

  // The first screen: header and centred title in the title colour, the work area.
  EXPECT_EQ(Headless::text(0, 0, 2, 70), KX_Header);
  const std::string title = "Saltmarsh notes";
  // The title has 15 characters, so it starts at (80 - 15) / 2 = 32.
  EXPECT_EQ(Headless::text(0, 1, (80 - 15) / 2, 15), title);
  EXPECT_EQ(Headless::attr(0, 1, 0), 0x17);
  EXPECT_EQ(Headless::attr(0, 3, 0), 0x3F);
  EXPECT_EQ(Headless::attr(0, 21, 0), 0x17);
  EXPECT_TRUE(Headless::cursor_hidden());
}

TEST_F(StartupTest, FieldLengthsLatLonAndFormats) {
  WriteCfg("T", CfgLines(5, 2, 2, "  Price list", SampleBody(), {"/L=3"}));
  ASSERT_EQ(Start({"T", "C"}), -1);
  EXPECT_STREQ(DB_Title, "  Price list");   // leading blanks belong to the title
  EXPECT_STREQ(Fields[1].Name, "PRICE         ");
  // "8/2" of a numeric field gives a length of 8 with 2 decimal places.
  EXPECT_EQ(Fields[1].Length, 8);
  EXPECT_EQ(Fields[1].DecPlc, 2);
  EXPECT_EQ(Fields[2].Length, 8);   // 8/2 of a character field is its length alone
  EXPECT_EQ(Fields[2].DecPlc, 0);
  // The fields are recognised by name, whether written "Lat" or "LONGITUDE", and numbered from
  // zero: the fourth and fifth field lines give 3 and 4.
  EXPECT_EQ(LatField, 3);
  EXPECT_EQ(LonField, 4);
  EXPECT_EQ(LatCoeff, -1);
  EXPECT_EQ(LonCoeff, -1);
  // In the PRICE line the address 60 comes before 128, so the level 3 address is stored ahead of
  // the level 2 one.
  EXPECT_EQ(Index[1].LV3Addr, 60);
  EXPECT_EQ(Index[1].LV2Addr, 128);
  // The line says 2 and one is taken off. The TITLE line says 1 and is still kept, with 0 left;
  // only a 0 in the file drops an index.
  EXPECT_EQ(Index[1].LV2NumBlks, 1);
  EXPECT_EQ(Index[1].DataFieldNum, 1);

  // The tilde ends the heading and is not part of it, while the blanks in front are kept.
  EXPECT_STREQ(BFHdrs[0], "  Title Price");
  // The first number of each triple is a field number, counted from 1 in the file and from 0 in
  // memory, so 3 14 20 becomes 2, 14, 20. The other two are unchanged. An all-zero triple
  // therefore turns into -1, 0, 0, which marks the end of the list.
  const int first[9] = {0, 2, 10, 2, 14, 20, -1, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(BFData[0][i], first[i]) << i;
  EXPECT_STREQ(BFHdrs[1], "  Second");
  const int second[12] = {1, 1, 8, 0, 12, 40, 3, 60, 5, 4, 70, 5};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(BFData[1][i], second[i]) << i;
}

TEST_F(StartupTest, ShortFormatLineEndsAtTheFirstMissingTriple) {
  std::vector<std::string> body = SampleBody();
  // Keeps the two index lines, the five field lines and the first heading, so that a shortened row
  // of triples can follow.
  body.resize(8);
  body.push_back(" 1  2 10   3 14 20   0  0  0");
  WriteCfg("T", CfgLines(5, 2, 1, "Short", body));
  ASSERT_EQ(Start({"T", "C"}), -1);
  // Only the written 0 0 0 becomes -1; the triple missing after it stays 0, 0, 0. Since 0 is also
  // a valid field number, a reader has to stop at the first -1.
  const int want[12] = {0, 2, 10, 2, 14, 20, -1, 0, 0, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(BFData[0][i], want[i]) << i;
}

TEST_F(StartupTest, LatLonCoefficientsFollowTheConversionCode) {
  struct Case {
    const char* option;
    bool lon_field;
    int lat, lon;
  } cases[] = {
      {"/L=3", true, -1, -1}, {"/L=3", false, 1, 1}, {"/L=6", true, 1, -1},
      {"/L=5", true, -1, 1},  {"/L=4", true, 1, 1},  {"/L=0", true, 1, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> body = SampleBody();
    // Renaming the field leaves a latitude without a longitude. Both coefficients then stay 1,
    // even with /L=3, which otherwise makes both -1.
    if (!c.lon_field) body[6] = "WIDTH     ~     10  N";
    WriteCfg("T", CfgLines(5, 2, 2, "T", body, {c.option}));
    ASSERT_EQ(Start({"T", "C"}), -1) << c.option;
    EXPECT_EQ(LatCoeff, c.lat) << c.option << " lon field " << c.lon_field;
    EXPECT_EQ(LonCoeff, c.lon) << c.option << " lon field " << c.lon_field;
    // Each case starts the program again, so the previous run is closed first.
    kxltest::Finish();
  }
}

TEST_F(StartupTest, IndexWithoutBlocksIsListedAndLeftOut) {
  std::vector<std::string> body = SampleBody();
  // The block count, the second number after the tilde, is 0 here instead of 1.
  body[0] = "TITLE       ~  3    0  1000     2        0          0          0   0";
  WriteCfg("T", CfgLines(5, 2, 2, "T", body));
  // Queued before Start, because the warning about the dropped index waits for a key during
  // start-up.
  h.key(' ');
  ASSERT_EQ(Start({"T", "C"}), -1);
  EXPECT_GE(h.bells(), 1);
  ASSERT_EQ(NumIndexes, 1);
  // The remaining index moves up to place 0, so positions in Index need not match the lines of the
  // file.
  EXPECT_STREQ(Index[0].Name, "PRICE       ");
  EXPECT_EQ(Index[0].LV2NumBlks, 1);
  EXPECT_EQ(h.steps_left(), 0u);   // the warning waited for the key
}

TEST_F(StartupTest, NoIndexKeptIsFatal) {
  std::vector<std::string> body = {
      "TITLE       ~  3    0  1000     2        0          0          0   0",
      "TITLE     ~     60  C",
  };
  WriteCfg("T", CfgLines(1, 1, 0, "T", body));
  h.key(' ');
  EXPECT_EQ(Start({"T", "C"}), kFatalExit);
  // The message covers the middle of the warning line.
  EXPECT_EQ(Headless::text(0, 0, 10, 10), "WARNING:  ");
  EXPECT_EQ(Headless::text(0, 3, 0, 12), "TITLE       ");
  const std::string msg = " INDEXING ERROR IN CONFIGURATION FILE ";
  // The message has 38 characters and covers columns 20 to 57, which is why the word WARNING in
  // columns 10 to 19 can still be read.
  EXPECT_EQ(Headless::text(0, 0, 39 - static_cast<int>(msg.size()) / 2, static_cast<int>(msg.size())), msg);
  EXPECT_EQ(Headless::attr(0, 0, 39 - static_cast<int>(msg.size()) / 2), 0xCF);
  ExpectEndBelow(0);
}

TEST_F(StartupTest, TooManyFieldsOrIndexesIsFatal) {
  struct Case {
    int fields, indexes;
    const char* msg;
  } cases[] = {
      {513, 1, " TOO MANY DATA FIELDS (MAX = 512) "},
      {1, 513, " TOO MANY INDEXED FIELDS (MAX = 512) "},
  };
  for (const Case& c : cases) {
    // The body is empty: the counts alone must end start-up, before any index or field line is
    // needed.
    WriteCfg("T", CfgLines(c.fields, c.indexes, 0, "T", {}));
    EXPECT_EQ(Start({"T", "C"}), kFatalExit) << c.msg;
    const int len = static_cast<int>(std::strlen(c.msg));
    EXPECT_EQ(Headless::text(0, 0, 39 - len / 2, len), c.msg);
    ExpectEndBelow(0);
    kxltest::Finish();
  }
}

TEST_F(StartupTest, OptionTailAndCommandLine) {
  struct Case {
    std::vector<std::string> tail;
    std::vector<std::string> args;
    int exit;          // -1 start-up finished
    int mouse_delay;
    int mono;
  } cases[] = {
      {{"/M=500 /b", "\x1a"}, {}, -1, 500, 1},
      {{"/M=abc"}, {}, -1, 100, 0},
      {{"/M=500"}, {"/m=300"}, -1, 300, 0},   // the command line overrides the tail
      {{"/M=0"}, {}, kFatalExit, 0, 0},
      {{"/X=1"}, {}, kFatalExit, 0, 0},
      {{"M=5"}, {}, kFatalExit, 0, 0},
      {{}, {"/N=13"}, 0, 0, 0},   // the usage screen is no fault
  };
  for (const Case& c : cases) {
    WriteCfg("T", CfgLines(5, 2, 2, "T", SampleBody(), c.tail));
    std::vector<std::string> args = {"T", "C"};
    h.key(27).key(27);   // the usage screen waits
    // The case's options follow the name and the drive, and are handled after the file's tail:
    // /M=500 in the tail and /m=300 here give 300.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string what = (c.tail.empty() ? "" : c.tail[0]) + " | " + (c.args.empty() ? "" : c.args[0]);
    ASSERT_EQ(Start(args), c.exit) << what;
    if (c.exit == -1) {
      EXPECT_EQ(MouseDelay, c.mouse_delay) << what;
      // The step is a 25th of the delay: 500 gives 20 and 300 gives 12.
      EXPECT_EQ(MouseDelayDec, c.mouse_delay / 25) << what;
      EXPECT_EQ(Mono, c.mono) << what;
      EXPECT_EQ(Color8, c.mono ? 0x70 : 0x34) << what;
    } else if (c.args.empty()) {
      const std::string msg = " CFG FILE ERROR:  COMMAND LINE PORTION ";
      EXPECT_EQ(Headless::text(0, 0, 39 - 19, 39), msg) << what;
    }
    kxltest::Finish();
  }
}

TEST_F(StartupTest, FilesThatCannotBeOpenedAreNamed) {
  EXPECT_EQ(Start({"NONE", "C"}), kFatalExit);
  // Blanks after the name are compared too, so nothing else may follow it on the row.
  EXPECT_EQ(Headless::text(0, 10, 10, 34), "PROBLEM OPENING FILE NONE.cfg     ");
  ExpectEndBelow(10);

  // Drive e is not mapped: all four database files are named before the end.
  WriteCfg("T", CfgLines(5, 2, 2, "T", SampleBody()));
  EXPECT_EQ(Start({"T", "e"}), kFatalExit);
  // The drive letter is used as typed, in small case. The configuration itself is still found,
  // since the drive applies to the database files.
  const char* paths[] = {"e:\\DB\\DB.LV1", "e:\\DB\\DB.LV2", "e:\\DB\\DB.LV3", "e:\\DB\\DB.VJD"};
  for (int j = 0; j < 4; ++j)
    EXPECT_EQ(Headless::text(0, 10 + j, 10, 33), std::string("PROBLEM OPENING FILE ") + paths[j]);
  // The name of the year file is built even though none of the four files could be opened.
  EXPECT_STREQ(YearFile, "e:\\DB\\DB.YRS");
  ExpectEndBelow(13);
}

TEST_F(StartupTest, TooFewArgumentsShowTheUsage) {
  // The usage screen waits for keys, so both are queued before the call.
  h.key(27).key(27);
  EXPECT_EQ(Start({"DB"}), 0);
  EXPECT_EQ(h.bells(), 1);
  int row, col;
  Headless::cursor(0, row, col);
  EXPECT_EQ(row, 23);
  EXPECT_EQ(col, 0);
}

TEST_F(StartupTest, ProgramHelpFileBesideTheProgram) {
  struct Case {
    std::string argv0;
    const char* help;
  } cases[] = {
      {"C:\\KXLOCATE\\KXLOCATE.EXE", "C:\\KXLOCATE\\KXLOCATE.HLP"},
      {kxltest::Db().kit_dir() + "/kxlocate", "C:\\KXFORGE\\KXLOCATE.HLP"},   // the host path, on drive C
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Start({"DB", "C"}, c.argv0), -1) << c.argv0;
    // The help file takes the program's folder and its name with HLP as extension; a host path is
    // first turned into its DOS form.
    EXPECT_STREQ(KXHelp, c.help) << c.argv0;
  }
}

TEST(TestCommandTest, Tokens) {
  struct Case {
    const char* token;
    int result;
    int* setting;
    int value;
  } cases[] = {
      {"\x1a", 1, nullptr, 0},     {"/b", 1, &Mono, 1},           {"/Bxyz", 1, &Mono, 1},
      {"/M=1", 1, &MouseDelay, 1}, {"/m=1000", 1, &MouseDelay, 1000}, {"/M=1001", 0, nullptr, 0},
      {"/M=", 1, &MouseDelay, 100}, {"/D=;", 1, &DelimChar, ';'}, {"/D=", 1, &DelimChar, 0},
      {"/L=7", 1, &LLConv, 7},     {"/L=8", 0, nullptr, 0},        {"/L=-1", 0, nullptr, 0},
      {"/N=0", 1, &FD_NameLen, 0}, {"/N=12", 1, &FD_NameLen, 12}, {"/N=13", 0, nullptr, 0},
      {"/Q=1", 0, nullptr, 0},     {"/M:5", 0, nullptr, 0},        {"-M=5", 0, nullptr, 0},
      {"/", 0, nullptr, 0},        {"", 0, nullptr, 0},
  };
  // The settings are put back before each token, so a value left by an earlier token cannot pass
  // for the result of this one.
  for (const Case& c : cases) {
    Mono = 0;
    MouseDelay = 100;
    DelimChar = '"';
    LLConv = 0;
    FD_NameLen = 12;
    EXPECT_EQ(TestCommand(c.token), c.result) << c.token;
    // Refused tokens and the end-of-file mark have no setting listed, so only the result is
    // compared for them.
    if (c.setting) {
      EXPECT_EQ(*c.setting, c.value) << c.token;
    }
  }
  // A path may have 79 characters, which with the closing zero takes 80 bytes; one of 80
  // characters is refused below.
  const std::string long_path = "/P=" + std::string(79, 'X');
  EXPECT_EQ(TestCommand(long_path.c_str()), 1);
  EXPECT_EQ(std::strlen(OutPath), 79u);
  EXPECT_EQ(TestCommand(("/G=" + std::string(80, 'Y')).c_str()), 0);
  // The option letter is accepted in either case, and the path is stored just as given.
  EXPECT_EQ(TestCommand("/g=D:\\MAPS"), 1);
  EXPECT_STREQ(GRFPath, "D:\\MAPS");
}

}  // namespace
