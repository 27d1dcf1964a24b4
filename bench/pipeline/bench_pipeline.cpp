// Index pipeline speed against SQLite FTS5: for each corpus size, generates tagged
// text with five indexed fields, then builds the database with the real kit
// programs (packer, then per field extractor, sort, merge and count, then level
// lister and configuration maker) and indexes the same records with FTS5 through
// the sqlite3 command (journal and sync off, one transaction, then 'optimize'),
// the two taking turns, several times. Prints the medians of wall time, CPU time
// (user + system of the child processes) and peak memory of both, with the
// ratios; and each kit step's times with every processor and held to one, since
// no step may be slower with its threads than without.
//
//   bench_pipeline <bin_folder> [megabytes=10,100] [work_folder] [rounds=3]
//
// A size of 1000 (1 GB) needs about 10 GB of free disk in the work folder.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "platform/exec.h"

namespace {

namespace fs = std::filesystem;

// Five indexed fields: two of character words, a numeric one (the numeric sort,
// merge and count), keywords and the formatted body text.
const char kScript[] =
    "TITLE~ 1 0 S~ 1 C\r\n"
    "AUTHOR~ 1 0 ;~ 0 C\r\n"
    "YEAR~ 1 0 N~ 0 N\r\n"
    "SUBJECT~ 1 0 S~ 0 C\r\n"
    "BODY~ 1 1 S~ 1 c\r\n"
    "EOR~ 0 1 S~ 0 C\r\n";
const char kTmp[] =
    "BENCH.CFG\r\n\r\nBENCH.LV1~\r\nBENCH.LV2~\r\nBENCH.LV3~\r\nBENCH.VJD~\r\nBENCH.HLP~\r\nBENCH.YRS~\r\n"
    "5\r\n5\r\n0\r\nBenchmark~\r\nTITLE~ 3 0\r\nAUTHOR~ 3 1\r\nYEAR~ 1 2\r\nSUBJECT~ 3 3\r\nBODY~ 3 4\r\n"
    "TITLE~ 60 C\r\nAUTHOR~ 40 C\r\nYEAR~ 4 N\r\nSUBJECT~ 40 C\r\nBODY~ 80 c\r\n";
const char kStopWords[] = "THE\r\nOF\r\nAND\r\nA\r\nIN\r\nTO\r\n";
struct IndexedField {
  int num;
  bool numeric;
};
const IndexedField kIndexed[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, false}};

// A vocabulary of 200000 made-up words drawn by Zipf's law, as words of real text
// are: a few very common, a long tail seen once or twice.
struct Words {
  std::vector<std::string> list;
  uint64_t state = 88172645463325252ull;
  Words() {
    const char* syll[] = {"ka", "ro", "mi", "te", "su", "lan", "dor", "vi", "ne", "sha", "bo", "qui",
                          "pe", "ta", "gor", "li"};
    for (unsigned i = 0; i < 200000; ++i) {
      std::string w;
      for (unsigned n = i, k = 0; k < 1 + (i > 16) + (i > 256) + (i > 4096) + i % 2; ++k, n /= 16)
        w += syll[n % 16];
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
    const double u = static_cast<double>(next() >> 11) / 9007199254740992.0;
    const size_t rank = static_cast<size_t>(std::exp(u * std::log(static_cast<double>(list.size()))));
    return list[std::min(rank, list.size()) - 1];
  }
};

// One record in both forms: tagged text for the kit, unit- and record-separated
// fields for the sqlite3 shell's ascii import.
void AppendRecord(Words& w, unsigned n, std::string& tag, std::string& fts) {
  std::string title = "The " + w.pick() + " of " + w.pick() + " " + w.pick();
  std::string author = w.pick() + ", " + w.pick() + "; " + w.pick() + ", " + w.pick();
  std::string year = std::to_string(1900 + n % 120);
  std::string subject = w.pick() + " " + w.pick() + " " + w.pick();
  std::string body;
  for (unsigned line = 0; line < 8; ++line) {
    if (line) body += "\r\n";
    for (unsigned k = 0; k < 11; ++k) body += (k ? " " : "") + w.pick();
  }
  tag += "{TITLE}" + title + "\r\n{AUTHOR}" + author + "\r\n{YEAR}" + year + "\r\n{SUBJECT}" + subject +
         "\r\n{BODY}" + body + "\r\n{EOR}\r\n";
  fts += title + "\x1f" + author + "\x1f" + year + "\x1f" + subject + "\x1f" + body + "\x1e";
}

uint64_t Generate(const fs::path& dir, uint64_t target) {
  fs::create_directories(dir);
  std::ofstream tag(dir / "BENCH.TAG", std::ios::binary);
  std::ofstream fts(dir / "fts.txt", std::ios::binary);
  Words w;
  uint64_t written = 0;
  std::string t, f;
  for (unsigned n = 0; written < target;) {
    t.clear();
    f.clear();
    while (t.size() < (1u << 20)) AppendRecord(w, n++, t, f);
    tag.write(t.data(), static_cast<std::streamsize>(t.size()));
    fts.write(f.data(), static_cast<std::streamsize>(f.size()));
    written += t.size();
  }
  std::ofstream(dir / "BENCH.SCR", std::ios::binary) << kScript;
  std::ofstream(dir / "BENCH.INF", std::ios::binary) << "BENCH.TAG\r\n";
  std::ofstream(dir / "BENCH.TMP", std::ios::binary) << kTmp;
  std::ofstream(dir / "STOPWORD.LST", std::ios::binary) << kStopWords;
  return written;
}

// What one child, or a whole build, took.
struct Cost {
  double wall = 0;
  double cpu = 0;     // user + system
  long peak_kb = 0;   // the largest of the children's
  void Add(const Cost& c) {
    wall += c.wall;
    cpu += c.cpu;
    peak_kb = std::max(peak_kb, c.peak_kb);
  }
};

// Children start in the platform's current directory, not the host's: every
// step runs with drive C mapped to the corpus folder it works in, so none starts
// in the folder of the size before, removed by then.
void Enter(const fs::path& dir) {
  fs::current_path(dir);
  plat::set_drive_map("C=" + dir.string());
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Starts host programs through /usr/bin/time, which reports their CPU time and
// peak memory; held to one processor through taskset when asked.
class Runner {
 public:
  explicit Runner(const fs::path& bin) : bin_(bin), null_(std::fopen("/dev/null", "wb")) {}
  ~Runner() { std::fclose(null_); }

  Cost Run(const std::string& exe, const std::vector<std::string>& args, bool one_cpu) {
    std::vector<std::string> argv;
    if (one_cpu) argv = {"/usr/bin/taskset", "-c", "0"};
    for (const char* a : {"/usr/bin/time", "-f", "%e %U %S %M", "-o", "cost.txt"}) argv.push_back(a);
    argv.push_back(exe);
    argv.insert(argv.end(), args.begin(), args.end());
    const auto t0 = std::chrono::steady_clock::now();
    plat::ExecStatus st = plat::exec_host_wait(argv[0], argv, {null_});
    Cost c;
    c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!st.ok()) {
      std::fprintf(stderr, "%s failed: %d/%d\n", exe.c_str(), st.error, st.exit_code);
      std::exit(1);
    }
    double elapsed = 0, user = 0, sys = 0;
    std::ifstream in("cost.txt");
    std::string line, last;
    while (std::getline(in, line))
      if (!line.empty()) last = line;   // after any "Command exited" line
    std::istringstream(last) >> elapsed >> user >> sys >> c.peak_kb;
    c.cpu = user + sys;
    return c;
  }
  Cost Kit(const std::string& prog, const std::vector<std::string>& args, bool one_cpu) {
    return Run((bin_ / prog).string(), args, one_cpu);
  }

 private:
  fs::path bin_;
  FILE* null_;
};

// The whole build in the order of the driver; each step's cost by its name.
Cost Build(Runner& run, const fs::path& dir, bool one_cpu, std::map<std::string, Cost>& steps,
           std::vector<std::string>& names) {
  Enter(dir);
  for (const char* old : {"BENCH.lv1", "BENCH.lv2", "BENCH.lv3", "BENCH.lv4", "BENCH.CFG", "SIZE.TXT"})
    fs::remove(old);
  Cost total;
  auto step = [&](const std::string& name, const std::string& prog, const std::vector<std::string>& args) {
    const Cost c = run.Kit(prog, args, one_cpu);
    if (!steps.count(name)) names.push_back(name);
    steps[name].Add(c);
    total.Add(c);
  };
  const auto t0 = std::chrono::steady_clock::now();
  step("vjpacker", "vjpacker", {"BENCH.INF", "BENCH", "BENCH.SCR"});
  for (const IndexedField& f : kIndexed) {
    const std::string n = std::to_string(f.num);
    const char v = f.numeric ? 'n' : 'c';
    step("vjpluck " + n, "vjpluck", {"BENCH.VJD", "BENCH.SCR", n});
    step(std::string("vjorder") + v + " " + n, std::string("vjorder") + v, {});
    fs::remove("XTRACTED.TXT");
    step(std::string("vjfuse") + v + " " + n, std::string("vjfuse") + v, {});
    fs::remove("sorted.txt");
    step(std::string("vjtally") + v + " " + n, std::string("vjtally") + v, {"1000", "BENCH"});
    fs::remove("merged.txt");
  }
  step("vjwhere", "vjwhere", {"BENCH.lv4", "SIZE.TXT"});
  step("vjsetup", "vjsetup", {"BENCH.TMP", "SIZE.TXT"});
  total.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!fs::exists("BENCH.CFG")) {
    std::fprintf(stderr, "no configuration file was made\n");
    std::exit(1);
  }
  return total;
}

// FTS5 over the same records and fields, as fast as it goes: no journal, no
// sync, one transaction, then the index merged into one segment.
Cost Fts(Runner& run, const std::string& sqlite, const fs::path& dir) {
  Enter(dir);
  fs::remove("fts.db");
  Cost c = run.Run(sqlite, {"fts.db", "PRAGMA journal_mode=OFF;", "PRAGMA synchronous=OFF;",
                            "CREATE VIRTUAL TABLE rec USING fts5(title, author, year, subject, body);",
                            "BEGIN;", ".mode ascii", ".import fts.txt rec", "COMMIT;",
                            "INSERT INTO rec(rec) VALUES('optimize');"},
                   false);
  fs::remove("fts.db");
  return c;
}

std::string Sqlite() {
  for (const char* p : {"/usr/bin/sqlite3", "/usr/local/bin/sqlite3", "/bin/sqlite3"})
    if (fs::exists(p)) return p;
  return "";
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

std::vector<long long> Sizes(const std::string& text) {
  std::vector<long long> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');)
    if (std::atoll(item.c_str()) > 0) out.push_back(std::atoll(item.c_str()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_pipeline <bin_folder> [megabytes=10,100] [work_folder] [rounds=3]\n");
    return 2;
  }
  const fs::path bin = fs::absolute(argv[1]);
  const std::vector<long long> sizes = Sizes(argc > 2 ? argv[2] : "10,100");
  const fs::path work =
      fs::absolute(argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "kx_bench_pipeline");
  const int rounds = std::max(1, argc > 4 ? std::atoi(argv[4]) : 3);
  const std::string sqlite = Sqlite();
  if (sqlite.empty() || !fs::exists("/usr/bin/time") || !fs::exists("/usr/bin/taskset")) {
    std::fprintf(stderr, "needs sqlite3, /usr/bin/time and /usr/bin/taskset: apt-get install sqlite3 time util-linux\n");
    return 1;
  }
  Runner run(bin);
  std::printf("load average at start: %s; %d rounds, kit and FTS5 taking turns\n", LoadAverage().c_str(),
              rounds);
  for (long long mb : sizes) {
    const fs::path dir = work / (std::to_string(mb) + "MB");
    fs::remove_all(dir);
    const uint64_t bytes = Generate(dir, static_cast<uint64_t>(mb) << 20);
    // The corpus goes to disk before the first build: its dirty pages would
    // else hold back whichever writes first, charging the writeback of the
    // generator's 2 GB to one kit step (at 1 GB the first sort on threads took
    // 0.7 s where on one processor, later, it took 0.25 s).
    Enter(dir);
    run.Run("/bin/sync", {}, false);
    std::vector<double> kit_wall, kit_cpu, kit_peak, fts_wall, fts_cpu, fts_peak;
    std::map<std::string, std::vector<double>> step_wall, step_wall1, step_cpu, step_cpu1;
    std::vector<std::string> order;
    for (int r = 0; r < rounds; ++r) {
      Cost kit, fts;
      std::map<std::string, Cost> steps, steps1;
      std::vector<std::string> names, names1;
      if (r % 2 == 0) {
        kit = Build(run, dir, false, steps, names);
        fts = Fts(run, sqlite, dir);
      } else {
        fts = Fts(run, sqlite, dir);
        kit = Build(run, dir, false, steps, names);
      }
      Build(run, dir, true, steps1, names1);
      if (r == 0) order = names;
      kit_wall.push_back(kit.wall);
      kit_cpu.push_back(kit.cpu);
      kit_peak.push_back(static_cast<double>(kit.peak_kb));
      fts_wall.push_back(fts.wall);
      fts_cpu.push_back(fts.cpu);
      fts_peak.push_back(static_cast<double>(fts.peak_kb));
      for (const auto& s : steps) {
        step_wall[s.first].push_back(s.second.wall);
        step_cpu[s.first].push_back(s.second.cpu);
        step_wall1[s.first].push_back(steps1[s.first].wall);
        step_cpu1[s.first].push_back(steps1[s.first].cpu);
      }
    }
    const double kw = Median(kit_wall), kc = Median(kit_cpu), fw = Median(fts_wall), fc = Median(fts_cpu);
    std::printf("\n%lld MB of tagged text (%.1f MB), medians of %d rounds; load average now %s\n", mb,
                static_cast<double>(bytes) / (1 << 20), rounds, LoadAverage().c_str());
    std::printf("%-8s %9s %9s %11s\n", "", "wall s", "CPU s", "peak RSS");
    std::printf("%-8s %9.3f %9.3f %8.0f KB\n", "kit", kw, kc, Median(kit_peak));
    std::printf("%-8s %9.3f %9.3f %8.0f KB\n", "FTS5", fw, fc, Median(fts_peak));
    std::printf("FTS5 / kit: wall %.2fx, CPU %.2fx (kit CPU is %.0f%% of FTS5's)\n", fw / kw, fc / kc,
                100 * kc / fc);
    std::printf("%-12s %9s %9s %9s %9s\n", "step", "wall s", "1 CPU", "CPU s", "1 CPU");
    for (const std::string& name : order)
      std::printf("%-12s %9.3f %9.3f %9.3f %9.3f\n", name.c_str(), Median(step_wall[name]),
                  Median(step_wall1[name]), Median(step_cpu[name]), Median(step_cpu1[name]));
    std::fflush(stdout);
    fs::current_path(work);
    if (!std::getenv("KX_BENCH_KEEP")) fs::remove_all(dir);
  }
  fs::current_path(work.parent_path());
  if (!std::getenv("KX_BENCH_KEEP")) fs::remove_all(work);
  return 0;
}
