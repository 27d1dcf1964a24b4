// Index pipeline speed against SQLite FTS5, on two corpora: generated text (five
// fields of made-up words) and real text (the machine's package list through
// dpkgtag and its Debian changelogs, repeated to the size asked). For each corpus
// and size, builds the database with the real kit programs (packer, then per field
// extractor, sort, merge and count, then level lister and configuration maker) on
// every processor and held to one, and indexes the same records, field for field,
// with FTS5 through the sqlite3 command (journal and sync off, one transaction, then
// 'optimize'), the kit and FTS5 taking turns, several times. Both sides index the
// same words: no stop words, and FTS5's tokenizer splits where the kit does; the
// words each side indexed are counted and printed. Prints the medians of wall time,
// CPU time (user + system of the child processes), peak RSS and peak anonymous
// memory of each side, the ratios, and each kit step's times with every processor
// and held to one, since no step may be slower with its threads than without.
//
//   bench_pipeline <bin_folder> [megabytes=10,100] [work_folder] [rounds=3]
//
// A size of 1000 (1 GB) needs about 10 GB of free disk in the work folder.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dosfs.h"
#include "platform/exec.h"
#include "platform/filemap.h"

namespace {

namespace fs = std::filesystem;

struct IndexedField {
  int num;
  bool numeric;
};

// What one corpus gives both sides: the kit's script and configuration template,
// its indexed fields in build order, FTS5's columns in field order, and the writer
// of the tagged text BENCH.TAG and of fts.txt, the same records for the sqlite3
// shell's ascii import (unit- and record-separated fields).
struct Corpus {
  const char* heading;
  const char* script;
  const char* tmp;
  std::vector<IndexedField> indexed;
  const char* columns;
  std::function<uint64_t(std::ofstream& tag, std::ofstream& fts, uint64_t target, uint64_t& records)> write;
};

// The kit's separators for "S" fields are blank ; . : , ' ? - ( ) * _ ^ " and the line
// breaks; FTS5's unicode61 splits at every other ASCII character too unless told
// that it belongs to words. No field of either corpus drops stop words.
const char kFtsTokenizer[] = "tokenize = \"unicode61 tokenchars '!#$%&+/<=>@[\\]`{|}~'\"";

// ---- Generated text ----------------------------------------------------------------

// Five indexed fields: two of character words, a numeric one (the numeric sort,
// merge and count), keywords and the formatted body text. AUTHOR splits at the
// standard separators, as FTS5 does, not at ";" alone.
const char kGenScript[] =
    "TITLE~ 1 0 S~ 0 C\r\n"
    "AUTHOR~ 1 0 S~ 0 C\r\n"
    "YEAR~ 1 0 N~ 0 N\r\n"
    "SUBJECT~ 1 0 S~ 0 C\r\n"
    "BODY~ 1 1 S~ 0 c\r\n"
    "EOR~ 0 1 S~ 0 C\r\n";
const char kGenTmp[] =
    "BENCH.CFG\r\n\r\nBENCH.LV1~\r\nBENCH.LV2~\r\nBENCH.LV3~\r\nBENCH.VJD~\r\nBENCH.HLP~\r\nBENCH.YRS~\r\n"
    "5\r\n5\r\n0\r\nBenchmark~\r\nTITLE~ 3 0\r\nAUTHOR~ 3 1\r\nYEAR~ 1 2\r\nSUBJECT~ 3 3\r\nBODY~ 3 4\r\n"
    "TITLE~ 60 C\r\nAUTHOR~ 40 C\r\nYEAR~ 4 N\r\nSUBJECT~ 40 C\r\nBODY~ 80 c\r\n";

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

// One generated record in both forms.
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

uint64_t WriteGenerated(std::ofstream& tag, std::ofstream& fts, uint64_t target, uint64_t& records) {
  Words w;
  uint64_t written = 0;
  std::string t, f;
  unsigned n = 0;
  while (written < target) {
    t.clear();
    f.clear();
    while (t.size() < (1u << 20)) AppendRecord(w, n++, t, f);
    tag.write(t.data(), static_cast<std::streamsize>(t.size()));
    fts.write(f.data(), static_cast<std::streamsize>(f.size()));
    written += t.size();
  }
  records = n;
  return written;
}

// ---- Real text ---------------------------------------------------------------------

// The package list's fields as dpkgtag writes them (VERSION kept, not indexed); a
// changelog entry fills PACKAGE, VERSION, SECTION (its distribution), MAINTAINER
// (its trailer's name and address) and VERBATIM (its lines, as lines).
const char kRealScript[] =
    "PACKAGE~ 1 0 S~ 0 C\r\n"
    "SECTION~ 1 0 S~ 0 C\r\n"
    "MAINTAINER~ 1 0 S~ 0 C\r\n"
    "VERSION~ 0 0 S~ 0 C\r\n"
    "SIZE~ 1 0 N~ 0 N\r\n"
    "SUMMARY~ 1 0 S~ 0 C\r\n"
    "DETAILS~ 1 0 S~ 0 C\r\n"
    "VERBATIM~ 1 1 S~ 0 c\r\n"
    "EOR~ 0 1 S~ 0 C\r\n";
const char* const kRealFields[] = {"PACKAGE", "SECTION", "MAINTAINER", "VERSION", "SIZE", "SUMMARY", "DETAILS",
                                   "VERBATIM"};
constexpr int kRealFieldCount = 8;
const char kRealTmp[] =
    "BENCH.CFG\r\n\r\nBENCH.LV1~\r\nBENCH.LV2~\r\nBENCH.LV3~\r\nBENCH.VJD~\r\nBENCH.HLP~\r\nBENCH.YRS~\r\n"
    "8\r\n7\r\n0\r\nPackages and changelogs~\r\n"
    "PACKAGE~ 3 0\r\nSECTION~ 3 1\r\nMAINTAINER~ 3 2\r\nSIZE~ 1 4\r\nSUMMARY~ 3 5\r\nDETAILS~ 3 6\r\nVERBATIM~ 3 7\r\n"
    "PACKAGE~ 40 C\r\nSECTION~ 20 C\r\nMAINTAINER~ 60 C\r\nVERSION~ 30 C\r\nSIZE~ 8 N\r\nSUMMARY~ 80 C\r\n"
    "DETAILS~ 4000 C\r\nVERBATIM~ 4000 c\r\n";
// A changelog entry is cut to fit the packer's record limit with room to spare.
constexpr size_t kMaxEntryLines = 150;
constexpr size_t kMaxEntryBytes = 12000;

// Both sides get plain ASCII: a byte outside it (a code page 437 letter from dpkgtag,
// a piece of a UTF-8 character from a changelog) or a control character becomes a
// blank, which both split at; braces, which would open a tag, become parentheses.
std::string Clean(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) c = ' ';
    else if (c == '{') c = '(';
    else if (c == '}') c = ')';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// One record: for each field (kRealFields order) its entries, each a list of lines.
struct RealRecord {
  std::vector<std::vector<std::string>> entries[kRealFieldCount];
};

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// dpkgtag's records, read back from its tagged text.
void ReadPackages(const fs::path& tag_file, std::vector<RealRecord>& out) {
  RealRecord r;
  std::vector<std::string>* entry = nullptr;
  for (const std::string& line : Lines(tag_file)) {
    const size_t close = line.find('}');
    if (!line.empty() && line[0] == '{' && close != std::string::npos) {
      const std::string name = line.substr(1, close - 1);
      if (name == "EOR") {
        out.push_back(r);
        r = RealRecord();
        entry = nullptr;
        continue;
      }
      entry = nullptr;
      for (int f = 0; f < kRealFieldCount; ++f)
        if (name == kRealFields[f]) {
          r.entries[f].emplace_back();
          entry = &r.entries[f].back();
        }
      if (entry) entry->push_back(Clean(line.substr(close + 1)));
    } else if (entry) {
      entry->push_back(Clean(line));
    }
  }
}

// The entries of one changelog: "name (version) distributions; urgency=...", its
// indented lines, and the trailer " -- name <address>  date".
void ReadChangelog(const std::vector<std::string>& lines, std::vector<RealRecord>& out) {
  RealRecord r;
  bool open = false;
  size_t bytes = 0;
  for (const std::string& line : lines) {
    if (!open) {
      const size_t paren = line.find(" ("), close = line.find(") ");
      if (line.empty() || line[0] == ' ' || paren == std::string::npos || close == std::string::npos || close < paren)
        continue;
      r = RealRecord();
      r.entries[0].push_back({Clean(line.substr(0, paren))});
      r.entries[3].push_back({Clean(line.substr(paren + 2, close - paren - 2))});
      r.entries[1].push_back({Clean(line.substr(close + 2, line.find(';', close) - close - 2))});
      r.entries[7].emplace_back();
      open = true;
      bytes = 0;
    } else if (line.compare(0, 4, " -- ") == 0) {
      const size_t gap = line.find("  ", 4);
      r.entries[2].push_back({Clean(line.substr(4, gap == std::string::npos ? std::string::npos : gap - 4))});
      if (r.entries[7].back().empty()) r.entries[7].clear();
      out.push_back(r);
      open = false;
    } else {
      const std::string text = Clean(line);
      if (text.find_first_not_of(' ') == std::string::npos) continue;
      std::vector<std::string>& v = r.entries[7].back();
      if (v.size() < kMaxEntryLines && bytes + text.size() <= kMaxEntryBytes) {
        v.push_back(text);
        bytes += text.size();
      }
    }
  }
}

class RealText {
 public:
  // The package list through dpkgtag and every changelog.Debian.gz through gzip, in
  // the folder given; false (with the reason shown) when there is nothing to read.
  bool Load(const fs::path& bin, const fs::path& dir) {
    fs::create_directories(dir);
    fs::current_path(dir);
    plat::set_drive_map("C=" + dir.string());
    std::error_code ec;
    fs::copy_file("/var/lib/dpkg/status", dir / "STATUS", fs::copy_options::overwrite_existing, ec);
    FILE* null = std::fopen("/dev/null", "wb");
    const plat::ExecStatus st =
        plat::exec_host_wait((bin / "dpkgtag").string(), {"dpkgtag", "STATUS", "PKGS.TAG"}, {null});
    std::fclose(null);
    if (ec || !st.ok()) {
      std::fprintf(stderr, "the package list /var/lib/dpkg/status could not be read through %s\n",
                   (bin / "dpkgtag").c_str());
      return false;
    }
    ReadPackages(dir / "PKGS.TAG", records_);
    packages_ = records_.size();
    std::vector<fs::path> logs;
    for (const auto& d : fs::directory_iterator("/usr/share/doc", ec))
      if (fs::exists(d.path() / "changelog.Debian.gz")) logs.push_back(d.path() / "changelog.Debian.gz");
    std::sort(logs.begin(), logs.end());
    for (const fs::path& log : logs) {
      FILE* out = std::fopen((dir / "CHANGES.TXT").c_str(), "wb");
      const plat::ExecStatus z = plat::exec_host_wait("/bin/gzip", {"gzip", "-dc", log.string()}, {out});
      std::fclose(out);
      if (z.ok()) ReadChangelog(Lines(dir / "CHANGES.TXT"), records_);
    }
    logs_ = logs.size();
    fs::current_path(dir.parent_path());
    fs::remove_all(dir);
    if (records_.size() == packages_) {
      std::fprintf(stderr, "no changelog.Debian.gz under /usr/share/doc could be read\n");
      return false;
    }
    return true;
  }
  std::string Source() const {
    return std::to_string(packages_) + " packages of /var/lib/dpkg/status and " +
           std::to_string(records_.size() - packages_) + " entries of " + std::to_string(logs_) +
           " changelog.Debian.gz";
  }
  // The records one after the other, from the first again, until the tagged text
  // holds the target.
  uint64_t Write(std::ofstream& tag, std::ofstream& fts, uint64_t target, uint64_t& records) const {
    uint64_t written = 0;
    std::string t, f;
    records = 0;
    while (written < target) {
      t.clear();
      f.clear();
      while (t.size() < (1u << 20) && written + t.size() < target) Append(records_[records++ % records_.size()], t, f);
      tag.write(t.data(), static_cast<std::streamsize>(t.size()));
      fts.write(f.data(), static_cast<std::streamsize>(f.size()));
      written += t.size();
    }
    return written;
  }

 private:
  static void Append(const RealRecord& r, std::string& tag, std::string& fts) {
    for (int k = 0; k < kRealFieldCount; ++k) {
      std::string column;
      for (const std::vector<std::string>& e : r.entries[k]) {
        tag += std::string("{") + kRealFields[k] + "}";
        for (size_t i = 0; i < e.size(); ++i) {
          tag += e[i] + "\r\n";
          column += (column.empty() ? "" : "\n") + e[i];
        }
        if (e.empty()) tag += "\r\n";
      }
      fts += column + (k + 1 < kRealFieldCount ? "\x1f" : "\x1e");
    }
    tag += "{EOR}\r\n";
  }
  std::vector<RealRecord> records_;
  size_t packages_ = 0, logs_ = 0;
};

// ---- Both sides ----------------------------------------------------------------------

uint64_t Generate(const Corpus& c, const fs::path& dir, uint64_t target, uint64_t& records) {
  fs::create_directories(dir);
  std::ofstream tag(dir / "BENCH.TAG", std::ios::binary);
  std::ofstream fts(dir / "fts.txt", std::ios::binary);
  const uint64_t written = c.write(tag, fts, target, records);
  std::ofstream(dir / "BENCH.SCR", std::ios::binary) << c.script;
  std::ofstream(dir / "BENCH.INF", std::ios::binary) << "BENCH.TAG\r\n";
  std::ofstream(dir / "BENCH.TMP", std::ios::binary) << c.tmp;
  std::ofstream(dir / "STOPWORD.LST", std::ios::binary) << "";   // the extractor opens it; no field uses it
  return written;
}

// What one child, or a whole build, took.
struct Cost {
  double wall = 0;
  double cpu = 0;     // user + system
  long peak_kb = 0;   // the largest of the children's peak RSS
  long anon_kb = 0;   // the largest of the children's peak anonymous memory
  void Add(const Cost& c) {
    wall += c.wall;
    cpu += c.cpu;
    peak_kb = std::max(peak_kb, c.peak_kb);
    anon_kb = std::max(anon_kb, c.anon_kb);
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

// The peak anonymous memory (RssAnon) of the program a Runner starts, sampled every
// 2 ms: peak RSS also counts the pages of the input files a program maps, which it
// does not own. The program is the child of /usr/bin/time, the bench's child.
class AnonPeak {
 public:
  void Start() {
    stop_ = false;
    peak_kb_ = 0;
    thread_ = std::thread([this] { Loop(); });
  }
  long Stop() {
    stop_ = true;
    thread_.join();
    return peak_kb_;
  }

 private:
  static std::string Child(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/task/" + pid + "/children");
    std::string first;
    in >> first;
    return first;
  }
  void Loop() {
    const std::string self = fs::read_symlink("/proc/self").string();
    while (!stop_) {
      const std::string time_pid = Child(self);
      const std::string prog = time_pid.empty() ? "" : Child(time_pid);
      if (!prog.empty()) {
        std::ifstream in("/proc/" + prog + "/status");
        for (std::string key; in >> key;) {
          if (key != "RssAnon:") continue;
          long kb = 0;
          in >> kb;
          peak_kb_ = std::max(peak_kb_, kb);
          break;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::atomic<bool> stop_{false};
  long peak_kb_ = 0;
  std::thread thread_;
};

// Starts host programs through /usr/bin/time, which reports their CPU time and
// peak RSS; held to one processor, the first of the bench's own, when asked.
class Runner {
 public:
  explicit Runner(const fs::path& bin) : bin_(bin), null_(std::fopen("/dev/null", "wb")) {}
  ~Runner() { std::fclose(null_); }

  Cost Run(const std::string& exe, const std::vector<std::string>& args, bool one_cpu) {
    std::vector<std::string> argv;
    if (one_cpu) argv = {"/usr/bin/taskset", "-c", std::to_string(plat::first_usable_cpu())};
    for (const char* a : {"/usr/bin/time", "-f", "%e %U %S %M", "-o", "cost.txt"}) argv.push_back(a);
    argv.push_back(exe);
    argv.insert(argv.end(), args.begin(), args.end());
    AnonPeak anon;
    anon.Start();
    const auto t0 = std::chrono::steady_clock::now();
    plat::ExecStatus st = plat::exec_host_wait(argv[0], argv, {null_});
    Cost c;
    c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    c.anon_kb = anon.Stop();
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
Cost Build(Runner& run, const Corpus& corpus, const fs::path& dir, bool one_cpu, std::map<std::string, Cost>& steps,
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
  for (const IndexedField& f : corpus.indexed) {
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

std::string FtsCreate(const Corpus& c) {
  return std::string("CREATE VIRTUAL TABLE rec USING fts5(") + c.columns + ", " + kFtsTokenizer + ");";
}

// FTS5 over the same records and fields, as fast as it goes: no journal, no
// sync, one transaction, then the index merged into one segment. With `tokens`
// the table stays a moment longer, to count the words it indexed.
Cost Fts(Runner& run, const std::string& sqlite, const Corpus& corpus, const fs::path& dir, long long* tokens) {
  Enter(dir);
  fs::remove("fts.db");
  Cost c = run.Run(sqlite, {"fts.db", "PRAGMA journal_mode=OFF;", "PRAGMA synchronous=OFF;", FtsCreate(corpus),
                            "BEGIN;", ".mode ascii", ".import fts.txt rec", "COMMIT;",
                            "INSERT INTO rec(rec) VALUES('optimize');"},
                   false);
  if (tokens != nullptr) {
    run.Run(sqlite, {"fts.db", "CREATE VIRTUAL TABLE temp.v USING fts5vocab(main, rec, row);", ".output tokens.txt",
                     "SELECT sum(cnt) FROM temp.v;"},
            false);
    *tokens = 0;
    std::ifstream("tokens.txt") >> *tokens;
  }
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

// a / b, or "-" where b is 0 (a CPU time below the 10 ms that /usr/bin/time tells).
std::string Ratio(double a, double b, const char* format = "%.2fx") {
  if (b <= 0) return "-";
  char t[32];
  std::snprintf(t, sizeof t, format, a / b);
  return t;
}

// The medians of one side over the rounds.
struct Side {
  std::vector<double> wall, cpu, peak, anon;
  void Add(const Cost& c) {
    wall.push_back(c.wall);
    cpu.push_back(c.cpu);
    peak.push_back(static_cast<double>(c.peak_kb));
    anon.push_back(static_cast<double>(c.anon_kb));
  }
  void Print(const char* name, const std::string& what) const {
    std::printf("%-10s %9.3f %9.3f %9.0f KB %9.0f KB  %s\n", name, Median(wall), Median(cpu), Median(peak),
                Median(anon), what.c_str());
  }
};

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
  if (sqlite.empty() || !fs::exists("/usr/bin/time") || !fs::exists("/usr/bin/taskset") || !fs::exists("/bin/gzip")) {
    std::fprintf(stderr,
                 "needs sqlite3, /usr/bin/time, /usr/bin/taskset and gzip: apt-get install sqlite3 time util-linux gzip\n");
    return 1;
  }
  fs::create_directories(work);
  RealText real;
  if (!real.Load(bin, work / "source")) return 1;
  const std::vector<Corpus> corpora = {
      {"generated text", kGenScript, kGenTmp, {{0, false}, {1, false}, {2, true}, {3, false}, {4, false}},
       "title, author, year, subject, body", WriteGenerated},
      {"real text", kRealScript, kRealTmp,
       {{0, false}, {1, false}, {2, false}, {4, true}, {5, false}, {6, false}, {7, false}},
       "package, section, maintainer, version UNINDEXED, size, summary, details, verbatim",
       [&real](std::ofstream& tag, std::ofstream& fts, uint64_t target, uint64_t& records) {
         return real.Write(tag, fts, target, records);
       }},
  };
  Runner run(bin);
  const int cpu = plat::first_usable_cpu();
  std::printf("load average at start: %s; %d rounds, kit and FTS5 taking turns; %d processors usable, the held "
              "runs on CPU %d\n",
              LoadAverage().c_str(), rounds, plat::usable_cpus(), cpu);
  std::printf("generated text: made-up words drawn by Zipf's law in five fields\n");
  std::printf("real text: %s, repeated to the size\n", real.Source().c_str());
  std::printf("words: neither side drops stop words; FTS5's unicode61 tokenizer keeps the characters the kit keeps "
              "in words (tokenchars '!#$%%&+/<=>@[\\]`{|}~'), and both get the text as plain ASCII\n");
  for (long long mb : sizes) {
    for (const Corpus& corpus : corpora) {
      const fs::path dir = work / (std::to_string(mb) + "MB");
      fs::remove_all(dir);
      uint64_t records = 0;
      const uint64_t bytes = Generate(corpus, dir, static_cast<uint64_t>(mb) << 20, records);
      // The corpus goes to disk before the first build: its dirty pages would
      // else hold back whichever writes first, charging the writeback of the
      // generator's 2 GB to one kit step (at 1 GB the first sort on threads took
      // 0.7 s where on one processor, later, it took 0.25 s).
      Enter(dir);
      run.Run("/bin/sync", {}, false);
      Side kit, kit1, fts;
      long long kit_tokens = 0, fts_tokens = 0;
      std::map<std::string, std::vector<double>> step_wall, step_wall1, step_cpu, step_cpu1;
      std::vector<std::string> order;
      for (int r = 0; r < rounds; ++r) {
        Cost k, f;
        std::map<std::string, Cost> steps, steps1;
        std::vector<std::string> names, names1;
        if (r % 2 == 0) {
          k = Build(run, corpus, dir, false, steps, names);
          f = Fts(run, sqlite, corpus, dir, r == 0 ? &fts_tokens : nullptr);
        } else {
          f = Fts(run, sqlite, corpus, dir, nullptr);
          k = Build(run, corpus, dir, false, steps, names);
        }
        if (r == 0) kit_tokens = static_cast<long long>(fs::file_size(dir / "BENCH.lv1") / 8);
        kit1.Add(Build(run, corpus, dir, true, steps1, names1));
        if (r == 0) order = names;
        kit.Add(k);
        fts.Add(f);
        for (const auto& s : steps) {
          step_wall[s.first].push_back(s.second.wall);
          step_cpu[s.first].push_back(s.second.cpu);
          step_wall1[s.first].push_back(steps1[s.first].wall);
          step_cpu1[s.first].push_back(steps1[s.first].cpu);
        }
      }
      const double kw = Median(kit.wall), kc = Median(kit.cpu), fw = Median(fts.wall), fc = Median(fts.cpu);
      const double kw1 = Median(kit1.wall), kc1 = Median(kit1.cpu);
      std::printf("\n== %s, %lld MB: %.1f MB of tagged text, %llu records; medians of %d rounds; load average now %s\n",
                  corpus.heading, mb, static_cast<double>(bytes) / (1 << 20),
                  static_cast<unsigned long long>(records), rounds, LoadAverage().c_str());
      std::printf("words indexed: kit %lld (postings in BENCH.LV1), FTS5 %lld (fts5vocab)%s\n", kit_tokens,
                  fts_tokens, kit_tokens == fts_tokens ? "" : ", not the same");
      std::printf("%-10s %9s %9s %12s %12s\n", "", "wall s", "CPU s", "peak RSS", "peak anon");
      kit.Print("kit", "packer, then extractor, sort, merge and count for each of " +
                           std::to_string(corpus.indexed.size()) + " fields, lister, configuration maker; every processor");
      kit1.Print("kit 1 CPU", "the same, each program held to CPU " + std::to_string(cpu));
      fts.Print("FTS5", "sqlite3: journal and sync off, one transaction, .import of the same records, 'optimize' (one "
                        "thread)");
      std::printf("FTS5 / kit: wall %s, CPU %s (kit CPU is %s of FTS5's); kit held to one: wall %s, CPU %s\n",
                  Ratio(fw, kw).c_str(), Ratio(fc, kc).c_str(), Ratio(100 * kc, fc, "%.0f%%").c_str(),
                  Ratio(fw, kw1).c_str(), Ratio(fc, kc1).c_str());
      std::printf("%-12s %9s %9s %9s %9s\n", "step", "wall s", "1 CPU", "CPU s", "1 CPU");
      for (const std::string& name : order)
        std::printf("%-12s %9.3f %9.3f %9.3f %9.3f\n", name.c_str(), Median(step_wall[name]),
                    Median(step_wall1[name]), Median(step_cpu[name]), Median(step_cpu1[name]));
      std::fflush(stdout);
      fs::current_path(work);
      if (!std::getenv("KX_BENCH_KEEP")) fs::remove_all(dir);
    }
  }
  fs::current_path(work.parent_path());
  if (!std::getenv("KX_BENCH_KEEP")) fs::remove_all(work);
  return 0;
}
