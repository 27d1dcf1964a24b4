// VJWHERE and LEVDUMP run as programs: SIZE.TXT in their two layouts from the
// same level summaries, only whole records listed, and VJWHERE's usage and faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build/common/terms.h"
#include "test_support.h"

namespace {

using kxtest::FileExists;
using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::TempDir;
using kxtest::WriteFile;

// Packs a summary into the 18 bytes it takes in a .LV4 file: three 32-bit and three 16-bit values.
// The length is passed to the string because a zero byte would otherwise end it early.
std::string Lv4(const kit::LV4Record& r) {
  unsigned char b[18];
  kit::PutLV4(b, r);
  return std::string(reinterpret_cast<char*>(b), 18);
}

// Mind the argument order: end comes before top here, while both listings print top before end.
kit::LV4Record Rec(int32_t lv3, int32_t lv2, int32_t lv1, int16_t blks, int16_t end, int16_t top) {
  kit::LV4Record r;
  r.LV3Addr = lv3;
  r.LV2Addr = lv2;
  r.LV1Start = lv1;
  r.LV2NumBlks = blks;
  r.LV2EndBlkSize = end;
  r.LV2TopBlkSize = top;
  return r;
}

// Runs a program inside the test's own directory, mapped as drive C, so file names in the
// arguments are looked up there.
RunResult In(const TempDir& dir, const char* program, const std::vector<std::string>& args) {
  return kxtest::Run(program, args, dir.path(), {{"KX_DRIVES", "C=" + dir.path()}});
}

TEST(LevelListers, BothLayoutsOfSizeText) {
  // Printed as 3, 1000, 1, 60, 64000 and a closing 0. The 8000 of LV1Start appears in neither
  // layout, and the last column stays 0 whatever that field holds.
  const kit::LV4Record example = Rec(60, 64000, 8000, 3, 1, 1000);
  // Ten-digit addresses, one of them the largest int32_t, show that VJWHERE's 11-character columns
  // still keep a blank between them.
  const kit::LV4Record big = Rec(2000000000, 2147483647, 5, 2133, 1022, 1022);
  struct Case {
    const char* what;
    std::string lv4;
    std::string where;   // VJWHERE's SIZE.TXT
    // LEVDUMP puts the line break before each record, not after it, so an empty summary gives no
    // output at all.
    std::string dump;    // LEVDUMP's standard output
  };
  const Case kCases[] = {
      {"the example record", Lv4(example), "     3   1000      1         60      64000 0 \r\n",
       "\r\n  3  1000  1 60   64000  0"},
      {"two records", Lv4(example) + Lv4(big),
       "     3   1000      1         60      64000 0 \r\n"
       "  2133   1022   1022 2000000000 2147483647 0 \r\n",
       "\r\n  3  1000  1 60   64000  0\r\n  2133  1022  1022 2000000000   2147483647  0"},
      // The head of a count that did not end is no record.
      {"a record and an unfinished head", Lv4(example) + Lv4(big).substr(0, 12),
       "     3   1000      1         60      64000 0 \r\n", "\r\n  3  1000  1 60   64000  0"},
      {"an empty index", Lv4(Rec(0, 0, 0, 0, 0, 0)), "     0      0      0          0          0 0 \r\n",
       "\r\n  0  0  0 0   0  0"},
      {"empty", "", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.file("DB.LV4"), c.lv4);
    // VJWHERE takes the full file name, in either case, and echoes it as typed; LEVDUMP below is
    // given only DB and adds the extension itself.
    RunResult w = In(dir, "vjwhere", {"db.lv4", "SIZE.TXT"});
    EXPECT_EQ(w.exit_code, 0);
    EXPECT_EQ(ReadFile(dir.file("SIZE.TXT")), c.where);
    EXPECT_NE(w.out.find("\nReading db.lv4.\nWriting SIZE.TXT.\n"), std::string::npos) << w.out;
    RunResult d = In(dir, "levdump", {"DB"});
    EXPECT_EQ(d.out, c.dump);
  }
}

TEST(LevelListers, VjwhereUsageAndFaults) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exit_code;
    std::string err_file;   // "" when none is written
  };
  // Command line errors add a further line break after this head, while file errors follow its two
  // blanks directly.
  const std::string head = "ERROR IN VJWHERE.EXE\r\n  ";
  const Case kCases[] = {
      {"usage", {}, 0, ""},
      {"usage asked", {"?"}, 0, ""},
      {"one argument", {"DB.LV4"}, 1, head + "\r\nCOMMAND LINE ERROR."},
      {"three arguments", {"DB.LV4", "SIZE.TXT", "x"}, 1, head + "\r\nCOMMAND LINE ERROR."},
      {"no summary", {"NONE.LV4", "SIZE.TXT"}, 1, head + "CANNOT OPEN INPUT FILE NONE.LV4"},
      {"output in no folder", {"DB.LV4", "NODIR\\SIZE.TXT"}, 1,
       head + "CANNOT OPEN OUTPUT FILE NODIR\\SIZE.TXT"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The summary exists in every case, so the output case gets past opening its input and can
    // fail only on the folder.
    WriteFile(dir.file("DB.LV4"), Lv4(Rec(0, 0, 0, 2, 1, 1000)));
    RunResult r = In(dir, "vjwhere", c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    // Where no error file is expected, this counts on ReadFile giving an empty string for a
    // missing file.
    EXPECT_EQ(ReadFile(dir.file("VJWHERE.ERR")), c.err_file);
    if (c.exit_code == 0) {
      EXPECT_NE(r.out.find("VJWHERE v 1.0:  Reads db_name.LV4 file and generates the db_name.ADR file."),
                std::string::npos);
    }
    // A summary that cannot be read leaves no SIZE.TXT behind.
    if (std::string(c.what) == "no summary") {
      EXPECT_FALSE(FileExists(dir.file("SIZE.TXT")));
    }
  }
}

// A full disk: SIZE.TXT did open, so the fault is the failed write, not the open.
TEST(LevelListers, VjwhereNamesAFailedWriteAsOne) {
  TempDir dir;
  std::string lv4;
  for (int i = 0; i < 20; ++i) lv4 += Lv4(Rec(60 * i, 64000, 0, 3, 1, 1000));   // 20 lines of 47 bytes
  WriteFile(dir.file("DB.LV4"), lv4);
  // The 20 lines need 940 bytes, so the 300-byte limit is hit within the seventh line (6 * 47 =
  // 282). VJWHERE.ERR, at 58 bytes, still fits under the same limit.
  RunResult r = kxtest::RunLimited("--fsize=300", "vjwhere", {"DB.LV4", "SIZE.TXT"}, dir.path(),
                                   {{"KX_DRIVES", "C=" + dir.path()}});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_EQ(ReadFile(dir.file("VJWHERE.ERR")), "ERROR IN VJWHERE.EXE\r\n  ERROR WRITING OUTPUT FILE SIZE.TXT");
}

}  // namespace
