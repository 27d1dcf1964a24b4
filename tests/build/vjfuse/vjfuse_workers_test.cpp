// The merge of a large SORTED.TXT is shared among workers by ranges of keys, each
// found in every run by a search: MERGED.TXT must still be byte for byte the
// stable order of the whole input, also when one key fills most of the file, so
// that the keys which split the ranges fall among its records, and whether the
// merge may use every processor or only one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pipeline/cpus.h"
#include "pipeline/term_files.h"
#include "test_support.h"

namespace {

using kxtest::ReadFile;
using kxtest::TempDir;
using kxtest::WriteFile;

enum class Mix { Repeats, OneHotKey, AllEqual };

std::vector<std::string> Input(size_t n, kit::KeyOrder order, Mix mix) {
  std::vector<std::string> recs = termfix::MakeRecords(
      n, order, mix == Mix::AllEqual ? termfix::Shape::AllEqual : termfix::Shape::Random, 5);
  if (mix == Mix::OneHotKey)
    for (size_t i = 0; i < n; ++i)
      if (i % 10 != 3) recs[i].replace(kit::kWrdDataSize, kit::kTermLen, termfix::Key(" 42"));
  return recs;
}

TEST(RunMergeWorkers, MergedIsTheStableOrderOfTheWholeInput) {
  struct Variant {
    const char* program;
    kit::KeyOrder order;
  };
  // The small builds hand their output over in blocks of 7 records, give every
  // 500 records a worker and merge more than three runs in two steps, so that
  // each range is merged through the work buffer and written in many blocks.
  const Variant kVariants[] = {{"vjfusec", kit::KeyOrder::Character},
                               {"vjfusen", kit::KeyOrder::Numeric},
                               {"vjfusec_small", kit::KeyOrder::Character},
                               {"vjfusen_small", kit::KeyOrder::Numeric}};
  const Mix kMixes[] = {Mix::Repeats, Mix::OneHotKey, Mix::AllEqual};
  const size_t n = 30 * 4500 + 17;   // 31 runs, the last one short
  for (const Variant& v : kVariants) {
    for (Mix mix : kMixes) {
      SCOPED_TRACE(std::string(v.program) + " mix " + std::to_string(static_cast<int>(mix)));
      auto less = [&v](const std::string& a, const std::string& b) {
        return kit::CompareTermRecords(v.order, termfix::U(a), termfix::U(b)) < 0;
      };
      std::vector<std::string> recs = Input(n, v.order, mix);
      std::vector<std::string> runs = recs;
      for (size_t from = 0; from < n; from += 4500)
        std::stable_sort(runs.begin() + static_cast<long>(from),
                         runs.begin() + static_cast<long>(std::min(n, from + 4500)), less);
      std::stable_sort(recs.begin(), recs.end(), less);
      for (bool one_cpu : {false, true}) {
        SCOPED_TRACE(one_cpu ? "one processor" : "all processors");
        TempDir dir;
        WriteFile(dir.file("SORTED.TXT"), termfix::Join(runs));
        kxtest::RunResult r = cpus::Run(one_cpu, v.program, {}, dir.path(), {{"KX_DRIVES", "C=" + dir.path()}});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(ReadFile(dir.file("merged.txt")) == termfix::Join(recs));
      }
    }
  }
}

}  // namespace
