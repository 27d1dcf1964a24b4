// VJVERIFY without arguments on the headless screen: the input picked with the
// file selector, the report name confirmed with the save-name prompt, a report
// that cannot be created named again, and the ways out that write nothing.
#include <gtest/gtest.h>

#include <string>

#include "build/vjverify/vjverify.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "platform/process.h"
#include "test_support.h"

namespace {

using kxtest::FileExists;
using kxtest::ReadFile;
using kxtest::WriteFile;
using plat::Headless;

struct Exited {
  int code;
};

const std::string kReport =
    "  LINE   TAG          FILE OFFSET           ERROR\r\n"
    "      1   T   \r\n"
    "\r\nOCCURENCES     TAG\r\n"
    "      1       T \r\n";

class VerifyScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_drive_map("C=" + dir_.path());
    plat::set_drive(2);
    plat::change_dir("\\");
    plat::set_exit_hook([](int code) { throw Exited{code}; });
    WriteFile(dir_.file("A.TAG"), "{T}x\r\n");
    WriteFile(dir_.file("B.TXT"), "not listed");
  }
  void TearDown() override {
    plat::set_exit_hook(nullptr);
    plat::set_drive_map("");
  }
  int Run() {
    char prog[] = "vjverify";
    char* argv[] = {prog, nullptr};
    testing::internal::CaptureStdout();
    int code = -1;
    try {
      code = VjVerify(1, argv);
    } catch (const Exited& e) {
      code = e.code;
    } catch (...) {
      out_ = testing::internal::GetCapturedStdout();
      throw;
    }
    out_ = testing::internal::GetCapturedStdout();
    return code;
  }
  kxtest::TempDir dir_;
  std::string out_;
};

TEST_F(VerifyScreen, PickTheFileAndKeepTheReportName) {
  Headless h;
  h.key(13);  // the selector's first entry, A.TAG
  h.key(13);  // TAGS.LST as offered
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadFile(dir_.file("TAGS.LST")), kReport);
  EXPECT_NE(Headless::screen_utf8(0).find("\nData field tags:  1  "), std::string::npos)
      << Headless::screen_utf8(0);
  EXPECT_EQ(out_, "") << "the lines go through the screen";
}

TEST_F(VerifyScreen, SelectorCaptionAndSaveNamePrompt) {
  Headless h;
  EXPECT_THROW(Run(), plat::ScriptExhausted);
  EXPECT_EQ(Headless::text(0, 0, 0, 40), "KX FILE SELECT 6.7 >> VJVERIFY File Load");
  EXPECT_NE(Headless::row_text(0, 1).find("*.TAG"), std::string::npos) << Headless::row_text(0, 1);
  EXPECT_EQ(Headless::text(0, 4, 2, 12), "A       .TAG");
  EXPECT_EQ(Headless::row_text(0, 4).find("B       .TXT"), std::string::npos);

  Headless h2;
  h2.key(13);
  EXPECT_THROW(Run(), plat::ScriptExhausted);
  EXPECT_EQ(Headless::text(0, 0, 0, 28), "Saving tags list to TAGS.LST");
  EXPECT_EQ(Headless::attrs(0, 0, 0, 20), std::string(20, '\x17'));
  int row = 0, col = 0;
  Headless::cursor(0, row, col);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 28) << "the cursor at the end of the name";
}

TEST_F(VerifyScreen, WaysOutWriteNothing) {
  {
    Headless h;
    h.key(27);  // Esc in the selector
    EXPECT_EQ(Run(), 0);
  }
  {
    Headless h;
    h.key(13).key(27);  // a file, then Esc at the report name
    EXPECT_EQ(Run(), 0);
  }
  EXPECT_FALSE(FileExists(dir_.file("TAGS.LST")));
}

TEST_F(VerifyScreen, AReportThatCannotBeCreatedIsNamedAgain) {
  kxtest::MakeDirs(dir_.path() + "/TAGS.LST");  // a folder: the name exists but cannot be written
  Headless h;
  h.key('A').key(13);              // A.TAG, found past the folder by its first letter
  h.key(13).key(13);               // TAGS.LST, then Enter at "ALREADY EXISTS" to overwrite
  h.key(' ');                      // past the "COULD NOT OPEN" pause
  for (int i = 0; i < 8; ++i) h.key(8);
  h.keys("R.LST\r");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadFile(dir_.file("R.LST")), kReport);
}

TEST_F(VerifyScreen, CouldNotOpenMessage) {
  kxtest::MakeDirs(dir_.path() + "/TAGS.LST");
  Headless h;
  h.key('A').key(13).key(13).key(13);
  EXPECT_THROW(Run(), plat::ScriptExhausted);  // waits in the pause
  EXPECT_EQ(Headless::text(0, 21, 1, 24), " COULD NOT OPEN TAGS.LST");
  EXPECT_EQ(Headless::attrs(0, 21, 1, 24), std::string(24, '\x17'));
  EXPECT_NE(Headless::row_text(0, 22).find("Strike any key"), std::string::npos) << Headless::row_text(0, 22);
}

}  // namespace
