// The whole index pipeline with the real programs, run one after the other in a
// kit folder as the build runs them: packer, then per indexed field extractor,
// sort, merge and count, then the level lister and the configuration maker.
// Every posting of every index must point at a record whose field holds the
// index's term at the posting's word number, and no word may be missing.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "build/common/le.h"
#include "build/common/terms.h"
#include "build/vjpluck/pluck_keys.h"
#include "platform/filemap.h"
#include "pipeline/cpus.h"
#include "pipeline/term_files.h"
#include "test_support.h"

namespace {

using kxtest::FileExists;
using kxtest::ReadFile;
using kxtest::RunResult;
using kxtest::TempDir;
using kxtest::WriteFile;

struct Field {
  const char* name;
  bool indexed;
  int format;
  std::string stops;    // the stop set with the appended paragraph or line byte
  bool stop_words;
  char type;
};

const std::string kStd(" ;.:,'?-()*_^\r\n\"", 16);
const std::vector<Field> kFields = {
    {"TITLE", true, 0, kStd + "\xFF", true, 'C'},
    {"NOTES", false, 1, kStd + std::string(1, '\0'), false, 'c'},
    {"AUTHOR", true, 0, std::string(";,") + "\xFF", false, 'C'},
    {"BODY", true, 1, kStd + std::string(1, '\0'), false, 'c'},
    {"YEAR", true, 0, std::string(" \r\n") + "\xFF", false, 'D'},
    {"PAGES", true, 0, std::string(" \r\n") + "\xFF", false, 'N'},
    {"CODES", true, 0, std::string(" \r\n") + "\xFF", false, 'n'},
};

const char kScript[] =
    "TITLE~ 1 0 S~ 1 C\r\n"
    "NOTES~ 0 1 S~ 0 c\r\n"
    "AUTHOR~ 1 0 ;,~ 0 C\r\n"
    "BODY~ 1 1 S~ 0 c\r\n"
    "YEAR~ 1 0 D~ 0 D\r\n"
    "PAGES~ 1 0 N~ 0 N\r\n"
    "CODES~ 1 0 n~ 0 n\r\n"
    "EOR~ 0 1 S~ 0 C\r\n";

const char kStopWords[] = "THE\r\nOF\r\nAND\r\n";

std::string Word(unsigned n) {
  std::string w;
  do {
    w += static_cast<char>('a' + n % 26);
    n /= 26;
  } while (n);
  return w + "x";
}

// 1200 records: about 1600 title words (two blocks of 1000 terms), over 4500
// title terms (several sort runs), formatted bodies, names with blanks, dates
// and numbers of both signs.
std::string Tagged(unsigned records = 1200) {
  std::string t;
  for (unsigned i = 0; i < records; ++i) {
    t += "{TITLE}The " + Word(i * 7 % 1601) + " of " + Word(i * 13 % 1597) + "\r\n  and " +
         Word(i % 50) + ", " + Word(i * 3 % 400) + "\r\n";
    if (i % 4 == 0) t += "{NOTES}not indexed " + Word(i) + "\r\n";
    t += "{AUTHOR}Ames, Ruth; " + Word(i % 30) + " Brook\r\n";
    if (i % 3 == 0) t += "{BODY}\r\n  line " + Word(i % 9) + "\r\nsecond (" + Word(i % 11) + ")\r\n";
    t += "{YEAR}19" + std::to_string(50 + i % 50) + "-0" + std::to_string(1 + i % 9) + "\r\n";
    t += "{PAGES}" + std::to_string(i % 700) + "." + std::to_string(i % 10) + " pages\r\n";
    t += "{CODES}" + std::to_string(i % 17) + " -" + std::to_string(i % 23) + " x" + std::to_string(i) +
         " 1,2" + std::to_string(i % 5) + "\r\n";
    if (i % 5 == 0) t += "{TITLE}Second title " + Word(i) + "\r\n";
    t += "{EOR}\r\n";
  }
  return t;
}

const char kTmp[] =
    "LIB.CFG\r\n\r\n"
    "\\DB\\LIB.LV1~\r\n\\DB\\LIB.LV2~\r\n\\DB\\LIB.LV3~\r\n\\DB\\LIB.VJD~\r\n\\DB\\LIB.HLP~\r\n\\DB\\LIB.YRS~\r\n"
    "7\r\n6\r\n0\r\nThe library~\r\n"
    "TITLE~ 3 0\r\nAUTHOR~ 3 2\r\nBODY~ 3 3\r\nYEAR~ 3 4\r\nPAGES~ 1 5\r\nCODES~ 1 6\r\n"
    "TITLE~ 60 C\r\nNOTES~ 80 c\r\nAUTHOR~ 40 C\r\nBODY~ 80 c\r\nYEAR~ 10 D\r\nPAGES~ 6/1 N\r\nCODES~ 20 n\r\n";

// How the build's threaded programs run: held to one processor or not, their
// _threads builds (which share small files among threads) in place of the full
// ones, and where the threads each program started are added up.
struct Way {
  bool one_cpu = false;
  bool threads_builds = false;
  std::map<std::string, int>* threads = nullptr;
};

class Pipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    kxtest::MakeDirs(kit_dir());
    kxtest::MakeDirs(root_.file("DB"));
    WriteFile(kit("LIB.SCR"), kScript);
    WriteFile(kit("LIB.INF"), "LIB.TAG\r\n");
    WriteFile(kit("LIB.TAG"), Tagged());
    WriteFile(kit("LIB.TMP"), kTmp);
    WriteFile(kit("STOPWORD.LST"), kStopWords);
  }
  std::string kit_dir() const { return root_.file("KXFORGE"); }
  std::string kit(const std::string& name) const { return kit_dir() + "/" + name; }
  std::string db(const std::string& ext) const { return root_.file("DB/LIB" + ext); }
  RunResult Step(const std::string& program, const std::vector<std::string>& args, bool one_cpu = false,
                 const std::string& trace = "") {
    RunResult r = cpus::Run(one_cpu, program, args, kit_dir(), {{"KX_DRIVES", "C=" + root_.path()}}, trace);
    EXPECT_EQ(r.exit_code, 0) << program << "\n" << r.out;
    return r;
  }
  RunResult Threaded(const std::string& program, const std::vector<std::string>& args, const Way& way) {
    const std::string trace = way.threads ? root_.file("trace.txt") : "";
    RunResult r = Step(way.threads_builds ? program + "_threads" : program, args, way.one_cpu, trace);
    if (way.threads) (*way.threads)[program] += cpus::ThreadsStarted(ReadFile(trace));
    return r;
  }
  // The build's steps for every indexed field, as the driver runs them.
  void BuildIndexes(const Way& way = {}) {
    Step("vjpacker", {"LIB.INF", "\\DB\\LIB", "LIB.SCR"});
    for (size_t f = 0; f < kFields.size(); ++f) {
      if (!kFields[f].indexed) continue;
      const bool numeric = kFields[f].type == 'N' || kFields[f].type == 'n';
      Threaded("vjpluck", {"\\DB\\LIB.VJD", "LIB.SCR", std::to_string(f)}, way);
      ASSERT_FALSE(FileExists(kit("VJPLUCK.ERR")));
      Threaded(numeric ? "vjordern" : "vjorderc", {}, way);
      ASSERT_TRUE(std::remove(kit("XTRACTED.TXT").c_str()) == 0);
      Threaded(numeric ? "vjfusen" : "vjfusec", {}, way);
      std::remove(kit("sorted.txt").c_str());
      Step(numeric ? "vjtallyn" : "vjtallyc", {"1000", "\\DB\\LIB"}, way.one_cpu);
      ASSERT_TRUE(std::remove(kit("merged.txt").c_str()) == 0);
    }
  }
  TempDir root_;
};

// The words of one field entry as the extractor splits them: every non-empty
// word, stop words included, so that a word's position is its word number.
std::vector<std::string> Words(const Field& f, const std::string& data) {
  std::vector<std::string> words;
  std::string w;
  size_t i = 0;
  const bool numeric = f.type == 'N' || f.type == 'n';
  while (i < data.size()) {
    if (!numeric)
      while (i < data.size() && data[i] == ' ') ++i;
    w.clear();
    for (; i < data.size(); ++i) {
      if (f.stops.find(data[i]) != std::string::npos) {
        ++i;
        break;
      }
      w += static_cast<char>(pluck::UpperAZ(static_cast<unsigned char>(data[i])));
    }
    if (!w.empty()) words.push_back(w);
  }
  return words;
}

// The text an index keeps of a word: 23 key bytes (numeric keys from byte 2).
std::string Stored(const Field& f, const std::string& word) {
  unsigned char key[30];
  if (f.type == 'C' || f.type == 'c') {
    pluck::MakeWordKey(termfix::U(word), word.size(), key);
    return std::string(reinterpret_cast<char*>(key), 23);
  }
  if (!pluck::MakeNumericKey(termfix::U(word), word.size(), 3, key)) return "";
  const bool numeric_index = f.type != 'D';
  return std::string(reinterpret_cast<char*>(key) + (numeric_index ? 2 : 0), 23);
}

struct Record {
  uint16_t len = 0;
  std::vector<std::pair<int, std::string>> entries;
};

std::map<int32_t, Record> ReadData(const std::string& bytes) {
  std::map<int32_t, Record> recs;
  size_t p = 0;
  while (p < bytes.size()) {
    const unsigned char* b = termfix::U(bytes) + p;
    const int n = kit::get16(b);
    Record r;
    size_t data = p + 2 + 4 * static_cast<size_t>(n);
    for (int i = 0; i < n; ++i) {
      const int num = kit::get16(b + 2 + 4 * i), len = kit::get16(b + 4 + 4 * i);
      r.entries.emplace_back(num, bytes.substr(data, static_cast<size_t>(len)));
      data += static_cast<size_t>(len);
    }
    r.len = static_cast<uint16_t>(data - p);
    recs[static_cast<int32_t>(p)] = r;
    p = data;
  }
  return recs;
}

TEST_F(Pipeline, EveryPostingPointsAtItsWord) {
  BuildIndexes();
  const std::map<int32_t, Record> data = ReadData(ReadFile(db(".VJD")));
  ASSERT_EQ(data.size(), 1200u);
  const std::string lv1 = ReadFile(db(".lv1")), lv2 = ReadFile(db(".lv2")), lv3 = ReadFile(db(".lv3"));
  const std::vector<std::string> summaries = termfix::Split(ReadFile(db(".lv4")), 18);
  ASSERT_EQ(summaries.size(), 6u);

  size_t index = 0;
  int64_t lv1_used = 0;
  for (size_t f = 0; f < kFields.size(); ++f) {
    if (!kFields[f].indexed) continue;
    const Field& field = kFields[f];
    SCOPED_TRACE(field.name);
    const kit::LV4Record s = kit::GetLV4(termfix::U(summaries[index++]));
    const int terms = (s.LV2NumBlks - 2) * s.LV2TopBlkSize + s.LV2EndBlkSize;
    ASSERT_GT(terms, 0);
    EXPECT_EQ(s.LV2TopBlkSize, 1000);
    EXPECT_EQ(s.LV1Start, lv1_used);

    // Every posting: the record, its length, the word at the word number.
    std::multiset<std::tuple<std::string, int32_t, uint16_t>> postings;
    for (int t = 0; t < terms; ++t) {
      const kit::LV2Struct e = kit::GetLV2(termfix::U(lv2) + s.LV2Addr + 32 * t);
      const std::string term(reinterpret_cast<const char*>(e.Term), 23);
      EXPECT_EQ(e.Term[23], 0);
      ASSERT_GT(e.Count, 0);
      for (int32_t k = 0; k < e.Count; ++k) {
        const kit::HitEntry h = kit::GetHitEntry(termfix::U(lv1) + e.LV1Addr + 8 * k);
        ASSERT_TRUE(data.count(h.VjdOffset)) << h.VjdOffset;
        const Record& r = data.at(h.VjdOffset);
        EXPECT_EQ(h.RecLen, r.len);
        bool found = false;
        for (const auto& entry : r.entries) {
          if (entry.first != static_cast<int>(f)) continue;
          const std::vector<std::string> words = Words(field, entry.second);
          if (h.WordNum < words.size() && Stored(field, words[h.WordNum]) == term) found = true;
        }
        EXPECT_TRUE(found) << "term '" << term << "' at " << h.VjdOffset << " word " << h.WordNum;
        postings.insert({term, h.VjdOffset, h.WordNum});
      }
      lv1_used = std::max<int64_t>(lv1_used, e.LV1Addr + 8 * e.Count);
      // Terms are in the index's order and each is one term.
      if (t > 0) {
        const kit::LV2Struct prev = kit::GetLV2(termfix::U(lv2) + s.LV2Addr + 32 * (t - 1));
        EXPECT_EQ(prev.LV1Addr + 8 * prev.Count, e.LV1Addr);
      }
    }
    // The level-3 entries name the block starts and the last term.
    for (int b = 0; b < s.LV2NumBlks; ++b) {
      const kit::LV1Struct e = kit::GetLV1(termfix::U(lv3) + s.LV3Addr + 30 * b);
      const int t = b + 1 < s.LV2NumBlks ? b * s.LV2TopBlkSize : terms - 1;
      EXPECT_EQ(e.Addr, s.LV2Addr + 32 * t);
    }

    // No word is missing: the character fields' words, stop words aside, are all posted.
    if (field.type == 'C' || field.type == 'c') {
      size_t want = 0;
      for (const auto& rec : data)
        for (const auto& entry : rec.second.entries)
          if (entry.first == static_cast<int>(f))
            for (const std::string& w : Words(field, entry.second))
              want += !(field.stop_words && (w == "THE" || w == "OF" || w == "AND"));
      EXPECT_EQ(postings.size(), want);
    }
  }
  EXPECT_EQ(static_cast<int64_t>(lv1.size()), lv1_used);
  EXPECT_EQ(kit::GetLV4(termfix::U(summaries[0])).LV2NumBlks, 3);  // the titles fill two blocks
}

// The extractor, the sort and the merge use as many threads as the processors
// they may use: held to one, they write the same level files. 15000 records are
// far below the full builds' thresholds (16 MB a sort worker, 409,600 records a
// merge worker, 1 MB of terms before the extractor's pool starts) but above the
// _threads builds', whose threads the trace must show, for every program, beyond
// those of the run held to one processor; the full builds' files are the reference.
TEST_F(Pipeline, OneProcessorOrManyGiveTheSameLevelFiles) {
  ASSERT_GE(plat::usable_cpus(), 2) << "the threads start only on two processors or more: run the test unpinned";
  WriteFile(kit("LIB.TAG"), Tagged(15000));
  const char* const exts[] = {".lv1", ".lv2", ".lv3", ".lv4"};
  auto take = [&](std::map<std::string, std::string>& files) {
    for (const char* ext : exts) {
      files[ext] = ReadFile(db(ext));
      ASSERT_TRUE(std::remove(db(ext).c_str()) == 0) << ext;
    }
  };
  std::map<std::string, std::string> full, many, one;
  std::map<std::string, int> threads_many, threads_one;
  BuildIndexes();
  take(full);
  BuildIndexes({false, true, &threads_many});
  take(many);
  BuildIndexes({true, true, &threads_one});
  take(one);
  for (const char* ext : exts) {
    SCOPED_TRACE(ext);
    EXPECT_FALSE(full[ext].empty());
    EXPECT_TRUE(many[ext] == full[ext]);
    EXPECT_TRUE(one[ext] == full[ext]);
  }
  for (const char* program : {"vjpluck", "vjorderc", "vjordern", "vjfusec", "vjfusen"})
    EXPECT_GT(threads_many[program], threads_one[program]) << program << " started no threads of its own";
}

TEST_F(Pipeline, ConfigurationFromEitherLister) {
  BuildIndexes();
  Step("vjwhere", {"\\DB\\LIB.LV4", "SIZE.TXT"});
  Step("vjsetup", {"LIB.TMP", "SIZE.TXT"});
  const std::string cfg = ReadFile(kit("LIB.CFG"));
  const std::vector<std::string> summaries = termfix::Split(ReadFile(db(".lv4")), 18);
  const char* const names[] = {"TITLE", "AUTHOR", "BODY", "YEAR", "PAGES", "CODES"};
  const char types[] = {'3', '3', '3', '3', '1', '1'};
  const int fields[] = {0, 2, 3, 4, 5, 6};
  for (size_t i = 0; i < 6; ++i) {
    const kit::LV4Record s = kit::GetLV4(termfix::U(summaries[i]));
    char line[160];
    std::snprintf(line, sizeof line, "%-12s~  %c %4d %5d %5d %8ld %10ld %10d %3d\r\n", names[i], types[i],
                  s.LV2NumBlks, s.LV2TopBlkSize, s.LV2EndBlkSize, static_cast<long>(s.LV3Addr),
                  static_cast<long>(s.LV2Addr), 0, fields[i]);
    EXPECT_NE(cfg.find(line), std::string::npos) << line << cfg;
  }

  ASSERT_EQ(std::rename(kit("LIB.CFG").c_str(), kit("FIRST.CFG").c_str()), 0);
  RunResult dump = Step("levdump", {"\\DB\\LIB"});
  WriteFile(kit("SIZE.TXT"), dump.out);
  Step("vjsetup", {"LIB.TMP", "SIZE.TXT"});
  EXPECT_EQ(ReadFile(kit("LIB.CFG")), cfg);
}

}  // namespace
