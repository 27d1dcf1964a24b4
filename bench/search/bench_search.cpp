// Search speed: generates at least 100 MB of tagged text (a year and a body of words
// drawn by rank, so that a few words are in most records and most words are rare),
// builds its index with the real kit programs, and in the same run loads the same
// records into SQLite FTS5. Each kind of query then runs through the search engine
// (ExecuteSearch over the built level files, work files in the work folder) and
// through FTS5 MATCH, interleaved; the hit counts must agree, and the medians of the
// times and their ratio are printed.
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
#include <vector>

#include "platform/dosfs.h"
#include "platform/exec.h"
#include "platform/headless.h"
#include "search/kxlocate.h"
#include "search/sorthits.h"

namespace {

namespace fs = std::filesystem;

// Field 0 YEAR (numeric), field 1 BODY (text in lines), both indexed.
const char kScript[] =
    "YEAR~ 1 0 N~ 0 N\r\n"
    "BODY~ 1 1 S~ 0 c\r\n"
    "EOR~ 0 1 S~ 0 C\r\n";
const int kYearField = 0, kBodyField = 1;
const int kFirstYear = 1900, kYears = 120;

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

// Writes the tagged text and fills the FTS5 table with the same records.
uint64_t Generate(const fs::path& dir, uint64_t target, sqlite3* db) {
  std::ofstream tag(dir / "BENCH.TAG", std::ios::binary);
  Check(sqlite3_exec(db, "CREATE VIRTUAL TABLE rec USING fts5(year, body); BEGIN;", nullptr, nullptr, nullptr), db,
        "create");
  sqlite3_stmt* ins = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO rec(year, body) VALUES(?, ?)", -1, &ins, nullptr), db, "prepare");
  Words w(static_cast<unsigned>(500 * (target >> 20)));
  uint64_t written = 0;
  std::string t, body;
  for (unsigned n = 0; written < target; ++n) {
    const std::string year = std::to_string(kFirstYear + static_cast<int>(w.Next() % kYears));
    body.clear();
    for (unsigned line = 0; line < 8; ++line) {
      if (line) body += "\r\n";
      for (unsigned k = 0; k < 11; ++k) body += (k ? " " : "") + w.Pick();
    }
    t += "{YEAR}" + year + "\r\n{BODY}" + body + "\r\n{EOR}\r\n";
    sqlite3_bind_text(ins, 1, year.c_str(), static_cast<int>(year.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, body.c_str(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    Check(sqlite3_step(ins), db, "insert");
    sqlite3_reset(ins);
    if (t.size() >= (1u << 20)) {
      tag.write(t.data(), static_cast<std::streamsize>(t.size()));
      written += t.size();
      t.clear();
    }
  }
  tag.write(t.data(), static_cast<std::streamsize>(t.size()));
  written += t.size();
  sqlite3_finalize(ins);
  Check(sqlite3_exec(db, "COMMIT; INSERT INTO rec(rec) VALUES('optimize');", nullptr, nullptr, nullptr), db, "commit");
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

uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

struct Term {
  std::string text;   // trailing blanks and leading blanks removed
  int32_t count = 0;
  int32_t lv1 = 0;
};

// The terms of each index from BENCH.LV4 and BENCH.LV2.
std::vector<std::vector<Term>> ReadTerms() {
  std::ifstream lv4("BENCH.lv4", std::ios::binary), lv2f("BENCH.lv2", std::ios::binary);
  const std::string s4((std::istreambuf_iterator<char>(lv4)), {});
  const std::string s2((std::istreambuf_iterator<char>(lv2f)), {});
  std::vector<uint32_t> starts;
  for (size_t at = 0; at + 18 <= s4.size(); at += 18) starts.push_back(Le32(reinterpret_cast<const unsigned char*>(s4.data() + at + 4)));
  starts.push_back(static_cast<uint32_t>(s2.size()));
  std::vector<std::vector<Term>> out;
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    std::vector<Term> terms;
    for (uint32_t at = starts[k]; at + 32 <= starts[k + 1]; at += 32) {
      const auto* p = reinterpret_cast<const unsigned char*>(s2.data() + at);
      std::string text(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 24));
      text.erase(text.find_last_not_of(' ') + 1);
      text.erase(0, text.find_first_not_of(' '));
      terms.push_back({text, static_cast<int32_t>(Le32(p + 24)), static_cast<int32_t>(Le32(p + 28))});
    }
    out.push_back(terms);
  }
  return out;
}

SearchSetData Set(const char* index, const Term& t, int16_t type, const Term* last = nullptr) {
  SearchSetData s{};
  std::strncpy(s.IndexName, index, sizeof s.IndexName - 1);
  std::strncpy(s.Term1, t.text.c_str(), sizeof s.Term1 - 1);
  s.IndexType = '3';
  s.SearchType = type;
  s.Logic = static_cast<int16_t>(type % 10);
  s.MainAddr = t.lv1;
  s.Count = t.count;
  if (last != nullptr) {
    std::strncpy(s.Term2, last->text.c_str(), sizeof s.Term2 - 1);
    s.IndexType = '1';
    s.Count = (last->lv1 + 8 * last->count - t.lv1) / 8;
  }
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Query {
  std::string name;
  std::vector<SearchSetData> sets;
  std::string match;   // the same query for FTS5
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_search <bin_folder> [megabytes=100] [work_folder] [runs=7]\n");
    return 2;
  }
  const fs::path bin = fs::absolute(argv[1]);
  const long long mb = std::max(100LL, argc > 2 ? std::atoll(argv[2]) : 100);
  const fs::path work = fs::absolute(argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "kx_bench_search");
  const int runs = std::max(1, argc > 4 ? std::atoi(argv[4]) : 7);
  // KX_BENCH_REUSE=1 with a kept work folder: the corpus, index and FTS5 table as they are.
  const bool reuse = std::getenv("KX_BENCH_REUSE") != nullptr && fs::exists(work / "db" / "BENCH.lv4") &&
                     fs::exists(work / "fts.db");
  if (!reuse) {
    fs::remove_all(work);
    fs::create_directories(work / "db");
    fs::create_directories(work / "run");
  }
  sqlite3* db = nullptr;
  Check(sqlite3_open((work / "fts.db").string().c_str(), &db), db, "open");
  sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
  fs::current_path(work / "db");
  uint64_t bytes = reuse ? fs::file_size("BENCH.TAG") : 0;
  double fts_load = 0, kit_build = 0;
  if (!reuse) {
    auto t0 = std::chrono::steady_clock::now();
    bytes = Generate(work / "db", static_cast<uint64_t>(mb) << 20, db);
    fts_load = Ms(t0) / 1000;
    t0 = std::chrono::steady_clock::now();
    Build(bin);
    kit_build = Ms(t0) / 1000;
  }
  const std::vector<std::vector<Term>> terms = ReadTerms();
  if (terms.size() != 2) {
    std::fprintf(stderr, "the level files hold %zu indexes, not 2\n", terms.size());
    return 1;
  }
  const std::vector<Term>& years = terms[kYearField];
  std::vector<Term> body = terms[kBodyField];
  std::sort(body.begin(), body.end(), [](const Term& a, const Term& b) { return a.count > b.count; });
  const Term* rare = nullptr;
  for (const Term& t : body)
    if (t.count >= 10 && t.count <= 94) rare = &t;
  const Term* y_from = nullptr;
  const Term* y_to = nullptr;
  for (const Term& t : years) {
    const long y = std::strtol(t.text.c_str(), nullptr, 10);
    if (y >= 2005 && y_from == nullptr) y_from = &t;
    if (y <= 2010) y_to = &t;
  }
  if (rare == nullptr || y_from == nullptr || y_to == nullptr || body.size() < 300) {
    std::fprintf(stderr, "the corpus lacks the terms the queries need\n");
    return 1;
  }
  const Term& f1 = body[4];
  const Term& f2 = body[7];
  const Term& m1 = body[150];
  const Term& m2 = body[220];
  std::string years_match;
  for (int y = 2005; y <= 2010; ++y) years_match += (y > 2005 ? " OR year:" : "year:") + std::to_string(y);
  const auto b = [](const Term& t) { return "body:" + Lower(t.text); };
  const std::vector<Query> queries = {
      {"one frequent term (" + f1.text + ")", {Set("BODY", f1, 0)}, b(f1)},
      {"one rare term (" + rare->text + ")", {Set("BODY", *rare, 0)}, b(*rare)},
      {"two frequent terms AND", {Set("BODY", f1, 0), Set("BODY", f2, 1)}, b(f1) + " AND " + b(f2)},
      {"OR of two", {Set("BODY", m1, 0), Set("BODY", m2, 2)}, b(m1) + " OR " + b(m2)},
      {"X NOT Y", {Set("BODY", f1, 0), Set("BODY", f2, 3)}, b(f1) + " NOT " + b(f2)},
      {"numeric range (YEAR 2005 TO 2010)", {Set("YEAR", *y_from, 10, y_to)}, years_match},
  };

  // The engine as the search program sets it up: work buffers, the open level-1 file,
  // a screen for its status line, the work files in their own folder.
  plat::Headless screen(false);
  std::vector<std::vector<unsigned char>> mem(4, std::vector<unsigned char>(kWorkBufBytes));
  for (int i = 0; i < 4; ++i) {
    WorkBuffer[i] = mem[static_cast<size_t>(i)].data();
    WB[i] = WorkBuffer[i] + kWBHeader;
  }
  Buffers = 4;
  // KX_BENCH_DISK=1: every work file through the disk, as without holding them.
  if (const char* d = std::getenv("KX_BENCH_DISK"); d != nullptr && std::strcmp(d, "1") == 0) sorthits::SetHoldLimit(0);
  Color7 = 0x30;
  Color8 = 0x34;
  Color9 = 0x3F;
  plat::set_drive_map("C=" + work.string());
  plat::set_drive(2);
  plat::change_dir("C:\\RUN");
  DBFile[1] = plat::dos_fopen("C:\\DB\\BENCH.LV1", "rb");
  DBFile[4] = plat::dos_fopen("C:\\DB\\BENCH.VJD", "rb");
  if (DBFile[1] == nullptr || DBFile[4] == nullptr) {
    std::fprintf(stderr, "cannot open the level-1 or the data file\n");
    return 1;
  }
  sqlite3_stmt* count = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT count(*) FROM rec WHERE rec MATCH ?", -1, &count, nullptr), db, "prepare");

  std::printf("corpus: %.1f MB of tagged text, %zu body terms; kit build %.1f s, FTS5 load %.1f s; %d runs a query\n",
              static_cast<double>(bytes) / (1 << 20), body.size(), kit_build, fts_load, runs);
  std::printf("%-40s %10s %10s %10s %10s %8s\n", "query", "hits", "kit ms", "FTS5 ms", "FTS5/kit", "");
  bool agree = true;
  for (const Query& q : queries) {
    std::vector<double> kit_ms, fts_ms;
    long hits = 0, fts_hits = 0;
    for (int r = 0; r <= runs; ++r) {   // run 0 warms the caches and is not counted
      NumSets = static_cast<int>(q.sets.size());
      std::copy(q.sets.begin(), q.sets.end(), SearchSet);
      auto t0 = std::chrono::steady_clock::now();
      hits = ExecuteSearch();
      const double k = Ms(t0);
      t0 = std::chrono::steady_clock::now();
      sqlite3_bind_text(count, 1, q.match.c_str(), -1, SQLITE_TRANSIENT);
      Check(sqlite3_step(count), db, "match");
      fts_hits = sqlite3_column_int64(count, 0);
      sqlite3_reset(count);
      const double f = Ms(t0);
      if (r > 0) {
        kit_ms.push_back(k);
        fts_ms.push_back(f);
      }
    }
    const double km = Median(kit_ms), fm = Median(fts_ms);
    const bool same = hits == fts_hits;
    agree = agree && same;
    std::printf("%-40s %10ld %10.3f %10.3f %9.2fx %8s\n", q.name.c_str(), hits, km, fm, fm / km,
                same ? "" : ("FTS5 " + std::to_string(fts_hits)).c_str());
  }
  sqlite3_finalize(count);
  sqlite3_close(db);
  for (int i : {1, 4}) {
    std::fclose(DBFile[i]);
    DBFile[i] = nullptr;
  }
  fs::current_path(work.parent_path());
  if (!std::getenv("KX_BENCH_KEEP") && !reuse) fs::remove_all(work);
  if (!agree) std::printf("hit counts differ\n");
  return agree ? 0 : 1;
}
