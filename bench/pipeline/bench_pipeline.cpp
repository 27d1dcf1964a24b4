// Index pipeline speed: generates about 100 MB of tagged text with three indexed
// fields, builds the database with the real kit programs (packer, then per field
// extractor, sort, merge and count, then level lister and configuration maker),
// and in the same run indexes the same records with SQLite FTS5 through the
// sqlite3 command and sorts the body field's term records with `LC_ALL=C sort`.
// Prints every time, the ratios, and each program's peak memory for a tenth of
// the corpus and for all of it (the fixed buffers keep it the same).
//
//   bench_pipeline <bin_folder> [megabytes=100] [work_folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "platform/exec.h"

namespace {

namespace fs = std::filesystem;

const char kScript[] =
    "TITLE~ 1 0 S~ 1 C\r\n"
    "AUTHOR~ 1 0 ;~ 0 C\r\n"
    "YEAR~ 0 0 N~ 0 N\r\n"
    "BODY~ 1 1 S~ 1 c\r\n"
    "EOR~ 0 1 S~ 0 C\r\n";
const char kTmp[] =
    "BENCH.CFG\r\n\r\nBENCH.LV1~\r\nBENCH.LV2~\r\nBENCH.LV3~\r\nBENCH.VJD~\r\nBENCH.HLP~\r\nBENCH.YRS~\r\n"
    "4\r\n3\r\n0\r\nBenchmark~\r\nTITLE~ 3 0\r\nAUTHOR~ 3 1\r\nBODY~ 3 3\r\n"
    "TITLE~ 60 C\r\nAUTHOR~ 40 C\r\nYEAR~ 4 N\r\nBODY~ 80 c\r\n";
const char kStopWords[] = "THE\r\nOF\r\nAND\r\nA\r\nIN\r\nTO\r\n";
const int kIndexed[] = {0, 1, 3};

// A vocabulary of 40000 made-up words, drawn with a skew so that some are common.
struct Words {
  std::vector<std::string> list;
  uint64_t state = 88172645463325252ull;
  Words() {
    const char* syll[] = {"ka", "ro", "mi", "te", "su", "lan", "dor", "vi", "ne", "sha", "bo", "qui"};
    for (unsigned i = 0; i < 40000; ++i) {
      std::string w;
      for (unsigned n = i, k = 0; k < 2 + i % 3; ++k, n /= 12) w += syll[n % 12];
      list.push_back(w);
    }
  }
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  const std::string& pick() {
    const uint64_t r = next();
    const uint64_t span = (r & 3) == 0 ? list.size() : (r & 3) == 1 ? 4000 : 400;
    return list[(r >> 8) % span];
  }
};

// One record in both forms: tagged text for the kit, unit- and record-separated
// fields for the sqlite3 shell's ascii import.
void AppendRecord(Words& w, unsigned n, std::string& tag, std::string& fts) {
  std::string title = "The " + w.pick() + " of " + w.pick() + " " + w.pick();
  std::string author = w.pick() + ", " + w.pick() + "; " + w.pick() + ", " + w.pick();
  std::string body;
  for (unsigned line = 0; line < 8; ++line) {
    if (line) body += "\r\n";
    for (unsigned k = 0; k < 11; ++k) body += (k ? " " : "") + w.pick();
  }
  tag += "{TITLE}" + title + "\r\n{AUTHOR}" + author + "\r\n{YEAR}" + std::to_string(1900 + n % 120) +
         "\r\n{BODY}" + body + "\r\n{EOR}\r\n";
  fts += title + "\x1f" + author + "\x1f" + body + "\x1e";
}

double Since(const std::chrono::steady_clock::time_point& a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

struct Step {
  std::string name;
  double seconds = 0;
  long peak_kb = -1;
};

class Runner {
 public:
  explicit Runner(const fs::path& bin) : bin_(bin), null_(std::fopen("/dev/null", "wb")) {
    has_time_ = fs::exists("/usr/bin/time");
  }
  ~Runner() { std::fclose(null_); }

  // Runs a kit program in the current folder; its peak memory through /usr/bin/time.
  Step Kit(const std::string& prog, const std::vector<std::string>& args) {
    const std::string exe = (bin_ / prog).string();
    std::vector<std::string> argv;
    std::string host = exe;
    if (has_time_) {
      host = "/usr/bin/time";
      argv = {host, "-f", "%M", "-o", "rss.txt", exe};
    } else {
      argv = {exe};
    }
    argv.insert(argv.end(), args.begin(), args.end());
    const auto t0 = std::chrono::steady_clock::now();
    plat::ExecStatus st = plat::exec_host_wait(host, argv, {null_});
    Step s{prog, Since(t0), -1};
    if (!st.ok()) {
      std::fprintf(stderr, "%s failed: %d/%d\n", prog.c_str(), st.error, st.exit_code);
      std::exit(1);
    }
    if (has_time_) {
      std::ifstream in("rss.txt");
      in >> s.peak_kb;
    }
    return s;
  }

  double Host(const std::string& path, const std::vector<std::string>& argv, FILE* out = nullptr) {
    const auto t0 = std::chrono::steady_clock::now();
    plat::ExecStatus st = plat::exec_host_wait(path, argv, {out ? out : null_});
    if (!st.ok()) {
      std::fprintf(stderr, "%s failed: %d/%d\n", path.c_str(), st.error, st.exit_code);
      std::exit(1);
    }
    return Since(t0);
  }

 private:
  fs::path bin_;
  FILE* null_;
  bool has_time_ = false;
};

uint64_t Generate(const fs::path& dir, uint64_t target, bool with_fts) {
  fs::create_directories(dir);
  std::ofstream tag(dir / "BENCH.TAG", std::ios::binary);
  std::ofstream fts;
  if (with_fts) fts.open(dir / "fts.txt", std::ios::binary);
  Words w;
  uint64_t written = 0;
  std::string t, f;
  for (unsigned n = 0; written < target;) {
    t.clear();
    f.clear();
    while (t.size() < (1u << 20)) AppendRecord(w, n++, t, f);
    tag.write(t.data(), static_cast<std::streamsize>(t.size()));
    if (with_fts) fts.write(f.data(), static_cast<std::streamsize>(f.size()));
    written += t.size();
  }
  std::ofstream(dir / "BENCH.SCR", std::ios::binary) << kScript;
  std::ofstream(dir / "BENCH.INF", std::ios::binary) << "BENCH.TAG\r\n";
  std::ofstream(dir / "BENCH.TMP", std::ios::binary) << kTmp;
  std::ofstream(dir / "STOPWORD.LST", std::ios::binary) << kStopWords;
  return written;
}

// The whole build in the order of the driver; returns its steps.
std::vector<Step> Build(Runner& run, const fs::path& dir) {
  fs::current_path(dir);
  plat::set_drive_map("C=" + dir.string());
  std::vector<Step> steps;
  steps.push_back(run.Kit("vjpacker", {"BENCH.INF", "BENCH", "BENCH.SCR"}));
  for (int f : kIndexed) {
    steps.push_back(run.Kit("vjpluck", {"BENCH.VJD", "BENCH.SCR", std::to_string(f)}));
    steps.back().name += " " + std::to_string(f);
    steps.push_back(run.Kit("vjorderc", {}));
    fs::remove("XTRACTED.TXT");
    steps.push_back(run.Kit("vjfusec", {}));
    fs::remove("sorted.txt");
    steps.push_back(run.Kit("vjtallyc", {"1000", "BENCH"}));
    fs::remove("merged.txt");
  }
  steps.push_back(run.Kit("vjwhere", {"BENCH.lv4", "SIZE.TXT"}));
  steps.push_back(run.Kit("vjsetup", {"BENCH.TMP", "SIZE.TXT"}));
  if (!fs::exists("BENCH.CFG")) {
    std::fprintf(stderr, "no configuration file was made\n");
    std::exit(1);
  }
  return steps;
}

double Total(const std::vector<Step>& steps) {
  double t = 0;
  for (const Step& s : steps) t += s.seconds;
  return t;
}

// sqlite3 with FTS5, installed with apt-get when it is missing.
std::string Sqlite(Runner& run) {
  for (const char* p : {"/usr/bin/sqlite3", "/usr/local/bin/sqlite3", "/bin/sqlite3"})
    if (fs::exists(p)) return p;
  if (fs::exists("/usr/bin/apt-get")) {
    std::fprintf(stderr, "installing sqlite3\n");
    run.Host("/usr/bin/apt-get", {"apt-get", "update", "-qq"});
    run.Host("/usr/bin/apt-get", {"apt-get", "install", "-y", "-qq", "sqlite3"});
  }
  return fs::exists("/usr/bin/sqlite3") ? "/usr/bin/sqlite3" : "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_pipeline <bin_folder> [megabytes] [work_folder]\n");
    return 2;
  }
  const fs::path bin = fs::absolute(argv[1]);
  const long long mb = argc > 2 ? std::atoll(argv[2]) : 100;
  const fs::path work =
      fs::absolute(argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "kx_bench_pipeline");
  fs::remove_all(work);
  Runner run(bin);
  const std::string sqlite = Sqlite(run);

  const uint64_t small_bytes = Generate(work / "small", (static_cast<uint64_t>(mb) << 20) / 10, false);
  const uint64_t bytes = Generate(work / "full", static_cast<uint64_t>(mb) << 20, true);
  const std::vector<Step> small = Build(run, work / "small");
  const std::vector<Step> full = Build(run, work / "full");
  const double build_s = Total(full);

  // The body field's term records once more, as text lines for sort: the key,
  // then the header in hex, so that the whole line orders like the key.
  fs::current_path(work / "full");
  run.Kit("vjpluck", {"BENCH.VJD", "BENCH.SCR", "3"});
  const uint64_t terms = fs::file_size("XTRACTED.TXT") / 40;
  {
    std::ifstream in("XTRACTED.TXT", std::ios::binary);
    std::ofstream out("terms.txt", std::ios::binary);
    std::vector<char> rec(40);
    std::string line;
    static const char hex[] = "0123456789abcdef";
    while (in.read(rec.data(), 40)) {
      line.assign(rec.begin() + 10, rec.end());
      for (int i = 0; i < 10; ++i) {
        line += hex[(rec[static_cast<size_t>(i)] >> 4) & 15];
        line += hex[rec[static_cast<size_t>(i)] & 15];
      }
      line += '\n';
      out << line;
    }
  }
  const double sort_s = run.Host("/usr/bin/env", {"env", "LC_ALL=C", "sort", "-o", "terms.sorted", "terms.txt"});
  Step ordc = run.Kit("vjorderc", {});
  Step fusec = run.Kit("vjfusec", {});

  // FTS5 keeps the records' text as the data file does, and indexes the same fields.
  double fts_s = -1;
  if (!sqlite.empty()) {
    const auto t0 = std::chrono::steady_clock::now();
    plat::ExecStatus st = plat::exec_host_wait(
        sqlite, {"sqlite3", "fts.db", "CREATE VIRTUAL TABLE rec USING fts5(title, author, body);",
                 ".mode ascii", ".import fts.txt rec"});
    fts_s = Since(t0);
    if (!st.ok()) fts_s = -1;
  }

  std::printf("tagged text: %.1f MB (small run %.1f MB); body field: %llu term records\n",
              static_cast<double>(bytes) / (1 << 20), static_cast<double>(small_bytes) / (1 << 20),
              static_cast<unsigned long long>(terms));
  std::printf("%-12s %9s %9s %12s %12s\n", "step", "small s", "full s", "small peak", "full peak");
  for (size_t i = 0; i < full.size(); ++i)
    std::printf("%-12s %9.3f %9.3f %9ld KB %9ld KB\n", full[i].name.c_str(), small[i].seconds,
                full[i].seconds, small[i].peak_kb, full[i].peak_kb);
  std::printf("kit build:            %8.3f s\n", build_s);
  if (fts_s >= 0) {
    std::printf("sqlite3 FTS5 import:  %8.3f s\n", fts_s);
    std::printf("ratio FTS5/kit: %.2fx (goal: at least 3x)\n", fts_s / build_s);
  } else {
    std::printf("sqlite3 FTS5: not available\n");
  }
  std::printf("body terms: vjorderc %.3f s + vjfusec %.3f s = %.3f s; LC_ALL=C sort %.3f s; ratio %.2fx\n",
              ordc.seconds, fusec.seconds, ordc.seconds + fusec.seconds, sort_s,
              sort_s / (ordc.seconds + fusec.seconds));
  fs::current_path(work.parent_path());
  if (!std::getenv("KX_BENCH_KEEP")) fs::remove_all(work);
  return 0;
}
