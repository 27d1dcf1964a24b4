// VJFUSEC and VJFUSEN run as programs over SORTED.TXT files of 0 to 28 runs:
// MERGED.TXT must hold exactly the records in key order, and the pass file and
// SORTED.TXT must be left as the three-way passes left them, though every file
// is merged in one pass. The small builds run the same table with their output
// handed to the writer in blocks of 7 records, shared among several workers and
// merged in two steps past three runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pipeline/term_files.h"
#include "test_support.h"

namespace {

using kxtest::FileExists;
using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::TempDir;
using kxtest::WriteFile;

struct Variant {
  const char* program;
  const char* name;
  kit::KeyOrder order;
  bool deletes_sorted;
};
const Variant kVariants[] = {
    {"vjfusec", "VJFUSEC", kit::KeyOrder::Character, true},
    {"vjfusen", "VJFUSEN", kit::KeyOrder::Numeric, false},
    {"vjfusec_small", "VJFUSEC", kit::KeyOrder::Character, true},
    {"vjfusen_small", "VJFUSEN", kit::KeyOrder::Numeric, false},
};

RunResult Merge(const TempDir& dir, const char* program) {
  return kxtest::Run(program, {}, dir.path(), {{"KX_DRIVES", "C=" + dir.path()}});
}

// SORTED.TXT as the sort writes it: every 4500 records sorted on their own.
std::vector<std::string> Runs(size_t n, kit::KeyOrder order) {
  std::vector<std::string> recs = termfix::MakeRecords(n, order, termfix::Shape::Random, 11);
  for (size_t from = 0; from < n; from += 4500)
    std::stable_sort(recs.begin() + static_cast<long>(from),
                     recs.begin() + static_cast<long>(std::min(n, from + 4500)),
                     [order](const std::string& a, const std::string& b) {
                       return kit::CompareTermRecords(order, termfix::U(a), termfix::U(b)) < 0;
                     });
  return recs;
}

TEST(RunMerge, MergedHoldsAllRecordsInOrderAndPassFilesAreLeftAsBefore) {
  struct Case {
    size_t records;
    bool pass_file_stays;   // the three-way passes were odd in number
  };
  const Case kCases[] = {
      {1, true},                // 1 run: one pass
      {4500, true},
      {4500 + 2998, true},      // 2 runs, the second ending inside a stream buffer
      {13500, true},            // 3 runs: one pass
      {13501, false},           // 4 runs: two passes, the pass file renamed
      {40500, false},           // 9 runs: a whole number of groups
      {40501, true},            // 10 runs: three passes
      {121501, false},          // 28 runs: four passes
  };
  for (const Variant& v : kVariants) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(v.program) + " n=" + std::to_string(c.records));
      TempDir dir;
      const std::vector<std::string> in = Runs(c.records, v.order);
      const std::string sorted = termfix::Join(in);
      WriteFile(dir.file("SORTED.TXT"), sorted);
      WriteFile(dir.file("XXXXX0.VJD"), "stale pass file of an earlier build");
      RunResult r = Merge(dir, v.program);
      ASSERT_EQ(r.exit_code, 0) << r.out;
      EXPECT_EQ(r.out, "");
      const std::vector<std::string> out = termfix::Split(ReadFile(dir.file("merged.txt")));
      ASSERT_EQ(out.size(), c.records);
      EXPECT_TRUE(termfix::Sorted(v.order, out, 0, out.size()));
      EXPECT_TRUE(termfix::SameRecords(out, in));
      EXPECT_EQ(FileExists(dir.file("XXXXX0.VJD")), c.pass_file_stays);
      if (c.pass_file_stays) {
        EXPECT_EQ(ReadFile(dir.file("XXXXX0.VJD")), "");
      }
      if (v.deletes_sorted) {
        EXPECT_FALSE(FileExists(dir.file("SORTED.TXT")));
      } else {
        EXPECT_EQ(ReadFile(dir.file("SORTED.TXT")), sorted);
      }
    }
  }
}

TEST(RunMerge, EmptySortedFileGivesEmptyMergedFile) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.program);
    TempDir dir;
    WriteFile(dir.file("sorted.txt"), "");
    ASSERT_EQ(Merge(dir, v.program).exit_code, 0);
    EXPECT_TRUE(FileExists(dir.file("merged.txt")));
    EXPECT_EQ(ReadFile(dir.file("merged.txt")), "");
    EXPECT_TRUE(FileExists(dir.file("sorted.txt")));
    EXPECT_FALSE(FileExists(dir.file("xxxxx0.vjd")));
  }
}

// A word of a formatted field can begin with FFh; 30 FFh bytes were the old end
// marker, and a run of them in the middle of a run must not end it.
TEST(RunMerge, KeysOfFFhBytesDoNotEndARun) {
  const std::string ff = termfix::TermRec(std::string(30, '\xFF'), 7, 8, 9, 10);
  std::string run1, run2;
  for (const char* k : {"A", "B"}) run1 += termfix::TermRec(termfix::Key(k), 1, 1, 1, 1);
  run1 += ff;
  run1 += ff;
  while (run1.size() < 4500 * 40) run1 += ff;
  run2 = termfix::TermRec(termfix::Key("C"), 2, 2, 2, 2) + ff;
  TempDir dir;
  WriteFile(dir.file("SORTED.TXT"), run1 + run2);
  ASSERT_EQ(Merge(dir, "vjfusec").exit_code, 0);
  const std::vector<std::string> out = termfix::Split(ReadFile(dir.file("merged.txt")));
  ASSERT_EQ(out.size(), 4502u);
  EXPECT_EQ(termfix::KeyOf(out[2]), termfix::Key("C"));
  EXPECT_EQ(std::count(out.begin(), out.end(), ff), 4499);
}

TEST(RunMerge, FileFaultsAreReportedWithNonZeroExit) {
  struct Case {
    const char* what;
    void (*setup)(const TempDir&);
    const char* message;
  };
  const Case kCases[] = {
      {"no sorted file", [](const TempDir&) {}, "CANNOT OPEN INPUT FILE sorted.txt"},
      {"cut record", [](const TempDir& d) { WriteFile(d.file("SORTED.TXT"), std::string(41, 'A')); },
       "ERROR READING INPUT FILE sorted.txt"},
      {"merged file is a folder",
       [](const TempDir& d) {
         WriteFile(d.file("SORTED.TXT"), termfix::TermRec(termfix::Key("A"), 1, 2, 3, 4));
         kxtest::MakeDirs(d.file("MERGED.TXT"));
       },
       "CANNOT OPEN OUTPUT FILE merged.txt"},
  };
  for (const Variant& v : kVariants) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(v.program) + ": " + c.what);
      TempDir dir;
      c.setup(dir);
      RunResult r = Merge(dir, v.program);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, std::string("ERROR IN ") + v.name + ".EXE\n  " + c.message + "\n");
    }
  }
}

// A SORTED.TXT cut while the merge reads it (the kernel's bus error under the
// mapping) is a read fault of it, not a killed program. MERGED.TXT is a pipe
// here, which holds the merge in its open until SORTED.TXT has been taken and cut.
TEST(RunMerge, SortedFileCutWhileItIsReadIsAReadFault) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.program);
    TempDir dir;
    WriteFile(dir.file("SORTED.TXT"), termfix::Join(Runs(10 * 4500, v.order)));
    RunResult r = kxtest::RunCuttingInput(v.program, {}, dir.path(), "merged.txt", "SORTED.TXT", 0,
                                          {{"KX_DRIVES", "C=" + dir.path()}});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.out, std::string("ERROR IN ") + v.name + ".EXE\n  ERROR READING INPUT FILE sorted.txt\n");
  }
}

// Under a limit of its address space the merge takes fewer workers, reads the
// file where a mapping would leave too little, and either merges it whole or
// says that memory is short; it never aborts. The small builds would start a
// worker for every 500 records. The sanitizer build's shadow memory takes more
// address space than any of these limits leaves, so the test is in the plain build
// only (make test runs it; make test SAN=1 has no such test rather than a skip).
#if !defined(__SANITIZE_ADDRESS__)
TEST(RunMerge, UnderAMemoryLimitItMergesOrSaysSo) {
  const size_t n = 30 * 4500 + 17;
  const char* const kLimits[] = {"--as=400000000", "--as=120000000", "--as=40000000", "--as=14000000"};
  for (const Variant& v : kVariants) {
    auto less = [&v](const std::string& a, const std::string& b) {
      return kit::CompareTermRecords(v.order, termfix::U(a), termfix::U(b)) < 0;
    };
    const std::vector<std::string> runs = Runs(n, v.order);
    std::vector<std::string> all = runs;
    std::stable_sort(all.begin(), all.end(), less);
    const std::string want = termfix::Join(all);
    for (const char* limit : kLimits) {
      SCOPED_TRACE(std::string(v.program) + " " + limit);
      TempDir dir;
      WriteFile(dir.file("SORTED.TXT"), termfix::Join(runs));
      RunResult r = kxtest::RunLimited(limit, v.program, {}, dir.path(), {{"KX_DRIVES", "C=" + dir.path()}});
      if (r.exit_code == 0) {
        EXPECT_TRUE(ReadFile(dir.file("merged.txt")) == want);
      } else {
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_EQ(r.out, std::string("ERROR IN ") + v.name + ".EXE\n  INSUFFICIENT RAM MEMORY AVAILABLE.\n");
      }
      // Room enough for the file and a worker: the merge is whole.
      if (limit == kLimits[0]) {
        EXPECT_EQ(r.exit_code, 0);
      }
    }
  }
}
#endif

}  // namespace
