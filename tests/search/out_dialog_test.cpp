// Output dialog: the menu cascade (Esc retracing the path, the four or five formats,
// the tagged-hit notice), the file name prompt with its defaults, append and open
// failure, the printer check, and whole outputs from the full-record view.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "build/common/vjd.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "platform/printer.h"
#include "search/kxl_out.h"
#include "search/kxlocate.h"
#include "test_support.h"

namespace {

constexpr int kEsc = 27, kEnter = 13, kAltEnter = 28;

class OutDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_drive_map("C=" + dir_.path());
    plat::set_drive(2);
    plat::change_dir("C:\\");
    plat::set_printer_file("");
    Mouse = 0;
    OutPath[0] = GRFPath[0] = '\0';
    LatField = LonField = -1;
    LLConv = 0;
    Hits = 1;
    tags_.assign(2, 186);
    RecTag = tags_.data();
    NumWB = 1;
    kxtest::WriteFile(dir_.file("DATA.VJD"), "x");
    std::snprintf(DbName[4], sizeof DbName[4], "C:\\DATA.VJD");
    fields_.assign(2, FieldData{});
    const char* names[2] = {"TITLE", "YEAR"};
    for (int i = 0; i < 2; ++i) {
      std::snprintf(fields_[i].Name, sizeof fields_[i].Name, "%-14s", names[i]);
      fields_[i].Type = i == 0 ? 'C' : 'N';
      fields_[i].Length = i == 0 ? 10 : 4;
      fields_[i].Selected[0] = kTagMark;
      fields_[i].Selected[1] = ' ';
    }
    Fields = fields_.data();
    NumFields = 2;
    kit::VjdRecord r;
    r.RecHdr = {{0, 3}, {1, 4}};
    r.NumFldsInRec = 2;
    r.data = "Ice1990";
    std::string bytes;
    kit::EncodeVjdRecord(r, bytes);
    rec_.assign(bytes.begin(), bytes.end());
    rec_.resize(rec_.size() + 10, 0);
    // Something under the dialog's strip, to see it put back.
    for (int row = 0; row < 25; ++row) SHOWSTR(0, static_cast<int16_t>(row), 60, 0x1E, "under the output strip");
    under_ = Strip();
  }
  void TearDown() override {
    Fields = nullptr;
    NumFields = 0;
    RecTag = nullptr;
    Hits = 0;
    NumWB = 0;
    LatField = LonField = -1;
  }
  static std::string Strip() {
    std::string s;
    for (int row = 0; row < 25; ++row)
      s += plat::Headless::text(0, row, 65, 15) + plat::Headless::attrs(0, row, 65, 15);
    return s;
  }
  static std::string Text(int row, int col, int n) { return plat::Headless::text(0, row, col, n); }
  std::string Host(const std::string& name) const { return dir_.file(name); }
  int Run(int start_menu) { return Output(start_menu, rec_.data()); }
  void RunUntilStuck(int start_menu) { EXPECT_THROW(Run(start_menu), plat::ScriptExhausted); }

  plat::Headless hl_{false};
  kxtest::TempDir dir_;
  std::vector<FieldData> fields_;
  std::vector<unsigned char> tags_;
  std::vector<unsigned char> rec_;
  std::string under_;
};

TEST_F(OutDialogTest, EscRetracesThePathAndLeavesTheScreenAsItWas) {
  struct Row {
    int start;
    std::string keys;
  };
  // From the full-record view FORMAT is first and Esc leaves; from the browser Esc in
  // FORMAT goes back to RECORDS, whose Esc leaves.
  for (const Row& r : {Row{1, "\x1b"}, Row{0, "A\x1b\x1b"}, Row{0, "AA\x1b\x1b\x1b"}, Row{1, "X"}}) {
    SCOPED_TRACE(r.keys);
    hl_.keys(r.keys);
    EXPECT_EQ(Run(r.start), 0);
    EXPECT_EQ(hl_.steps_left(), 0u);
    EXPECT_EQ(Strip(), under_);
    EXPECT_TRUE(plat::Headless::cursor_hidden());
  }
  hl_.keys("A").key(kEsc);
  RunUntilStuck(0);
  EXPECT_EQ(Text(0, 67, 7), "RECORDS");
  EXPECT_EQ(Text(7, 65, 15), std::string(15, ' '));   // FORMAT's box is cleared
  EXPECT_EQ(OutRecs, 0);
}

TEST_F(OutDialogTest, GraphicsOnlyWithCoordinateFields) {
  RunUntilStuck(1);
  EXPECT_EQ(Text(3, 67, 6), "FORMAT");
  EXPECT_EQ(Text(7, 67, 5), "DBase");
  EXPECT_EQ(Text(8, 67, 4), "eXit");
  LatField = 0;
  RunUntilStuck(1);
  EXPECT_EQ(Text(8, 67, 8), "Graphics");
  EXPECT_EQ(Text(9, 67, 4), "eXit");
  hl_.keys("G");
  RunUntilStuck(1);
  EXPECT_EQ(Text(3, 67, 10), "GRFX COLOR");
  EXPECT_EQ(Text(19, 67, 9), "F Magenta");
}

TEST_F(OutDialogTest, TaggedWithoutATagShowsTheNoticeAndStays) {
  Hits = 1;
  hl_.keys("T");
  int64_t t0 = hl_.now_ms();
  RunUntilStuck(0);
  EXPECT_GE(hl_.now_ms() - t0, 2000);
  EXPECT_EQ(hl_.bells(), 1);
  EXPECT_EQ(Text(0, 67, 7), "RECORDS");
  EXPECT_EQ(Text(12, 65, 15), std::string(15, ' '));   // the notice is gone again
  EXPECT_EQ(OutRecs, 0);                               // RECORDS shown again
  EXPECT_EQ(NumberOut, 0);
  // With a tagged hit the bar starts on Tagged and Enter goes on to FORMAT.
  tags_[1] = kTagMark;
  hl_.key(kEnter);
  RunUntilStuck(0);
  EXPECT_EQ(Text(3, 67, 6), "FORMAT");
  EXPECT_EQ(OutRecs, 2);
  EXPECT_EQ(NumberOut, 1);
}

TEST_F(OutDialogTest, AsciiToAFileTwiceThenDbase) {
  // ASCII, all fields, exclude nulls, to a file: the default name in the current directory.
  hl_.keys("AAEF");
  RunUntilStuck(1);
  EXPECT_STREQ(FileName, "C:\\OUTPUT.ASC");
  EXPECT_EQ(Text(21, 0, 22), "Saving record data to ");
  hl_.keys("AAEF").key(kEnter).keys("X");
  EXPECT_EQ(Run(1), 0);
  EXPECT_EQ(hl_.steps_left(), 0u);
  const std::string once = "TITLE       Ice\r\nYEAR        1990\r\n\r\n";
  EXPECT_EQ(kxtest::ReadFile(Host("OUTPUT.ASC")), once);
  EXPECT_EQ(FP_Out, nullptr);
  EXPECT_EQ(Fields[1].Selected[1], kTagMark);
  ASSERT_EQ(hl_.tones().size(), 2u);

  // The same format again offers the same name; it exists, and Alt-Enter appends.
  hl_.keys("AAEF").key(kEnter).ext(kAltEnter).keys("X");
  EXPECT_EQ(Run(1), 0);
  EXPECT_EQ(kxtest::ReadFile(Host("OUTPUT.ASC")), once + once);

  // dBASE proposes OUTPUT.DBF in the output directory, and when it exists offers no append.
  kxtest::MakeDirs(Host("OUT"));
  std::snprintf(OutPath, sizeof OutPath, "C:\\OUT");
  hl_.keys("DA").key(kEnter).keys("X");
  EXPECT_EQ(Run(1), 0);
  EXPECT_STREQ(FileName, "C:\\OUT\\OUTPUT.DBF");
  EXPECT_EQ(kxtest::ReadFile(Host("OUT/OUTPUT.DBF")).size(), 32u * 2 + 33 + 15);
  hl_.keys("DA").key(kEnter);
  RunUntilStuck(1);
  EXPECT_NE(Text(21, 0, 80).find("ALREADY EXISTS."), std::string::npos);
  EXPECT_EQ(Text(24, 28, 28), std::string(28, ' '));   // no "<ALT ENTER>  Append file"
}

TEST_F(OutDialogTest, FixedAndDelimitedGoStraightOnFromTheFields) {
  hl_.keys("FA").key(kEnter).key(kEsc).key(kEsc);   // fixed: the name at once, then back out
  EXPECT_EQ(Run(1), 0);
  EXPECT_EQ(kxtest::ReadFile(Host("OUTPUT.FIX")), "Ice       1990\r\n");
  hl_.keys("LAHF").key(kEnter).keys("X");   // delimited with a header line
  EXPECT_EQ(Run(1), 0);
  EXPECT_EQ(kxtest::ReadFile(Host("OUTPUT.LIM")), "\"TITLE\",\"YEAR\"\r\n\"Ice\",1990\r\n");
  EXPECT_EQ(MakeHdr, 1);
}

TEST_F(OutDialogTest, SelectedAfterAnEarlierChoiceOffersTheSelectionMenu) {
  hl_.keys("AA").key(kEsc).keys("S");   // All fields (then NULL FIELDS, left), then Selected
  RunUntilStuck(1);
  EXPECT_EQ(Text(11, 67, 9), "SELECTION");
  EXPECT_EQ(Text(12, 67, 3), "New");
  EXPECT_EQ(Text(13, 67, 4), "Edit");
  EXPECT_EQ(Text(14, 67, 8), "Previous");
  EXPECT_EQ(Text(15, 67, 4), "eXit");
}

TEST_F(OutDialogTest, AFileThatCannotBeOpenedIsNamedAndAskedAgain) {
  kxtest::MakeDirs(Host("OUTPUT.ASC"));   // a folder of that name: not a file, cannot be written
  // The name "exists", Enter overwrites, and the open fails.
  hl_.keys("AAEF").key(kEnter).key(kEnter);
  RunUntilStuck(1);
  EXPECT_EQ(Text(21, 1, 29), " COULD NOT OPEN C:\\OUTPUT.ASC");
  hl_.keys("AAEF").key(kEnter).key(kEnter).key(' ').key(kEsc).keys("X");
  EXPECT_EQ(Run(1), 0);
  EXPECT_EQ(hl_.steps_left(), 0u);
  EXPECT_EQ(FP_Out, nullptr);
}

// A dBASE table named .DBT would be its own memo file: refused before anything
// is opened, so the memo file of an earlier output stays whole.
TEST_F(OutDialogTest, ADbaseTableNamedLikeItsMemoFileIsRefused) {
  kxtest::WriteFile(Host("OUTPUT.DBT"), "memo blocks");
  auto to_dbt = [&] {   // DBase, All fields, the name's extension made DBT, it exists: overwrite
    hl_.keys("DA").ext(79).key(8).key(8).key(8).keys("dbt").key(kEnter).key(kEnter);
  };
  to_dbt();
  RunUntilStuck(1);
  EXPECT_EQ(Text(21, 1, 55), " .DBT NAMES THE MEMO FILE, NOT THE TABLE: C:\\OUTPUT.dbt");
  to_dbt();
  hl_.key(' ').key(kEsc).keys("X");   // any key: the name again; given up
  EXPECT_EQ(Run(1), 0);
  EXPECT_EQ(hl_.steps_left(), 0u);
  EXPECT_EQ(kxtest::ReadFile(Host("OUTPUT.DBT")), "memo blocks");
  EXPECT_EQ(FP_Out, nullptr);
}

TEST_F(OutDialogTest, GraphicsColourIntoTheGraphicsDirectory) {
  LatField = 1;   // YEAR serves for both: a record without a coordinate draws nothing
  LonField = 1;
  kxtest::MakeDirs(Host("GRF"));
  std::snprintf(GRFPath, sizeof GRFPath, "C:\\GRF\\");
  hl_.keys("GB").key(kEnter).keys("X");
  EXPECT_EQ(Run(1), 0);
  EXPECT_EQ(ColorCode, 11);
  const std::string out = kxtest::ReadFile(Host("GRF/OUTPUT.GRF"));
  EXPECT_NE(out.find("TEXT_COLOR = b\r\n"), std::string::npos);
  EXPECT_NE(out.find("_ 1990.000000 1990.000000 _\r\n"), std::string::npos);
}

TEST_F(OutDialogTest, PrinterNotReadyThenReady) {
  hl_.keys("AAEP");
  int64_t t0 = hl_.now_ms();
  RunUntilStuck(1);
  EXPECT_EQ(Text(17, 67, 11), "DESTINATION");
  EXPECT_EQ(Text(23, 65, 15), std::string(15, ' '));   // the notice has been cleared
  EXPECT_GE(hl_.now_ms() - t0, 2000);
  EXPECT_EQ(hl_.bells(), 1);
  EXPECT_TRUE(hl_.tones().empty());   // nothing written

  plat::set_printer_file(Host("prn.out"));
  kxtest::WriteFile(Host("prn.out"), "before\r\n");
  hl_.keys("AAEPPX");
  EXPECT_EQ(Run(1), 0);
  const std::string once = "TITLE       Ice\r\nYEAR        1990\r\n\r\n";
  EXPECT_EQ(kxtest::ReadFile(Host("prn.out")), "before\r\n" + once + once);
  plat::set_printer_file("");
}

}  // namespace
