// The kxpick program as a whole, keys from standard input: the usage screen, the
// exit codes of a normal end and of a faulty top menu file, and a program started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/menu/menu_fixture.h"

namespace {

using kxtest::GoodMenu;
using kxtest::MenuDrive;
using kxtest::Run;
using kxtest::RunResult;

// `keys` becomes the program's standard input. The program runs in the drive's folder, so a bare
// file name works as well as a C: path, and KX_STUB_LOG tells the stub where to record its starts.
RunResult Kxpick(const MenuDrive& drive, const std::vector<std::string>& args, const std::string& keys = "") {
  return Run("kxpick", args, drive.host(""),
             {{"KX_DRIVES", "C=" + drive.host("")}, {"KX_STUB_LOG", drive.host("stub.log")}}, keys);
}

TEST(Kxpick, UsageScreenForAnyOtherCommandLine) {
  MenuDrive drive;
  // A "?" as first character asks for help even with a name behind it, and a name of 80 characters
  // is refused as too long.
  const std::vector<std::vector<std::string>> lines = {
      {}, {"A.MNU", "B.MNU"}, {"?"}, {"?A.MNU"}, {std::string(80, 'A')}};
  for (const auto& args : lines) {
    // args[0] does not exist in the first case.
    SCOPED_TRACE(args.empty() ? "no argument" : args[0]);
    RunResult r = Kxpick(drive, args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("║  KXPICK 7.3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("║    KXPICK reads a datafile containing menu format instructions."), std::string::npos);
    EXPECT_NE(r.out.find("║    See KXPICK.DOC for information on the data file format."), std::string::npos);
    EXPECT_NE(r.out.find("║    KXPICK command format:"), std::string::npos);
    EXPECT_NE(r.out.find("║       KXPICK path\\datafile.ext <ENTER>"), std::string::npos);
    EXPECT_NE(r.out.find("╚═══"), std::string::npos);
  }
}

TEST(Kxpick, ExitCodes) {
  MenuDrive drive;
  drive.write("TOP.MNU", GoodMenu());
  std::vector<std::string> bad = GoodMenu();
  bad[10] = "1";
  drive.write("BAD.MNU", bad);

  // Esc at the top menu is the normal end and gives 1. A menu that could not be read gives 0, as
  // the usage screen does.
  RunResult esc = Kxpick(drive, {"C:\\TOP.MNU"}, "\x1b");
  EXPECT_EQ(esc.exit_code, 1);
  EXPECT_EQ(esc.out, "");   // the screen was cleared at the end

  RunResult missing = Kxpick(drive, {"NOPE.MNU"});
  EXPECT_EQ(missing.exit_code, 0);
  EXPECT_NE(missing.out.find("NOPE.MNU NOT FOUND -- ABORTING KXPICK.EXE"), std::string::npos) << missing.out;

  // The report repeats the name as typed, although the file was written as BAD.MNU.
  RunResult faulty = Kxpick(drive, {"c:\\bad.mnu"});
  EXPECT_EQ(faulty.exit_code, 0);
  EXPECT_NE(faulty.out.find("Error reading menu data from c:\\bad.mnu."), std::string::npos) << faulty.out;
  EXPECT_NE(faulty.out.find("Number of menu options (1) out of range on line 11"), std::string::npos);
}

TEST(Kxpick, StartsTheOptionAndComesBack) {
  MenuDrive drive;
  drive.write("TOP.MNU", GoodMenu());
  // Enter starts the option under the bar and Esc ends the menu afterwards. The exit code 1 is
  // only reached if the Esc is still in the input when the menu returns.
  RunResult r = Kxpick(drive, {"C:\\TOP.MNU"}, "\r\x1b");
  EXPECT_EQ(r.exit_code, 1);
  // A single line in the log means that the program was started once, with "alpha" as its
  // argument.
  EXPECT_EQ(kxtest::ReadFile(drive.host("stub.log")), "stub|stub|alpha\n");
}

}  // namespace
