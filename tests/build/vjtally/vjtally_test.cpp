// VJTALLYC and VJTALLYN run as programs: the four level files byte for byte
// against the layout (postings, one entry per term, block starts and the last
// term, the summary record), at block sizes 10 and 1000, appended indexes, the
// refill boundaries of MERGED.TXT, db_names with dots, and the refused runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "build/common/le.h"
#include "pipeline/term_files.h"
#include "test_support.h"

namespace {

using kxtest::FileExists;
using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::TempDir;
using kxtest::WriteFile;

// The postings are the number of consecutive MERGED.TXT records the term gets, and so the number
// of its level-1 entries.
struct Term {
  std::string key;        // 30 bytes
  int postings;
};

// Takes 64 bits because string sizes are passed in, but keeps only 32, so a modelled file has to
// stay below 2 GiB.
std::string Le32(int64_t v) {
  unsigned char b[4];
  kit::put32(b, static_cast<int32_t>(v));
  return std::string(reinterpret_cast<char*>(b), 4);
}
std::string Le16(int v) {
  unsigned char b[2];
  kit::put16(b, static_cast<int16_t>(v));
  return std::string(reinterpret_cast<char*>(b), 2);
}

// The level files as the layout says they grow, index after index.
struct Levels {
  // Each string is the whole expected file so far, and its size is the address of whatever is
  // appended next. A test that runs several indexes into one db_name must therefore keep one
  // object and call Add once per run, in the order of the runs.
  std::string lv1, lv2, lv3, lv4;

  // Appends one index and returns the MERGED.TXT it is counted from.
  std::string Add(const std::vector<Term>& terms, int n, bool numeric) {
    // The numeric program leaves out the first two key bytes at level 2 and the first one at level
    // 3; the lengths taken, 23 and 25, stay the same.
    const size_t lv2_from = numeric ? 2 : 0, lv1_from = numeric ? 1 : 0;
    // The three sizes are taken before anything of this index is appended, so they tell where its
    // parts begin. With the three 16-bit counts added at the end, a summary has 3 * 4 + 3 * 2 = 18
    // bytes.
    lv4 += Le32(static_cast<int64_t>(lv3.size())) + Le32(static_cast<int64_t>(lv2.size())) +
           Le32(static_cast<int64_t>(lv1.size()));
    std::string merged;
    // Not reset between terms: it numbers the records through the whole index, and their lengths
    // and addresses are made from it.
    int32_t rec = 0;
    int blocks = 0;
    for (size_t t = 0; t < terms.size(); ++t) {
      // Saved before the append, because the level-3 entry has to point at the start of this
      // term's record and not behind it.
      const int64_t lv2_addr = static_cast<int64_t>(lv2.size());
      // One record is 23 + 1 + 4 + 4 = 32 bytes. Its last number is the size of lv1 before this
      // term's postings go in, so the append must come ahead of the loop: with 1, 2 and 3 postings
      // of 8 bytes each, the terms point to 0, 8 and 24.
      lv2 += terms[t].key.substr(lv2_from, 23) + std::string(1, '\0') + Le32(terms[t].postings) +
             Le32(static_cast<int64_t>(lv1.size()));
      for (int p = 0; p < terms[t].postings; ++p, ++rec) {
        // Lengths run from 20 to 26 and start over, so neighbours differ and an entry taken from
        // the wrong record shows.
        const uint16_t rec_len = static_cast<uint16_t>(20 + rec % 7);
        const uint16_t word = static_cast<uint16_t>(p);
        merged += termfix::TermRec(terms[t].key, rec_len, rec * 100, word, 3);
        lv1 += Le32(rec * 100) + Le16(word) + Le16(rec_len);
      }
      const std::string lv3_entry = terms[t].key.substr(lv1_from, 25) + std::string(1, '\0') + Le32(lv2_addr);
      if (t % static_cast<size_t>(n) == 0) {
        lv3 += lv3_entry;
        ++blocks;
      }
      // The last term gets a closing entry even if it has just started a block: 21 terms at n = 10
      // give entries for terms 0, 10, 20 and 20 again.
      if (t + 1 == terms.size()) lv3 += lv3_entry;
    }
    // An empty index has no block to close, and the formula below would give it an end block of n
    // terms: 0 - (0 - 1) * n.
    if (terms.empty()) {
      lv4 += std::string(6, '\0');
    } else {
      // What the full blocks before the last one leave over: 25 terms at n = 10 make 3 blocks and
      // 25 - 2 * 10 = 5, while 10 terms make 1 block and 10, not 0.
      const int end_blk = static_cast<int>(terms.size()) - (blocks - 1) * n;
      // blocks + 1 is the number of level-3 entries of this index, the closing one included.
      lv4 += Le16(blocks + 1) + Le16(end_blk) + Le16(n);
    }
    return merged;
  }
};

std::vector<Term> Terms(int count, const std::function<int(int)>& postings) {
  std::vector<Term> terms;
  for (int t = 0; t < count; ++t) {
    char text[64];
    // The text has exactly the 30 characters of a key. Zero padding keeps the keys in ascending
    // order, and the number in front still tells terms apart after the cuts to 23 and 25 bytes.
    // Level 2 of the numeric program loses the blank and the first digit, and the four digits left
    // are enough for 2500 terms.
    std::snprintf(text, sizeof text, " %05d-TERM-OF-A-LONG-KEY-%04d", t, t);
    terms.push_back({termfix::Key(text), postings(t)});
  }
  return terms;
}

// Writes MERGED.TXT into the folder the program will run in, replacing the one of an earlier run.
// cwd changes only that folder; drive C stays at the top of dir.
RunResult Count(const TempDir& dir, const char* program, const std::vector<std::string>& args,
                const std::string& merged, const std::string& cwd = "") {
  const std::string here = cwd.empty() ? dir.path() : cwd;
  WriteFile(here + "/merged.txt", merged);
  return kxtest::Run(program, args, here, {{"KX_DRIVES", "C=" + dir.path()}});
}

// Compares whole files, so damage to the indexes before the newest one is found too.
void ExpectLevels(const Levels& want, const std::string& base) {
  EXPECT_EQ(ReadFile(base + ".lv1"), want.lv1);
  EXPECT_EQ(ReadFile(base + ".lv2"), want.lv2);
  EXPECT_EQ(ReadFile(base + ".lv3"), want.lv3);
  EXPECT_EQ(ReadFile(base + ".lv4"), want.lv4);
}

// Gives Add the numeric argument that matches the program under test.
bool IsNumeric(const char* program) { return std::string(program) == "vjtallyn"; }

TEST(TermCount, LevelFilesFollowTheLayoutAtBlockBoundaries) {
  struct Case {
    int n;
    int terms;
    std::function<int(int)> postings;
  };
  const auto one = [](int) { return 1; };
  const auto mixed = [](int t) { return t % 3 + 1; };
  // The sizes sit on and beside the block boundaries: 10 terms fill one block, 11 and 21 leave a
  // single term in the last, and 1000 and 1001 do the same for the larger size. A record is 40
  // bytes, so 1001 single postings spill into a second read. In the last case records 1 to 1500
  // belong to the middle term, whose count has to carry on past record 1000.
  const std::vector<Case> kCases = {
      {10, 1, one},       {10, 10, mixed},    {10, 11, mixed},   {10, 21, one},
      {10, 25, mixed},    {1000, 1, mixed},   {1000, 1000, one},  // 40000 bytes: one full read
      {1000, 1001, one},  {1000, 1999, one},  {1000, 2500, mixed},
      {10, 3, [](int t) { return t == 1 ? 1500 : 1; }},           // a term across two reads
  };
  for (const char* program : {"vjtallyc", "vjtallyn"}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(program) + " N=" + std::to_string(c.n) + " T=" + std::to_string(c.terms));
      TempDir dir;
      Levels want;
      const std::string merged = want.Add(Terms(c.terms, c.postings), c.n, IsNumeric(program));
      RunResult r = Count(dir, program, {std::to_string(c.n), "X"}, merged);
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(r.out, "");
      ExpectLevels(want, dir.file("X"));
      // MERGED.TXT stays: the build deletes it.
      EXPECT_EQ(ReadFile(dir.file("merged.txt")), merged);
    }
  }
}

// The summary's counts for the block examples, read from the file itself.
TEST(TermCount, SummaryCountsOfTheBlockExamples) {
  struct Case {
    int n, terms;
    int num_blks, end_blk;
    std::vector<int> lv3_terms;   // 0-based terms named by the level-3 entries
  };
  // Plain numbers, not taken from Levels, so a mistake in that model cannot hide here. With 1001
  // terms at n = 1000, blocks start at terms 0 and 1000 and the closing entry names 1000 again: 3
  // entries and an end block of 1. With 2500 terms the end block is 2500 - 2 * 1000 = 500.
  const Case kCases[] = {
      {1000, 1, 2, 1, {0, 0}},
      {1000, 1000, 2, 1000, {0, 999}},
      {1000, 1001, 3, 1, {0, 1000, 1000}},
      {1000, 2500, 4, 500, {0, 1000, 2000, 2499}},
      {10, 21, 4, 1, {0, 10, 20, 20}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("N=" + std::to_string(c.n) + " T=" + std::to_string(c.terms));
    TempDir dir;
    // Only supplies MERGED.TXT; the level files it models are not looked at.
    Levels model;
    ASSERT_EQ(Count(dir, "vjtallyc", {std::to_string(c.n), "X"},
                    model.Add(Terms(c.terms, [](int) { return 1; }), c.n, false))
                  .exit_code,
              0);
    const std::string lv4 = ReadFile(dir.file("X.lv4"));
    // Stops the test here if the summary is short, since the fields below are read from all 18
    // bytes.
    ASSERT_EQ(lv4.size(), 18u);
    const kit::LV4Record s = kit::GetLV4(termfix::U(lv4));
    EXPECT_EQ(s.LV2NumBlks, c.num_blks);
    EXPECT_EQ(s.LV2EndBlkSize, c.end_blk);
    EXPECT_EQ(s.LV2TopBlkSize, c.n);
    const std::vector<std::string> lv3 = termfix::Split(ReadFile(dir.file("X.lv3")), 30);
    ASSERT_EQ(lv3.size(), c.lv3_terms.size());
    for (size_t i = 0; i < lv3.size(); ++i) {
      const kit::LV1Struct e = kit::GetLV1(termfix::U(lv3[i]));
      // Addresses count in level-2 records of 32 bytes, so the entry for term 1000 holds 32000.
      EXPECT_EQ(e.Addr, 32 * c.lv3_terms[i]);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.Term), 25),
                Terms(c.terms, [](int) { return 1; })[static_cast<size_t>(c.lv3_terms[i])].key.substr(0, 25));
    }
  }
}

// A second index goes after the first in all four files; its summary names the
// sizes the files had, and its addresses continue from there.
TEST(TermCount, SecondIndexIsAppendedAfterTheFirst) {
  TempDir dir;
  Levels want;
  ASSERT_EQ(Count(dir, "vjtallyc", {"10", "X"}, want.Add(Terms(25, [](int t) { return t % 3 + 1; }), 10, false))
                .exit_code,
            0);
  // The other program and another block size on the same files: each summary carries its own block
  // size, and only the addresses depend on what came before.
  ASSERT_EQ(Count(dir, "vjtallyn", {"1000", "X"}, want.Add(Terms(1001, [](int) { return 2; }), 1000, true))
                .exit_code,
            0);
  // Adds nothing but 18 bytes to the summary file: the three current sizes and six zero bytes.
  ASSERT_EQ(Count(dir, "vjtallyc", {"10", "X"}, want.Add({}, 10, false)).exit_code, 0);  // an empty index
  ExpectLevels(want, dir.file("X"));
  // Skips the summary of the first index. That index left 4 level-3 entries of 30 bytes, for terms
  // 0, 10, 20 and 24, and 25 level-2 records of 32 bytes, so the second starts at 120 and 800.
  const kit::LV4Record second = kit::GetLV4(termfix::U(ReadFile(dir.file("X.lv4")).substr(18)));
  EXPECT_EQ(second.LV3Addr, 4 * 30);
  EXPECT_EQ(second.LV2Addr, 25 * 32);
}

// Neighbours that differ in any of the 30 bytes, the last two included, are two
// terms; keys of FFh bytes (the old end marker) and 00h bytes are terms like any.
TEST(TermCount, EveryKeyByteCountsAndNoByteEndsTheData) {
  // The two keys differ in the 30th byte alone, so their cut texts at levels 2 and 3 are identical
  // and only a comparison of the whole key separates them.
  const std::string a = std::string(28, 'A') + "XY";
  const std::string b = std::string(28, 'A') + "XZ";
  // The length 3 is given because the string would otherwise end at the zero byte after the B.
  const std::string zero = std::string("B\0B", 3) + std::string(27, ' ');
  const std::string ff(30, '\xFF');
  for (const char* program : {"vjtallyc", "vjtallyn"}) {
    SCOPED_TRACE(program);
    TempDir dir;
    Levels want;
    const std::string merged = want.Add({{a, 2}, {b, 1}, {zero, 1}, {ff, 3}}, 1000, IsNumeric(program));
    ASSERT_EQ(Count(dir, program, {"1000", "X"}, merged).exit_code, 0);
    ExpectLevels(want, dir.file("X"));
    // One record per key: the near twins were not joined, and neither odd key ended the count
    // early.
    EXPECT_EQ(ReadFile(dir.file("X.lv2")).size(), 4u * 32);
  }
}

// The names are db_name with the extension appended, whatever dots it holds.
TEST(TermCount, DbNamesWithDotsKeepTheirDots) {
  TempDir dir;
  kxtest::MakeDirs(dir.file("KXFORGE"));
  kxtest::MakeDirs(dir.file("DB"));
  kxtest::MakeDirs(dir.file("V1.0"));
  // One model serves both runs, because each goes to a db_name without earlier files and starts at
  // size 0.
  Levels want;
  const std::string merged = want.Add(Terms(3, [](int) { return 1; }), 1000, false);
  ASSERT_EQ(Count(dir, "vjtallyc", {"1000", "..\\DB\\X"}, merged, dir.file("KXFORGE")).exit_code, 0);
  ExpectLevels(want, dir.file("DB/X"));
  // The dot is in the folder name here: putting the extension in place of everything after the
  // last dot would give V1.lv1 instead of X.lv1 inside V1.0.
  ASSERT_EQ(Count(dir, "vjtallyc", {"1000", "C:\\V1.0\\X"}, merged, dir.file("KXFORGE")).exit_code, 0);
  ExpectLevels(want, dir.file("V1.0/X"));
}

TEST(TermCount, RefusedRunsLeaveTheLevelFilesAsTheyWere) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int terms;
    std::string message;
  };
  // The limits are inclusive, so 0 and 1023 are the nearest refused values. "10x" must not be read
  // as 10, and "000000000010" is refused although its value is 10. The message repeats the
  // argument as it was typed.
  const Case kCases[] = {
      {"block size 0", {"0", "X"}, 3, "BLOCK SIZE OUT OF RANGE (1 .. 1022):  0"},
      {"block size 1023", {"1023", "X"}, 3, "BLOCK SIZE OUT OF RANGE (1 .. 1022):  1023"},
      {"block size not a number", {"10x", "X"}, 3, "BLOCK SIZE OUT OF RANGE (1 .. 1022):  10x"},
      {"block size of many digits", {"000000000010", "X"}, 3,
       "BLOCK SIZE OUT OF RANGE (1 .. 1022):  000000000010"},
      {"no db_name", {"1000"}, 3, "COMMAND LINE ERROR."},
      {"no arguments", {}, 3, "COMMAND LINE ERROR."},
      // 2133 blocks of one term need 2134 level-3 entries; the buffer holds 2133.
      {"too many blocks", {"1", "X"}, 2133,
       "TOO MANY TERMS FOR ONE INDEX:  MORE THAN 2133 ENTRIES IN X.lv3"},
  };
  for (const char* program : {"vjtallyc", "vjtallyn"}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(program) + ": " + c.what);
      TempDir dir;
      Levels first;
      // A good index goes in first, so that there is something a refused run could damage.
      ASSERT_EQ(Count(dir, program, {"10", "X"}, first.Add(Terms(5, [](int) { return 2; }), 10, IsNumeric(program)))
                    .exit_code,
                0);
      // A separate model, used for the input only; adding to first would put the refused index
      // into the expected files. The block size given to Add does not matter, since the returned
      // text depends on the terms alone.
      Levels scratch;
      RunResult r = Count(dir, program, c.args, scratch.Add(Terms(c.terms, [](int) { return 1; }), 1, false));
      EXPECT_EQ(r.exit_code, 1);
      const std::string name = IsNumeric(program) ? "VJTALLYN" : "VJTALLYC";
      EXPECT_EQ(r.out, "ERROR IN " + name + ".EXE\n  " + c.message + "\n");
      ExpectLevels(first, dir.file("X"));
    }
  }
}

TEST(TermCount, LargestIndexOfBlockSizeOneIsTaken) {
  TempDir dir;
  Levels want;
  // 2132 blocks of one term and the closing entry fill the 2133 entries exactly, one term less
  // than the refused case above.
  ASSERT_EQ(Count(dir, "vjtallyc", {"1", "X"}, want.Add(Terms(2132, [](int) { return 1; }), 1, false)).exit_code, 0);
  ExpectLevels(want, dir.file("X"));
  EXPECT_EQ(kit::GetLV4(termfix::U(ReadFile(dir.file("X.lv4")))).LV2NumBlks, 2133);
}

TEST(TermCount, FileFaultsAreReported) {
  TempDir dir;
  // Count is not used here, because it would create the merged.txt whose absence is tested.
  RunResult r = kxtest::Run("vjtallyc", {"1000", "X"}, dir.path(), {{"KX_DRIVES", "C=" + dir.path()}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "ERROR IN VJTALLYC.EXE\n  CANNOT OPEN INPUT FILE merged.txt\n");
  EXPECT_FALSE(FileExists(dir.file("X.lv4")));

  // A summary without the posting file it describes is not added to.
  WriteFile(dir.file("X.lv4"), "");
  WriteFile(dir.file("X.lv2"), "");
  WriteFile(dir.file("X.lv3"), "");
  // The input is one good record, which leaves the absent X.lv1 as the fault to be reported.
  r = Count(dir, "vjtallyn", {"1000", "X"}, termfix::TermRec(termfix::Key("A"), 1, 2, 3, 4));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "ERROR IN VJTALLYN.EXE\n  CANNOT OPEN OUTPUT FILE X.lv1\n");
  EXPECT_EQ(ReadFile(dir.file("X.lv4")), "");

  r = Count(dir, "vjtallyc", {"1000", "X"}, std::string(39, 'A'));
  EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
