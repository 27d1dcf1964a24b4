// Search speed: generates the megabytes of tagged text asked for (a year and a body
// of words drawn by rank, so that a few words are in most records and most words are
// rare), builds its index with the real kit programs, and in the same run loads the
// same records into SQLite FTS5. Each kind of query then runs on both sides from the
// same start, its terms as text, interleaved: on the kit's side the term dialog looks
// every set's term up (GetTerm, its keys queued on the headless screen) and
// ExecuteSearch writes the hit list; on FTS5's side one prepared MATCH query steps
// every matching rowid. The hit counts must agree; the medians of the times and their
// ratio are printed, with what each side did.
//
//   bench_search <bin_folder> [megabytes=100] [work_folder] [runs=7]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "build/common/terms.h"
#include "platform/dosfs.h"
#include "platform/exec.h"
#include "platform/headless.h"
#include "search/kxlocate.h"
#include "search/sorthits.h"

namespace {

namespace fs = std::filesystem;

// Field 0 YEAR (numeric), field 1 BODY (text in lines), both indexed, in this order.
const char kScript[] =
    "YEAR~ 1 0 N~ 0 N\r\n"
    "BODY~ 1 1 S~ 0 c\r\n"
    "EOR~ 0 1 S~ 0 C\r\n";
const int kYearField = 0, kBodyField = 1;
const int kFirstYear = 1900, kYears = 120;
// FTS5's page cache, as large as the kit keeps of each work file between searches.
const int kFtsCacheKb = 32 << 10;
// Every rowid FTS5 steps is read into it.
volatile int64_t RowidSink = 0;

// Made-up words, 500 for every megabyte of text; word i is drawn with a weight of
// 1 / (i + 1), so the last words of the list turn up a few dozen times at any size.
class Words {
 public:
  explicit Words(unsigned count) {
    static const char* const syll[] = {"ka", "ro", "mi", "te", "su", "lan", "dor", "vi", "ne", "sha", "bo", "qui"};
    double total = 0;
    for (unsigned i = 0; i < count; ++i) {
      std::string w;
      unsigned n = i;
      for (unsigned k = 0; k < 2 || n > 0; ++k, n /= 12) w += syll[n % 12];
      list_.push_back(w);
      total += 1.0 / (i + 1);
      cum_.push_back(total);
    }
    for (double& c : cum_) c /= total;
  }
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  const std::string& Pick() {
    const double u = static_cast<double>(Next() >> 11) * 0x1.0p-53;
    const size_t w = static_cast<size_t>(std::upper_bound(cum_.begin(), cum_.end(), u) - cum_.begin());
    return list_[std::min(w, list_.size() - 1)];
  }

 private:
  std::vector<std::string> list_;
  std::vector<double> cum_;
  uint64_t state_ = 88172645463325252ull;
};

double Ms(const std::chrono::steady_clock::time_point& a) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

void Check(int rc, sqlite3* db, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db));
  std::exit(1);
}

// Writes the tagged text and fills the FTS5 table with the same records. Only the
// table's work is timed (inserts, commit, 'optimize'), not the drawing of the words
// nor the writing of BENCH.TAG: the records go in by the megabyte.
uint64_t Generate(const fs::path& dir, uint64_t target, sqlite3* db, double& load_s) {
  std::ofstream tag(dir / "BENCH.TAG", std::ios::binary);
  auto t0 = std::chrono::steady_clock::now();
  Check(sqlite3_exec(db, "CREATE VIRTUAL TABLE rec USING fts5(year, body); BEGIN;", nullptr, nullptr, nullptr), db,
        "create");
  sqlite3_stmt* ins = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO rec(year, body) VALUES(?, ?)", -1, &ins, nullptr), db, "prepare");
  double load_ms = Ms(t0);
  Words w(static_cast<unsigned>(std::max<uint64_t>(1, 500 * (target >> 20))));
  uint64_t written = 0;
  std::string t, body;
  std::vector<std::pair<std::string, std::string>> batch;
  auto load = [&] {
    t0 = std::chrono::steady_clock::now();
    for (const auto& r : batch) {
      sqlite3_bind_text(ins, 1, r.first.c_str(), static_cast<int>(r.first.size()), SQLITE_STATIC);
      sqlite3_bind_text(ins, 2, r.second.c_str(), static_cast<int>(r.second.size()), SQLITE_STATIC);
      Check(sqlite3_step(ins), db, "insert");
      sqlite3_reset(ins);
    }
    load_ms += Ms(t0);
    batch.clear();
    tag.write(t.data(), static_cast<std::streamsize>(t.size()));
    written += t.size();
    t.clear();
  };
  while (written + t.size() < target) {
    const std::string year = std::to_string(kFirstYear + static_cast<int>(w.Next() % kYears));
    body.clear();
    for (unsigned line = 0; line < 8; ++line) {
      if (line) body += "\r\n";
      for (unsigned k = 0; k < 11; ++k) body += (k ? " " : "") + w.Pick();
    }
    t += "{YEAR}" + year + "\r\n{BODY}" + body + "\r\n{EOR}\r\n";
    batch.emplace_back(year, body);
    if (t.size() >= (1u << 20)) load();
  }
  load();
  sqlite3_finalize(ins);
  t0 = std::chrono::steady_clock::now();
  Check(sqlite3_exec(db, "COMMIT; INSERT INTO rec(rec) VALUES('optimize');", nullptr, nullptr, nullptr), db, "commit");
  load_s = (load_ms + Ms(t0)) / 1000;
  std::ofstream(dir / "BENCH.SCR", std::ios::binary) << kScript;
  std::ofstream(dir / "BENCH.INF", std::ios::binary) << "BENCH.TAG\r\n";
  std::ofstream(dir / "STOPWORD.LST", std::ios::binary) << "THE\r\n";
  return written;
}

void Kit(const fs::path& bin, const std::string& prog, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {(bin / prog).string()};
  argv.insert(argv.end(), args.begin(), args.end());
  FILE* null = std::fopen("/dev/null", "wb");
  const plat::ExecStatus st = plat::exec_host_wait(argv[0], argv, {null});
  std::fclose(null);
  if (!st.ok()) {
    std::fprintf(stderr, "%s failed: %d/%d\n", prog.c_str(), st.error, st.exit_code);
    std::exit(1);
  }
}

// The kit's build of the two indexes, in field order (YEAR numeric, BODY text).
void Build(const fs::path& bin) {
  Kit(bin, "vjpacker", {"BENCH.INF", "BENCH", "BENCH.SCR"});
  for (int f : {kYearField, kBodyField}) {
    const char* v = f == kYearField ? "n" : "c";
    Kit(bin, "vjpluck", {"BENCH.VJD", "BENCH.SCR", std::to_string(f)});
    Kit(bin, std::string("vjorder") + v, {});
    fs::remove("XTRACTED.TXT");
    Kit(bin, std::string("vjfuse") + v, {});
    fs::remove("sorted.txt");
    Kit(bin, std::string("vjtally") + v, {"1000", "BENCH"});
    fs::remove("merged.txt");
  }
}

std::string ReadAll(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct Term {
  std::string text;   // leading and trailing blanks removed
  int32_t count = 0;
};

// The index table as the search program's start-up fills it from the configuration,
// here from BENCH.LV4 (YEAR numeric, then BODY), and the terms of each index.
std::vector<IndexData> Indexes(std::vector<std::vector<Term>>& terms) {
  const std::string lv4 = ReadAll("BENCH.lv4"), lv2 = ReadAll("BENCH.lv2");
  std::vector<IndexData> out;
  for (size_t k = 0; (k + 1) * kit::kLV4Size <= lv4.size(); ++k) {
    const kit::LV4Record r = kit::GetLV4(U(lv4) + k * kit::kLV4Size);
    IndexData x{};
    std::snprintf(x.Name, sizeof x.Name, "%-12s", k == 0 ? "YEAR" : "BODY");
    x.Type = k == 0 ? '1' : '3';
    x.LV2NumBlks = static_cast<int16_t>(r.LV2NumBlks - 1);
    x.LV2TopBlkSize = static_cast<int16_t>(r.LV2TopBlkSize);
    x.LV2EndBlkSize = static_cast<int16_t>(r.LV2EndBlkSize);
    x.LV3Addr = static_cast<int32_t>(r.LV3Addr);
    x.LV2Addr = static_cast<int32_t>(r.LV2Addr);
    x.DataFieldNum = static_cast<int16_t>(k);
    out.push_back(x);
    const int64_t n = r.LV2NumBlks < 1 ? 0 : int64_t{r.LV2NumBlks - 2} * r.LV2TopBlkSize + r.LV2EndBlkSize;
    std::vector<Term> list;
    for (int64_t i = 0; i < n && r.LV2Addr + (i + 1) * kit::kLV2Size <= static_cast<int64_t>(lv2.size()); ++i) {
      const kit::LV2Struct e = kit::GetLV2(U(lv2) + r.LV2Addr + i * kit::kLV2Size);
      std::string text(reinterpret_cast<const char*>(e.Term), strnlen(reinterpret_cast<const char*>(e.Term), 23));
      text.erase(text.find_last_not_of(' ') + 1);
      text.erase(0, text.find_first_not_of(' '));
      list.push_back({text, e.Count});
    }
    terms.push_back(list);
  }
  return out;
}

// One search set as the operator makes it in the term dialog: the term typed (the
// dialog looks it up as it opens) and Enter, or for a range TAB, the second term and Enter.
struct Lookup {
  int index;
  std::string term;
  std::string to;   // the range's last term, or empty
  int logic;
};

struct Query {
  std::string name;
  std::vector<Lookup> sets;
  std::string match;   // the same query for FTS5
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Describe(const Query& q) {
  static const char* const logic[] = {"", "AND ", "OR ", "NOT "};
  std::string d;
  for (const Lookup& l : q.sets) {
    if (!d.empty()) d += ", ";
    d += logic[l.logic] + std::string(l.index == kYearField ? "YEAR " : "BODY ") + l.term;
    if (!l.to.empty()) d += " TO " + l.to;
  }
  return std::to_string(q.sets.size()) + (q.sets.size() == 1 ? " set (" : " sets (") + d + ")";
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A size in megabytes: a whole number of at least 1, else 0.
long long Megabytes(const char* text) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  return end != text && *end == '\0' && v >= 1 ? v : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_search <bin_folder> [megabytes=100] [work_folder] [runs=7]\n");
    return 2;
  }
  const fs::path bin = fs::absolute(argv[1]);
  const long long mb = argc > 2 ? Megabytes(argv[2]) : 100;
  if (mb == 0) {
    std::fprintf(stderr, "bench_search: the size is a whole number of megabytes, at least 1, not '%s'\n", argv[2]);
    return 2;
  }
  const fs::path work = fs::absolute(argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "kx_bench_search");
  const int runs = std::max(1, argc > 4 ? std::atoi(argv[4]) : 7);
  // KX_BENCH_REUSE=1 with a kept work folder: the corpus, index and FTS5 table as they
  // are, when they were made for the size asked.
  const bool reuse = std::getenv("KX_BENCH_REUSE") != nullptr && fs::exists(work / "db" / "BENCH.lv4") &&
                     fs::exists(work / "fts.db") && fs::exists(work / "megabytes");
  if (reuse) {
    long long kept = 0;
    std::ifstream(work / "megabytes") >> kept;
    if (kept != mb) {
      std::fprintf(stderr, "bench_search: the kept corpus in %s was made for %lld MB, not %lld\n", work.c_str(), kept,
                   mb);
      return 2;
    }
  } else {
    fs::remove_all(work);
    fs::create_directories(work / "db");
    fs::create_directories(work / "run");
  }
  sqlite3* db = nullptr;
  Check(sqlite3_open((work / "fts.db").string().c_str(), &db), db, "open");
  const std::string pragmas = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-" +
                              std::to_string(kFtsCacheKb) + ";";
  Check(sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr), db, "pragma");
  fs::current_path(work / "db");
  uint64_t bytes = reuse ? fs::file_size("BENCH.TAG") : 0;
  double fts_load = -1, kit_build = -1;
  if (!reuse) {
    bytes = Generate(work / "db", static_cast<uint64_t>(mb) << 20, db, fts_load);
    const auto t0 = std::chrono::steady_clock::now();
    Build(bin);
    kit_build = Ms(t0) / 1000;
    std::ofstream(work / "megabytes") << mb;
  }
  std::vector<std::vector<Term>> terms;
  std::vector<IndexData> index_table = Indexes(terms);
  if (index_table.size() != 2) {
    std::fprintf(stderr, "the level files hold %zu indexes, not 2\n", index_table.size());
    return 1;
  }
  const std::vector<Term>& years = terms[kYearField];
  std::vector<Term> body = terms[kBodyField];
  std::sort(body.begin(), body.end(), [](const Term& a, const Term& b) { return a.count > b.count; });
  const Term* rare = nullptr;
  for (const Term& t : body)
    if (t.count >= 10 && t.count <= 94) rare = &t;
  bool from = false, to = false;
  for (const Term& t : years) {
    from = from || t.text == "2005";
    to = to || t.text == "2010";
  }
  if (rare == nullptr || !from || !to || body.size() < 300) {
    std::fprintf(stderr, "the corpus lacks the terms the queries need\n");
    return 1;
  }
  const std::string f1 = body[4].text, f2 = body[7].text, m1 = body[150].text, m2 = body[220].text;
  std::string years_match;
  for (int y = 2005; y <= 2010; ++y) years_match += (y > 2005 ? " OR year:" : "year:") + std::to_string(y);
  const auto b = [](const std::string& t) { return "body:" + Lower(t); };
  const std::vector<Query> queries = {
      {"one frequent term (" + f1 + ")", {{kBodyField, f1, "", 0}}, b(f1)},
      {"one rare term (" + rare->text + ")", {{kBodyField, rare->text, "", 0}}, b(rare->text)},
      {"two frequent terms AND", {{kBodyField, f1, "", 0}, {kBodyField, f2, "", 1}}, b(f1) + " AND " + b(f2)},
      {"OR of two", {{kBodyField, m1, "", 0}, {kBodyField, m2, "", 2}}, b(m1) + " OR " + b(m2)},
      {"X NOT Y", {{kBodyField, f1, "", 0}, {kBodyField, f2, "", 3}}, b(f1) + " NOT " + b(f2)},
      {"numeric range (YEAR 2005 TO 2010)", {{kYearField, "2005", "2010", 0}}, years_match},
  };

  // The search program's set-up: its index table, the level files open, the two
  // work buffers of its own and LV1Info and LV2Info as the other two (the term
  // dialog reloads them every time it opens), a screen for the dialog and the
  // search's status line, the work files in their own folder.
  Index = index_table.data();
  NumIndexes = static_cast<int>(index_table.size());
  plat::Headless screen(false);
  std::vector<std::vector<unsigned char>> mem(2, std::vector<unsigned char>(kWorkBufBytes));
  WorkBuffer[0] = mem[0].data();
  WorkBuffer[1] = mem[1].data();
  WorkBuffer[2] = reinterpret_cast<unsigned char*>(LV1Info);
  WorkBuffer[3] = reinterpret_cast<unsigned char*>(LV2Info);
  for (int i = 0; i < 4; ++i) WB[i] = WorkBuffer[i] + kWBHeader;
  Buffers = 4;
  // KX_BENCH_DISK=1: every work file through the disk, as without holding them.
  const char* d = std::getenv("KX_BENCH_DISK");
  const bool disk = d != nullptr && std::strcmp(d, "1") == 0;
  if (disk) sorthits::SetHoldLimit(0);
  std::memset(Blank, ' ', 81);
  Blank[81] = '\0';
  Color4 = 0x17, Color6 = 0x1F, Color7 = 0x30, Color8 = 0x34, Color9 = 0x3F, Color12 = 0x70;
  Mouse = 0;
  plat::set_drive_map("C=" + work.string());
  plat::set_drive(2);
  plat::change_dir("C:\\RUN");
  for (int i : {1, 2, 3, 4}) {
    const std::string name = std::string("C:\\DB\\BENCH.") + (i == 4 ? "VJD" : "LV" + std::to_string(i));
    DBFile[i] = plat::dos_fopen(name.c_str(), "rb");
    if (DBFile[i] == nullptr) {
      std::fprintf(stderr, "cannot open %s\n", name.c_str());
      return 1;
    }
  }
  sqlite3_stmt* rows = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT rowid FROM rec WHERE rec MATCH ?", -1, &rows, nullptr), db, "prepare");

  // What each side's preparation took, or why it was not measured.
  const auto took = [](double s, const char* what) {
    if (s < 0) return std::string("not measured (KX_BENCH_REUSE=1: the kept one was used)");
    char t[200];
    std::snprintf(t, sizeof t, "%.1f s (%s)", s, what);
    return std::string(t);
  };
  std::printf("corpus: %.1f MB of tagged text (%lld MB asked), %zu body terms; %d runs a query after one untimed\n",
              static_cast<double>(bytes) / (1 << 20), mb, body.size(), runs);
  std::printf("kit build: %s\n", took(kit_build, "packer, then extractor, sort, merge and count for YEAR and BODY").c_str());
  std::printf("FTS5 load: %s\n",
              took(fts_load, "inserts in one transaction, commit, 'optimize'; drawing the corpus not counted").c_str());
  if (disk)
    std::printf("caches: kit every work file through the disk (KX_BENCH_DISK=1); FTS5 page cache %d MB\n",
                kFtsCacheKb >> 10);
  else
    std::printf("caches: kit holds a query's work files in memory (up to 8000000 postings) and keeps up to 32 MB of "
                "each between searches; FTS5 page cache %d MB (cache_size=-%d); both read their files through "
                "the system's page cache\n",
                kFtsCacheKb >> 10, kFtsCacheKb);
  std::printf("kit: from the terms as text, the term dialog (GetTerm, keys queued on the headless screen) reads the "
              "index's block table from LV3 and two blocks of terms from LV2 for every set (lookup); ExecuteSearch "
              "reads the postings from LV1, sorts them by record, joins the sets, removes duplicates and writes "
              "the hit list leftside.vjd (search)\n");
  std::printf("FTS5: from the query as text, the prepared SELECT rowid FROM rec WHERE rec MATCH ? parses it, looks "
              "the terms up and steps every matching row, reading its rowid\n");
  std::printf("%-36s %9s %9s %9s %9s %9s %9s\n", "query", "hits", "lookup", "search", "kit ms", "FTS5 ms",
              "FTS5/kit");
  bool agree = true;
  for (const Query& q : queries) {
    std::vector<double> look_ms, search_ms, kit_ms, fts_ms;
    long hits = 0, fts_hits = 0;
    for (int r = 0; r <= runs; ++r) {   // run 0 warms the caches and is not counted
      auto t0 = std::chrono::steady_clock::now();
      NumSets = 0;
      for (const Lookup& l : q.sets) {
        CurNdx = l.index;
        if (l.to.empty()) {
          screen.key(13);
        } else {
          screen.key(9).keys(l.to).key(13);
        }
        if (GetTerm(NumSets, l.index, l.term.c_str(), l.logic) != l.logic || screen.steps_left() != 0) {
          std::fprintf(stderr, "the term dialog did not make the set %s\n", Describe(q).c_str());
          return 1;
        }
        ++NumSets;
      }
      const double look = Ms(t0);
      t0 = std::chrono::steady_clock::now();
      hits = ExecuteSearch();
      const double search = Ms(t0);
      t0 = std::chrono::steady_clock::now();
      sqlite3_bind_text(rows, 1, q.match.c_str(), -1, SQLITE_TRANSIENT);
      long n = 0;
      int rc;
      while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
        RowidSink = sqlite3_column_int64(rows, 0);
        ++n;
      }
      Check(rc, db, "match");
      sqlite3_reset(rows);
      const double f = Ms(t0);
      fts_hits = n;
      if (r > 0) {
        look_ms.push_back(look);
        search_ms.push_back(search);
        kit_ms.push_back(look + search);
        fts_ms.push_back(f);
      }
    }
    const double km = Median(kit_ms), fm = Median(fts_ms);
    const bool same = hits == fts_hits;
    agree = agree && same;
    std::printf("%-36s %9ld %9.3f %9.3f %9.3f %9.3f %8.2fx %s\n", q.name.c_str(), hits, Median(look_ms),
                Median(search_ms), km, fm, fm / km, same ? "" : ("FTS5 " + std::to_string(fts_hits)).c_str());
    std::printf("    kit: %s; FTS5: MATCH '%s', %ld rows stepped\n", Describe(q).c_str(), q.match.c_str(), fts_hits);
  }
  sqlite3_finalize(rows);
  sqlite3_close(db);
  for (int i : {1, 2, 3, 4}) {
    std::fclose(DBFile[i]);
    DBFile[i] = nullptr;
  }
  fs::current_path(work.parent_path());
  if (!std::getenv("KX_BENCH_KEEP") && !reuse) fs::remove_all(work);
  if (!agree) std::printf("hit counts differ\n");
  return agree ? 0 : 1;
}
