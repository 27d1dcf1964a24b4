// VJORDERC and VJORDERN run as programs: SORTED.TXT must hold the extract as
// runs of 4500 records, each run sorted and made of exactly its stretch of the
// input, at the run-size boundaries; the numeric order ranks numbers by value.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "build/vjpluck/pluck_keys.h"
#include "pipeline/cpus.h"
#include "pipeline/term_files.h"
#include "test_support.h"

namespace {

using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::TempDir;
using kxtest::WriteFile;
using termfix::Shape;

struct Variant {
  const char* program;
  kit::KeyOrder order;
};
const Variant kVariants[] = {{"vjorderc", kit::KeyOrder::Character},
                             {"vjordern", kit::KeyOrder::Numeric}};

RunResult Sort(const TempDir& dir, const char* program) {
  return kxtest::Run(program, {}, dir.path(), {{"KX_DRIVES", "C=" + dir.path()}});
}

TEST(TermSort, RunsAreSortedStretchesOfTheInput) {
  const size_t kSizes[] = {0, 1, 1499, 1500, 1501, 4500, 4501, 13501};
  const Shape kShapes[] = {Shape::Random, Shape::Ascending, Shape::Descending, Shape::AllEqual};
  for (const Variant& v : kVariants) {
    for (size_t n : kSizes) {
      for (Shape shape : kShapes) {
        if (n > 4501 && shape != Shape::Random) continue;
        SCOPED_TRACE(std::string(v.program) + " n=" + std::to_string(n) + " shape=" +
                     std::to_string(static_cast<int>(shape)));
        TempDir dir;
        const std::vector<std::string> in = termfix::MakeRecords(n, v.order, shape);
        WriteFile(dir.file("XTRACTED.TXT"), termfix::Join(in));
        RunResult r = Sort(dir, v.program);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "");
        const std::string out_bytes = ReadFile(dir.file("sorted.txt"));
        ASSERT_EQ(out_bytes.size(), n * 40);
        const std::vector<std::string> out = termfix::Split(out_bytes);
        for (size_t from = 0; from < n; from += 4500) {
          const size_t to = std::min(n, from + 4500);
          EXPECT_TRUE(termfix::Sorted(v.order, out, from, to)) << "run at " << from;
          EXPECT_TRUE(termfix::SameRecords(
              std::vector<std::string>(out.begin() + static_cast<long>(from), out.begin() + static_cast<long>(to)),
              std::vector<std::string>(in.begin() + static_cast<long>(from), in.begin() + static_cast<long>(to))))
              << "run at " << from;
        }
        // The extract stays: the build deletes it.
        EXPECT_EQ(ReadFile(dir.file("XTRACTED.TXT")).size(), n * 40);
      }
    }
  }
}

// Enough runs for every worker to sort several batches while one thread writes
// them in order (the small builds give each 720000 bytes a worker): held to one
// processor or not, SORTED.TXT is the same, run by run the stable order of its
// stretch of the input.
TEST(TermSort, ManyRunsComeOutTheSameOnOneProcessorOrMany) {
  const size_t n = 45 * 4500 + 1234;
  const Variant kAll[] = {kVariants[0], kVariants[1], {"vjorderc_small", kit::KeyOrder::Character},
                          {"vjordern_small", kit::KeyOrder::Numeric}};
  for (const Variant& v : kAll) {
    const std::vector<std::string> in = termfix::MakeRecords(n, v.order, Shape::Random, 3);
    std::vector<std::string> want = in;
    for (size_t from = 0; from < n; from += 4500)
      std::stable_sort(want.begin() + static_cast<long>(from),
                       want.begin() + static_cast<long>(std::min(n, from + 4500)),
                       [&v](const std::string& a, const std::string& b) {
                         return kit::CompareTermRecords(v.order, termfix::U(a), termfix::U(b)) < 0;
                       });
    for (bool one_cpu : {false, true}) {
      SCOPED_TRACE(std::string(v.program) + (one_cpu ? " on one processor" : " on all"));
      TempDir dir;
      WriteFile(dir.file("XTRACTED.TXT"), termfix::Join(in));
      RunResult r = cpus::Run(one_cpu, v.program, {}, dir.path(), {{"KX_DRIVES", "C=" + dir.path()}});
      ASSERT_EQ(r.exit_code, 0) << r.out;
      EXPECT_TRUE(ReadFile(dir.file("sorted.txt")) == termfix::Join(want));
    }
  }
}

// Keys as the extractor builds them for numbers (three decimal places): the
// numeric sort puts them in the order of their values, negative ones first.
TEST(TermSort, NumericOrderRanksExtractorKeysByValue) {
  const std::vector<std::string> by_value = {"-1000", "-12.5", "-12", "-10", "-5", "-0.5", "-0.25",
                                             "0",     "0.25",  "3",   "12",  "12.5", "1,000"};
  const std::vector<size_t> shuffled = {7, 2, 11, 0, 5, 12, 3, 9, 1, 8, 4, 10, 6};
  std::string in;
  for (size_t i : shuffled) {
    unsigned char key[30];
    ASSERT_TRUE(pluck::MakeNumericKey(termfix::U(by_value[i]), by_value[i].size(), 3, key));
    in += termfix::TermRec(std::string(reinterpret_cast<char*>(key), 30), 10, 0,
                           static_cast<uint16_t>(i), 0);
  }
  TempDir dir;
  WriteFile(dir.file("xtracted.txt"), in);
  ASSERT_EQ(Sort(dir, "vjordern").exit_code, 0);
  const std::vector<std::string> out = termfix::Split(ReadFile(dir.file("sorted.txt")));
  ASSERT_EQ(out.size(), by_value.size());
  for (size_t i = 0; i < out.size(); ++i)
    EXPECT_EQ(kit::GetTermRecord(termfix::U(out[i])).Hdr.WordNum, i) << by_value[i];
}

// Records of 40 FFh bytes were the old end marker: they must not end the data.
TEST(TermSort, RecordsOfFFhBytesAreData) {
  const std::string ff = termfix::TermRec(std::string(30, '\xFF'), 0xFFFF, -1, 0xFFFF, 0xFFFF);
  ASSERT_EQ(ff, std::string(40, '\xFF'));
  const std::string a = termfix::TermRec(termfix::Key("A"), 1, 2, 3, 4);
  const std::string z = termfix::TermRec(termfix::Key(std::string("\0Z", 2)), 1, 2, 3, 4);
  TempDir dir;
  WriteFile(dir.file("XTRACTED.TXT"), ff + a + ff + z);
  ASSERT_EQ(Sort(dir, "vjorderc").exit_code, 0);
  EXPECT_EQ(ReadFile(dir.file("sorted.txt")), z + a + ff + ff);
}

TEST(TermSort, FileFaultsAreReportedWithNonZeroExit) {
  struct Case {
    const char* what;
    void (*setup)(const TempDir&);
    const char* message;
  };
  const Case kCases[] = {
      {"no extract", [](const TempDir&) {}, "CANNOT OPEN INPUT FILE xtracted.txt"},
      // An extract that ends inside a record was cut short: no run is made of it.
      {"cut record",
       [](const TempDir& d) {
         WriteFile(d.file("XTRACTED.TXT"), termfix::TermRec(termfix::Key("A"), 1, 2, 3, 4) + "xyz");
       },
       "ERROR READING INPUT FILE xtracted.txt"},
      // SORTED.TXT cannot be created where a folder of that name stands.
      {"output is a folder",
       [](const TempDir& d) {
         WriteFile(d.file("XTRACTED.TXT"), "");
         kxtest::MakeDirs(d.file("SORTED.TXT"));
       },
       "CANNOT OPEN OUTPUT FILE sorted.txt"},
  };
  for (const Variant& v : kVariants) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(v.program) + ": " + c.what);
      TempDir dir;
      c.setup(dir);
      RunResult r = Sort(dir, v.program);
      EXPECT_EQ(r.exit_code, 1);
      const std::string name = v.order == kit::KeyOrder::Numeric ? "VJORDERN" : "VJORDERC";
      EXPECT_EQ(r.out, "ERROR IN " + name + ".EXE\n  " + c.message + "\n");
    }
  }
}

// An extract cut while the sort reads it (the kernel's bus error under the
// mapping) is a read fault of the extract, not a killed program. SORTED.TXT is
// a pipe here, which holds the sort in its open until the extract has been
// taken and cut.
TEST(TermSort, ExtractCutWhileItIsReadIsAReadFault) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.program);
    TempDir dir;
    WriteFile(dir.file("XTRACTED.TXT"), termfix::Join(termfix::MakeRecords(20000, v.order, Shape::Random)));
    RunResult r = kxtest::RunCuttingInput(v.program, {}, dir.path(), "sorted.txt", "XTRACTED.TXT", 0,
                                          {{"KX_DRIVES", "C=" + dir.path()}});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    const std::string name = v.order == kit::KeyOrder::Numeric ? "VJORDERN" : "VJORDERC";
    EXPECT_EQ(r.out, "ERROR IN " + name + ".EXE\n  ERROR READING INPUT FILE xtracted.txt\n");
  }
}

}  // namespace
