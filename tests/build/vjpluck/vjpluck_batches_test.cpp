// VJPLUCK over a data file of several megabytes, which the extractor reads in
// batches shared among several extractors (or, for a field of few terms, done
// by one): every term record in record order and word order, also when a faulty
// record ends the run with batches under way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/term_files.h"
#include "test_support.h"

namespace {

std::string Le16(int v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

TEST(PluckBatches, TermsOfManyBatchesInRecordAndWordOrder) {
  struct Case {
    const char* what;
    int field;         // 0: one word a record; 1: 20 to 109 words
    bool cut_at_end;   // a record that runs past the end of the file follows
  };
  const Case kCases[] = {{"many terms", 1, false},
                         {"many terms, faulty last record", 1, true},
                         {"few terms", 0, false},
                         {"few terms, faulty last record", 0, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    kxtest::TempDir dir;
    kxtest::WriteFile(dir.file("T.SCR"), "TITLE~ 1 0 S~ 1 C\r\nBODY~ 1 1 S~ 0 c\r\nEOR~ 0 1 S~ 0 C\r\n");
    kxtest::WriteFile(dir.file("STOPWORD.LST"), "THE\r\n");
    std::string vjd, want;
    for (int r = 0; r < 7000; ++r) {
      // Records of different sizes, so that the stretches of a batch differ.
      std::string body;
      const int words = 20 + r % 90;
      for (int j = 0; j < words; ++j)
        body += (j ? " " : "") + std::string("w") + std::to_string(r) + "x" + std::to_string(j);
      const std::string title = "t" + std::to_string(r);
      const std::string rec = Le16(2) + Le16(0) + Le16(static_cast<int>(title.size())) + Le16(1) +
                              Le16(static_cast<int>(body.size())) + title + body;
      auto term = [&](const std::string& key, int word) {
        want += termfix::TermRec(termfix::Key(key), static_cast<uint16_t>(rec.size()),
                                 static_cast<int32_t>(vjd.size()), static_cast<uint16_t>(word),
                                 static_cast<uint16_t>(c.field));
      };
      if (c.field == 0) term("T" + std::to_string(r), 0);
      for (int j = 0; c.field == 1 && j < words; ++j)
        term("W" + std::to_string(r) + "X" + std::to_string(j), j);
      vjd += rec;
    }
    ASSERT_GT(vjd.size(), 3u << 20);
    if (c.cut_at_end) vjd += Le16(1) + Le16(1) + Le16(100) + "short";
    kxtest::WriteFile(dir.file("T.VJD"), vjd);
    kxtest::RunResult r = kxtest::Run("vjpluck", {"T.VJD", "T.SCR", std::to_string(c.field)}, dir.path(),
                                      {{"KX_DRIVES", "C=" + dir.path()}});
    EXPECT_EQ(r.exit_code, c.cut_at_end ? 1 : 0);
    EXPECT_TRUE(kxtest::ReadFile(dir.file("XTRACTED.TXT")) == want);
  }
}

}  // namespace
