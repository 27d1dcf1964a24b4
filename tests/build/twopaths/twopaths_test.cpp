// Both ways of building a database, VJ_CHAIN and the INDEX.BAT job run by KXCMD, over
// the same small fixture with the real kit: the data, level and configuration files
// must come out byte for byte the same, also for database names full of shell characters.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"
#include "twopaths/kit_drive.h"

namespace {

namespace fs = std::filesystem;
using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::TempDir;
using kxtest::WriteFile;
using kxtest::KitBuilt;
using kxtest::KitDrive;

std::vector<std::string> Outputs(const std::string& db) {
  return {db + ".VJD", db + ".LV1", db + ".LV2", db + ".LV3", db + ".LV4", "DB.CFG"};
}

void BuildBothWaysAndCompare(const std::string& db) {
  KitDrive chain(db), job(db);
  WriteFile(chain.kit("KEEP.LV1"), "another database's level file");

  RunResult a = kxtest::Run("vj_chain", {"DB.INF", db, "DB.SCR"}, chain.kit(), chain.env());
  ASSERT_EQ(a.exit_code, 0) << a.out << a.err;

  RunResult g = kxtest::Run("vjjobgen", {"DB.SCR"}, job.kit(), job.env());
  ASSERT_EQ(g.exit_code, 0) << g.out;
  RunResult b = kxtest::Run("kxcmd", {"/C", "INDEX DB.INF " + db + " DB.SCR"}, job.kit(), job.env());
  ASSERT_EQ(b.exit_code, 0) << b.out << b.err;

  for (const std::string& f : Outputs(db)) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(fs::exists(chain.dos(f)));
    ASSERT_TRUE(fs::exists(job.dos(f)));
    EXPECT_EQ(ReadFile(chain.dos(f)), ReadFile(job.dos(f)));
  }
  // Not two empty builds: five indexes of 18-byte summaries, and a configuration
  // file with the title, five index lines and six field lines.
  EXPECT_EQ(ReadFile(chain.dos(db + ".LV4")).size(), 5u * 18u);
  EXPECT_GT(ReadFile(chain.dos(db + ".LV1")).size(), 23u * 8u);
  std::string cfg = ReadFile(chain.kit("DB.CFG"));
  EXPECT_NE(cfg.find("A small library~\r\n"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("CODES       ~  1 "), std::string::npos) << cfg;
  // The work files are gone; the driver spared the other database's level file.
  for (const char* w : {"XTRACTED.TXT", "SORTED.TXT", "MERGED.TXT", "VJPACKER.ERR", "VJPLUCK.ERR"}) {
    EXPECT_FALSE(fs::exists(chain.dos(w))) << w;
    EXPECT_FALSE(fs::exists(job.dos(w))) << w;
  }
  EXPECT_EQ(ReadFile(chain.kit("KEEP.LV1")), "another database's level file");
  EXPECT_FALSE(fs::exists(chain.kit("PWNED")));
  EXPECT_FALSE(fs::exists(job.kit("PWNED")));
}

TEST(TwoPathsTest, DriverAndBatchJobBuildTheSameDatabase) {
  std::string missing;
  ASSERT_TRUE(KitBuilt(missing)) << "kit programs not built:" << missing;
  BuildBothWaysAndCompare("DB");
}

TEST(TwoPathsTest, ShellCharactersInTheDatabaseNameAreJustCharacters) {
  std::string missing;
  ASSERT_TRUE(KitBuilt(missing)) << "kit programs not built:" << missing;
  for (const char* db : {"a;b", "$(touch${IFS}PWNED)", "x`touch${IFS}PWNED`"}) {
    SCOPED_TRACE(db);
    BuildBothWaysAndCompare(db);
  }
}

TEST(TwoPathsTest, AWildcardDatabaseNameDeletesNoOtherFile) {
  std::string missing;
  ASSERT_TRUE(KitBuilt(missing)) << "kit programs not built:" << missing;
  KitDrive chain("*");
  for (const char* f : {"KEEP.LV1", "KEEP.LV2", "KEEP.VJD", "OTHER.LV4"}) WriteFile(chain.kit(f), "keep");
  RunResult a = kxtest::Run("vj_chain", {"DB.INF", "*", "DB.SCR"}, chain.kit(), chain.env());
  for (const char* f : {"KEEP.LV1", "KEEP.LV2", "KEEP.VJD", "OTHER.LV4"})
    EXPECT_EQ(ReadFile(chain.kit(f)), "keep") << f << "\n" << a.out;
  // Whatever the kit makes of the name, the driver reports it as done only with a configuration file.
  if (a.exit_code == 0) {
    EXPECT_TRUE(fs::exists(chain.kit("DB.CFG")));
  }
}

}  // namespace
