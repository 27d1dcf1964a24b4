// A damaged database as a bad disk or a wrong copy leaves it: each file of a small
// database cut, its count and address fields overwritten, a block zeroed or the file
// of another database put in its place, then the whole program started on it, a set
// added through the dialogs, searched and displayed. Every run ends, and what it
// shows is a message or the right number of hits, never a wrong number as if right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "hitlists.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "platform/process.h"
#include "platform/video.h"
#include "search/kxl_main.h"
#include "search/kxlocate.h"
#include "test_support.h"

namespace {

struct Exited {
  int code;
};

// The records: NOTES "heron" in records 0, 2 and 4 (twice in 0), "otter" in 1 and 4.
const std::vector<std::string> kRecords = {
    "{TITLE}Heron at dawn\n{NOTES}grey heron by the heron pool\n",
    "{TITLE}Otter tracks\n{NOTES}otter prints near the pool\n",
    "{TITLE}Storm damage\n{NOTES}gale lifted boards heron absent\n",
    "{TITLE}Winter geese\n{NOTES}brent geese on the mud\n",
    "{TITLE}Otter and heron\n{NOTES}red fox seen near otter holt heron\n",
    "{TITLE}Spring\n{NOTES}lapwing display over the marsh\n",
};
// Another database: other records, other addresses, the same fields.
const std::vector<std::string> kOtherRecords = {
    "{TITLE}A\n{NOTES}heron\n",
    "{TITLE}Bb\n{NOTES}egret egret egret\n",
    "{TITLE}Ccc\n{NOTES}heron and egret on the long shingle spit\n",
    "{TITLE}Dddd\n{NOTES}heron\n",
    "{TITLE}E\n{NOTES}heron\n",
    "{TITLE}F\n{NOTES}heron heron heron heron heron heron heron\n",
    "{TITLE}G\n{NOTES}gulls\n",
    "{TITLE}H\n{NOTES}heron\n",
};

kxfix::DbSpec Layout() {
  kxfix::DbSpec layout;
  layout.fields = {{"TITLE", 'C', true, 40}, {"NOTES", 'C', true, 240}};
  return layout;
}

// The files of a database, by their name in C:\DB (and the configuration in C:\KXFORGE).
struct DbFiles {
  std::vector<std::pair<std::string, std::string>> files;   // host path, bytes
  std::string& bytes(const std::string& name) {
    for (auto& f : files)
      if (f.first.size() >= name.size() &&
        std::equal(name.begin(), name.end(), f.first.end() - static_cast<long>(name.size()),
                   [](char a, char b) { return std::toupper(a) == std::toupper(b); }))
      return f.second;
    ADD_FAILURE() << "no file " << name;
    static std::string none;
    return none;
  }
};

// The year table of a built database: every record with data in 1990 and 1991.
std::string YearTable(const kxfix::TestDb& db) {
  const std::vector<int32_t> offs = db.RecordOffsets();
  const std::vector<uint16_t> lens = db.RecordLengths();
  std::string b;
  for (int v : {static_cast<int>(offs.size()), 2, 1990}) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
  }
  for (size_t r = 0; r < offs.size(); ++r)
    b += kxhits::Bytes({{static_cast<uint32_t>(offs[r]), 0, lens[r]}}) + "**";
  return b;
}

DbFiles Snapshot(const kxfix::TestDb& db) {
  DbFiles f;
  for (int level = 1; level <= 3; ++level)
    f.files.push_back({db.host(kxfix::TestDb::dos_lv(level)), ""});
  f.files.push_back({db.host(kxfix::TestDb::dos_vjd()), ""});
  f.files.push_back({db.cfg_host(), ""});
  for (auto& file : f.files) file.second = kxtest::ReadFile(file.first);
  f.files.push_back({db.root() + "/DB/DB.YRS", YearTable(db)});
  return f;
}

uint32_t Get32(const std::string& b, size_t at) {
  return kxhits::GetHit(reinterpret_cast<const unsigned char*>(b.data() + at)).off;
}

// What one run showed: page 0 each time the program waited for a key.
class Watch : public plat::Headless {
 public:
  Watch() : Headless(false) {}
  void pump(int wait_ms) override {
    if (wait_ms > 0) Take();
    Headless::pump(wait_ms);
  }
  void Take() {
    const std::string now(reinterpret_cast<const char*>(plat::video_memory() + plat::cell_offset(0, 0, 0)), 4000);
    if (screens.empty() || screens.back() != now) screens.push_back(now);
  }
  std::vector<std::string> screens;
};

std::string Cells(const std::string& screen, int row, int col, int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += screen[static_cast<size_t>((row * 80 + col + i) * 2)];
  return t;
}
bool MessageShown(const std::string& screen) {
  for (int c = 0; c < 80; ++c)
    if (static_cast<uint8_t>(screen[static_cast<size_t>(c * 2 + 1)]) == 0xCF) return true;
  for (int r = 10; r <= 13; ++r)
    if (Cells(screen, r, 10, 20) == "PROBLEM OPENING FILE") return true;
  return Cells(screen, 21, 20, 30) == "PROBLEM OPENING YEARTABLE FILE" ||
         Cells(screen, 0, 10, 49) == "WARNING:  THE FOLLOWING INDEXES WILL NOT BE USED.";
}
std::string Trim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

class DamageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    other_ = new kxfix::TestDb;
    built_ = other_->Build(kOtherRecords, Layout());
    if (built_) other_files_ = new DbFiles(Snapshot(*other_));
    db_ = new kxfix::TestDb;
    built_ = built_ && db_->Build(kRecords, Layout());
    if (built_) files_ = new DbFiles(Snapshot(*db_));
  }
  static void TearDownTestSuite() {
    delete db_;
    delete other_;
    delete files_;
    delete other_files_;
  }
  void SetUp() override {
    ASSERT_TRUE(built_) << db_->log() << other_->log();
    db_->Activate();
  }

  // LV3Addr of an index as the configuration file gives it.
  static long Index_LV3Addr(const std::string& name) {
    const std::string& cfg = files_->bytes("DB.CFG");
    const size_t line = cfg.find("\n" + name);
    long v[4] = {};
    std::sscanf(cfg.c_str() + cfg.find('~', line) + 1, " %*c %ld %ld %ld %ld", &v[0], &v[1], &v[2], &v[3]);
    return v[3];
  }

  // The records of the sound database holding `term` in index `index_name`.
  static int RightHits(const std::string& index_name, const std::string& term) {
    if (Trim(index_name) == "year_table") return year_records_;
    const int index = db_->index_of(Trim(index_name));
    if (index < 0) return 0;
    const kxfix::TermRange t = db_->Find(index, Trim(term));
    std::set<uint32_t> recs;
    const std::string& lv1 = files_->bytes("DB.LV1");
    for (int32_t k = 0; k < t.count; ++k) recs.insert(Get32(lv1, static_cast<size_t>(t.lv1_addr + 8 * k)));
    return static_cast<int>(recs.size());
  }

  // What a run showed: the damage message, and the hits of the last search shown.
  struct Outcome {
    bool damage_message = false;
    long hits = 0;
  };
  // Puts the sound files back, damages one, runs the program: Add the NOTES term
  // "heron" (or the year span already in the query), Search, Display, Quit. Every
  // number of hits shown must be the sound database's for the set shown.
  Outcome Run(const std::string& what, const std::string& file, const std::function<void(std::string&)>& damage,
              bool year_span = false) {
    SCOPED_TRACE(what + " in " + file);
    for (const auto& f : files_->files) kxtest::WriteFile(f.first, f.second);
    for (const char* work : {"leftside.vjd", "riteside.vjd", "hits.vjd", "merged.txt"}) plat::dos_remove(work);
    std::string bytes = files_->bytes(file);
    damage(bytes);
    for (const auto& f : files_->files)
      if (&f.second == &files_->bytes(file)) kxtest::WriteFile(f.first, bytes);

    // Add: the index list from TITLE, down to NOTES, the term typed; a year span is put
    // in the query instead. Then Search, Display and Quit. The keys are queued before
    // start-up, which takes them as well when it waits.
    Watch w;
    if (!year_span) w.key('a').ext(80).key(13).keys("heron").key(13);
    w.key('s').key(27).key('d').key(27).key(27).key('q');
    plat::set_exit_hook([](int code) { throw Exited{code}; });
    KxlShutdown();
    std::vector<std::string> args = {"kxlocate", "DB", "C"};
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    try {
      KxlStartup(3, argv.data());
      if (year_span) {
        SearchSetData& s = SearchSet[0];
        std::memset(&s, 0, sizeof s);
        std::strcpy(s.IndexName, "year_table  ");
        std::strcpy(s.Term1, "1990");
        std::strcpy(s.Term2, "1991");
        s.IndexType = '1';
        s.SearchType = 10;
        NumSets = 1;
      }
      MainMenu();
    } catch (const Exited&) {
    } catch (const plat::ScriptExhausted&) {
    }
    w.Take();   // the screen a fatal message left
    bool answered = false;
    Outcome outcome;
    for (const std::string& screen : w.screens) {
      if (MessageShown(screen)) {
        answered = true;
        outcome.damage_message = outcome.damage_message || Cells(screen, 0, 26, 26) == " DATABASE FILE IS DAMAGED ";
        continue;
      }
      if (Cells(screen, 20, 65, 5) != "HITS:") continue;
      const long shown = std::strtol(Cells(screen, 20, 72, 8).c_str(), nullptr, 10);
      if (shown == 0) continue;
      const int right = RightHits(Cells(screen, 5, 8, 12), Cells(screen, 5, 23, 23));
      EXPECT_EQ(shown, right) << "set " << Cells(screen, 5, 0, 80);
      answered = answered || shown == right;
      outcome.hits = shown;
    }
    EXPECT_TRUE(answered) << "neither a message nor the hits; the screens:\n"
                          << [&] {
                               std::string t;
                               for (const std::string& screen : w.screens)
                                 for (int r = 0; r < 25; ++r) t += Cells(screen, r, 0, 80) + "\n";
                               return t;
                             }();
    plat::set_exit_hook(nullptr);
    KxlShutdown();
    return outcome;
  }

  static kxfix::TestDb* db_;
  static kxfix::TestDb* other_;
  static DbFiles* files_;
  static DbFiles* other_files_;
  static bool built_;
  static int year_records_;   // the records the year table holds, all with 1990 and 1991
};
int DamageTest::year_records_ = static_cast<int>(kRecords.size());
kxfix::TestDb* DamageTest::db_ = nullptr;
kxfix::TestDb* DamageTest::other_ = nullptr;
DbFiles* DamageTest::files_ = nullptr;
DbFiles* DamageTest::other_files_ = nullptr;
bool DamageTest::built_ = false;

const char* const kBinaryFiles[] = {"DB.LV1", "DB.LV2", "DB.LV3", "DB.VJD", "DB.YRS"};

TEST_F(DamageTest, TheSoundDatabaseGivesItsHits) {
  const Outcome term = Run("nothing", "DB.LV1", [](std::string&) {});
  EXPECT_FALSE(term.damage_message);
  EXPECT_EQ(term.hits, 3);
  const Outcome years = Run("nothing", "DB.YRS", [](std::string&) {}, true);
  EXPECT_FALSE(years.damage_message);
  EXPECT_EQ(years.hits, static_cast<long>(kRecords.size()));
}

TEST_F(DamageTest, CutFiles) {
  for (const char* file : {"DB.LV1", "DB.LV2", "DB.LV3", "DB.VJD", "DB.YRS", "DB.CFG"}) {
    const size_t size = files_->bytes(file).size();
    for (size_t keep : {size_t{0}, size_t{1}, size / 3, size / 2, size - 8, size - 1}) {
      const bool years = std::string(file) == "DB.YRS";
      Run("cut at " + std::to_string(keep), file, [keep](std::string& b) { b.resize(keep); }, years);
    }
  }
}

// Count and address fields set to 0, -1 and the largest value their width holds.
TEST_F(DamageTest, CountAndAddressFields) {
  const uint32_t kValues[] = {0, 0xFFFFFFFF, 0x7FFFFFFF};
  const kxfix::TermRange heron = db_->Find(db_->index_of("NOTES"), "heron");
  const std::vector<int32_t> offs = db_->RecordOffsets();
  // heron's LV2Struct, the NOTES index's first LV1Struct, heron's first posting.
  size_t lv2 = 0;
  for (const std::string& b = files_->bytes("DB.LV2"); Get32(b, lv2 + 28) != static_cast<uint32_t>(heron.lv1_addr);)
    lv2 += 32;
  const size_t lv3 = static_cast<size_t>(Index_LV3Addr("NOTES"));
  struct Field {
    const char* name;
    const char* file;
    size_t at;
    int bytes;
    bool years = false;
  } fields[] = {
      {"LV2 Count of the term", "DB.LV2", lv2 + 24, 4},
      {"LV2 LV1Addr of the term", "DB.LV2", lv2 + 28, 4},
      {"LV2 Count of the first term", "DB.LV2", 24, 4},
      {"LV3 Addr of the index's first block", "DB.LV3", lv3 + 26, 4},
      {"LV3 Addr of the index's last entry", "DB.LV3", lv3 + 30 + 26, 4},
      {"LV1 VjdOffset of the term's first posting", "DB.LV1", static_cast<size_t>(heron.lv1_addr), 4},
      {"LV1 RecLen of the term's first posting", "DB.LV1", static_cast<size_t>(heron.lv1_addr) + 6, 2},
      {"VJD NumFldsInRec of a hit", "DB.VJD", static_cast<size_t>(offs[2]), 2},
      {"VJD Len of a hit's first field", "DB.VJD", static_cast<size_t>(offs[2]) + 4, 2},
      {"YRS numrecs", "DB.YRS", 0, 2, true},
      {"YRS numyears", "DB.YRS", 2, 2, true},
      {"YRS VjdOffset of a record", "DB.YRS", 6 + 10 * 2, 4, true},
      {"YRS RecLen of a record", "DB.YRS", 6 + 10 * 2 + 6, 2, true},
  };
  for (const Field& f : fields) {
    for (uint32_t v : kValues) {
      const uint32_t value = f.bytes == 2 ? (v == 0x7FFFFFFF ? 0x7FFF : v & 0xFFFF) : v;
      const Outcome o = Run(std::string(f.name) + " = " + std::to_string(value), f.file, [&](std::string& b) {
        for (int k = 0; k < f.bytes; ++k) b[f.at + static_cast<size_t>(k)] = static_cast<char>(value >> (8 * k));
      }, f.years);
      // A count that reaches past db_name.LV1 used to stall the search for minutes; one
      // that stays within it (or an address moved to another term's postings) gave
      // another term's records as this one's.
      if (std::string(f.file) == "DB.LV2" && f.at >= lv2 + 24 && f.at < lv2 + 32) {
        EXPECT_TRUE(o.damage_message) << f.name << " = " << value;
      }
    }
  }
  // The numbers of the NOTES index line of the configuration file.
  const char* const kCfgFields[] = {"LV2NumBlks", "LV2TopBlkSize", "LV2EndBlkSize", "LV3Addr", "LV2Addr"};
  for (int n = 0; n < 5; ++n) {
    for (const char* value : {"0", "-1", "2147483647"}) {
      Run(std::string("CFG ") + kCfgFields[n] + " = " + value, "DB.CFG", [&](std::string& b) {
        size_t at = b.find("~", b.find("\nNOTES")) + 1;
        for (int k = 0; k <= n + 1; ++k) {   // past the type letter, then to the n-th number
          at = b.find_first_not_of(' ', at);
          if (k <= n) at = b.find(' ', at);
        }
        b.replace(at, b.find(' ', at) - at, value);
      });
    }
  }
}

// A posting that lies within the data file but not at a record's start used to be
// counted, listed as no displayable data and shown as an empty record.
TEST_F(DamageTest, PostingsThatPointIntoARecord) {
  const kxfix::TermRange heron = db_->Find(db_->index_of("NOTES"), "heron");
  const std::vector<uint16_t> lens = db_->RecordLengths();
  const size_t third = static_cast<size_t>(heron.lv1_addr) + 8 * 2;   // the posting of record 2
  for (uint32_t into : {1u, lens[2] / 2u}) {
    const Outcome o = Run(std::to_string(into) + " bytes into the record", "DB.LV1", [&](std::string& b) {
      const uint32_t off = Get32(b, third) + into;
      for (int k = 0; k < 4; ++k) b[third + static_cast<size_t>(k)] = static_cast<char>(off >> (8 * k));
    });
    EXPECT_TRUE(o.damage_message) << into;
  }
}

// A year table of the first records only, as one made from a field that the last
// records lack or before records were appended, is sound; an entry past the data
// file or into a record is not.
TEST_F(DamageTest, AYearTableOfTheFirstRecords) {
  year_records_ = 4;
  const Outcome first = Run("a table of the first four records", "DB.YRS", [](std::string& b) {
    b[0] = 4;
    b[1] = 0;
    b.resize(6 + 10 * 4);
  }, true);
  year_records_ = static_cast<int>(kRecords.size());
  EXPECT_FALSE(first.damage_message);
  EXPECT_EQ(first.hits, 4);
  const uint32_t vjd_size = static_cast<uint32_t>(files_->bytes("DB.VJD").size());
  const std::vector<int32_t> offs = db_->RecordOffsets();
  for (uint32_t off : {vjd_size, static_cast<uint32_t>(offs[5]) + 1, static_cast<uint32_t>(offs[3]) + 2}) {
    const Outcome o = Run("the last entry at " + std::to_string(off), "DB.YRS", [off](std::string& b) {
      for (int k = 0; k < 4; ++k) b[6 + 10 * 5 + static_cast<size_t>(k)] = static_cast<char>(off >> (8 * k));
    }, true);
    EXPECT_TRUE(o.damage_message) << off;
  }
}

TEST_F(DamageTest, ZeroedBlocks) {
  for (const char* file : kBinaryFiles) {
    const size_t size = files_->bytes(file).size();
    for (size_t at : {size_t{0}, size / 3, size / 2, size > 64 ? size - 64 : 0}) {
      const bool years = std::string(file) == "DB.YRS";
      Run("64 zero bytes at " + std::to_string(at), file,
          [at](std::string& b) { std::memset(&b[at], 0, std::min<size_t>(64, b.size() - at)); }, years);
    }
  }
}

TEST_F(DamageTest, FilesOfAnotherDatabase) {
  for (const char* file : {"DB.LV1", "DB.LV2", "DB.LV3", "DB.VJD", "DB.CFG", "DB.YRS"}) {
    const std::string other = other_files_->bytes(file);
    const bool years = std::string(file) == "DB.YRS";
    Run("the other database's file", file, [&](std::string& b) { b = other; }, years);
  }
}

}  // namespace
