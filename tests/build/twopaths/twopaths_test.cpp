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

namespace {

namespace fs = std::filesystem;
using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::TempDir;
using kxtest::WriteFile;

const char* const kKit[] = {"vjpacker", "vjpluck", "vjorderc", "vjordern", "vjfusec", "vjfusen",
                            "vjtallyc", "vjtallyn", "vjwhere", "levdump", "vjsetup"};

// Six fields: wrapped and formatted character text, a date, a number and a numeric
// field with every word indexed; five of them indexed, in an order the TMP repeats.
const char kScript[] =
    "TITLE~ 1 0 S~ 1 C\r\n"
    "AUTHOR~ 1 0 ;,~ 0 C\r\n"
    "NOTES~ 0 1 S~ 0 c\r\n"
    "YEAR~ 1 0 D~ 0 D\r\n"
    "PAGES~ 1 0 N~ 0 N\r\n"
    "CODES~ 1 0 n~ 0 n\r\n"
    "EOR~ 0 1 S~ 0 C\r\n";

const char kTmp[] =
    "DB.CFG\r\n"
    "\r\n"
    "\\DB\\DB.LV1~\r\n\\DB\\DB.LV2~\r\n\\DB\\DB.LV3~\r\n\\DB\\DB.VJD~\r\n\\DB\\DB.HLP~\r\n\\DB\\DB.YRS~\r\n"
    "6\r\n"
    "5\r\n"
    "1\r\n"
    "A small library~\r\n"
    "TITLE~ 3 0\r\n"
    "AUTHOR~ 3 1\r\n"
    "YEAR~ 1 3\r\n"
    "PAGES~ 1 4\r\n"
    "CODES~ 1 5\r\n"
    "TITLE~ 60 C\r\n"
    "AUTHOR~ 40 C\r\n"
    "NOTES~ 200 c\r\n"
    "YEAR~ 4 D\r\n"
    "PAGES~ 6/1 N\r\n"
    "CODES~ 20 n\r\n"
    "Title and author~\r\n"
    "1 2 40 2 44 30 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";

std::string Records(int from, int to) {
  static const char* const kTitles[] = {"The Quiet River", "Notes on Stone and Water", "A Garden in Winter",
                                        "Old Roads of the North", "Counting the Stars",
                                        "The Long Harbour", "Lamps and Lanterns"};
  static const char* const kAuthors[] = {"Ames, Ruth; Brook, Tom", "Carver, Ida", "Dunn, Ola; Ames, Ruth",
                                         "Evans, Pia", "Frost, Ned; Grey, Ann"};
  std::string out = "junk before the first tag\r\n";
  for (int i = from; i < to; ++i) {
    out += "{TITLE}" + std::string(kTitles[i % 7]) + " part " + std::to_string(i) + "\r\n";
    out += "{AUTHOR}" + std::string(kAuthors[i % 5]) + "\r\n";
    if (i % 3 != 0) out += "{NOTES}\r\n  first line of notes " + std::to_string(i) + "\r\n  second line\r\n";
    out += "{YEAR}" + std::to_string(1950 + (i * 7) % 60) + "\r\n";
    out += "{PAGES}" + std::to_string(40 + (i * 37) % 500) + "." + std::to_string(i % 10) + "\r\n";
    out += "{CODES}" + std::to_string(i % 4) + " -" + std::to_string(i * 3) + " 1,20" + std::to_string(i % 9) +
           " x" + std::to_string(i) + "\r\n";
    out += "{EOR}\r\n";
  }
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool KitBuilt(std::string& missing) {
  for (const char* p : kKit)
    if (!fs::exists(kxtest::BinPath(p))) missing += std::string(" ") + p;
  for (const char* p : {"vj_chain", "vjjobgen", "kxcmd"})
    if (!fs::exists(kxtest::BinPath(p))) missing += std::string(" ") + p;
  return missing.empty();
}

// A drive with the kit folder \KXFORGE\: the kit programs and the database's inputs.
class KitDrive {
 public:
  explicit KitDrive(const std::string& db) : db_(db) {
    fs::create_directories(kit());
    for (const char* p : kKit) fs::create_symlink(kxtest::BinPath(p), kit(p));
    WriteFile(kit("DB.SCR"), kScript);
    WriteFile(kit(db + ".TMP"), kTmp);
    WriteFile(kit("STOPWORD.LST"), "A\r\nAND\r\nIN\r\nOF\r\nON\r\nTHE\r\n");
    WriteFile(kit("ONE.TAG"), Records(0, 9));
    WriteFile(kit("TWO.TAG"), Records(9, 23));
    WriteFile(kit("DB.INF"), "ONE.TAG\r\nTWO.TAG\r\n");
  }
  std::string kit(const std::string& name = "") const {
    return root_.file("KXFORGE") + (name.empty() ? "" : "/" + name);
  }
  // A file of the kit folder by its DOS name: the kit writes some names in lower case.
  std::string dos(const std::string& name) const {
    std::string want = Upper(name);
    for (const auto& e : fs::directory_iterator(kit()))
      if (Upper(e.path().filename().string()) == want) return e.path().string();
    return kit(name);
  }
  std::map<std::string, std::string> env() const {
    return {{"KX_DRIVES", "C=" + root_.path()}, {"COMSPEC", ""}, {"KX_PATH", ""}};
  }
  const std::string& db() const { return db_; }

 private:
  TempDir root_;
  std::string db_;
};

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
