// Packer throughput: generates about 200 MB of tagged text, then times VJPACKER
// on it and `cat` of the same file in the same run, and prints both and their ratio.
//
//   bench_vjpacker <vjpacker> [megabytes=200] [work_folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "platform/exec.h"

namespace {

namespace fs = std::filesystem;

// The six names stand in the order in which AppendRecord writes its tags, and each tag it writes
// has a line here.
const char kScript[] =
    "TITLE~ 1 0 S~ 1 C\r\nSITE~ 1 0 S~ 0 C\r\nYEAR~ 1 0 N~ 0 N\r\n"
    "NOTES~ 1 0 S~ 1 C\r\nLOG~ 0 1 S~ 0 c\r\nEOR~ 0 1 S~ 0 C\r\n";

const char* const kWords[] = {"tide",  "heron", "reed",  "channel", "mud",   "sluice", "gull",
                              "shingle", "spit", "marsh", "otter",  "flock", "egret",  "dune"};

// A record of about 600 bytes: wrapped lines, a paragraph break, formatted lines.
void AppendRecord(std::string& out, unsigned n) {
  // The choice depends only on n and k, so every run generates the same text. With 14 words, n = 1
  // and k = 1 give 20 % 14 = 6, "gull".
  auto word = [&](unsigned k) { return kWords[(n * 7 + k * 13) % (sizeof kWords / sizeof kWords[0])]; };
  out += "{TITLE}Note ";
  out += std::to_string(n);
  out += " on the ";
  out += word(1);
  out += "\r\n{SITE}Site ";
  out += std::to_string(n % 97);
  out += "\r\n{YEAR}";
  out += std::to_string(1980 + n % 14);
  out += "\r\n{NOTES}\r\n";
  for (unsigned line = 0; line < 6; ++line) {
    // The empty line before the fourth line splits the notes into two paragraphs of three lines
    // each.
    if (line == 3) out += "\r\n";
    for (unsigned k = 0; k < 9; ++k) {
      out += word(line * 9 + k);
      out += ' ';
    }
    out += "\r\n";
  }
  out += "{LOG}\r\n";
  for (unsigned line = 0; line < 4; ++line) {
    out += "  ";
    out += word(line);
    out += "              ";
    out += std::to_string((n + line) % 1000);
    out += "\r\n";
  }
  out += "{EOR}\r\n";
}

double Seconds(const std::chrono::steady_clock::time_point& a) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_vjpacker <vjpacker> [megabytes] [work_folder]\n");
    return 2;
  }
  // Made absolute now because the current folder changes before the packer is started, and a
  // relative path would then no longer lead to it.
  const std::string packer = fs::absolute(argv[1]).string();
  const long long mb = argc > 2 ? std::atoll(argv[2]) : 200;
  const fs::path work = fs::absolute(argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "kx_bench_vjpacker");
  // Whatever the work folder already holds is deleted, also when it was named on the command line.
  fs::remove_all(work);
  fs::create_directories(work);

  const uint64_t target = static_cast<uint64_t>(mb) << 20;
  uint64_t written = 0;
  {
    // The stream lives only in this block, so its buffer is flushed and the file closed before a
    // child reads it.
    std::ofstream tag(work / "BENCH.TAG", std::ios::binary);
    std::string chunk;
    unsigned n = 0;
    while (written < target) {
      // Records are gathered into chunks of at least 1 MB, so the file ends up to about one chunk
      // above the target; written keeps the real size for the rates.
      chunk.clear();
      while (chunk.size() < (1u << 20)) AppendRecord(chunk, n++);
      tag.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      written += chunk.size();
    }
    std::ofstream(work / "BENCH.SCR", std::ios::binary) << kScript;
    std::ofstream(work / "BENCH.INF", std::ios::binary) << "BENCH.TAG\r\n";
  }

  // The children run in the work folder, mapped as drive C.
  fs::current_path(work);
  plat::set_drive_map("C=" + work.string());
  FILE* null_out = std::fopen("/dev/null", "wb");
  const std::string cat = fs::exists("/bin/cat") ? "/bin/cat" : "/usr/bin/cat";

  // Warm the page cache once, so both timings read the file from memory.
  plat::exec_host_wait(cat, {cat, "BENCH.TAG"}, {null_out});

  auto t0 = std::chrono::steady_clock::now();
  plat::ExecStatus c = plat::exec_host_wait(cat, {cat, "BENCH.TAG"}, {null_out});
  const double cat_s = Seconds(t0);

  t0 = std::chrono::steady_clock::now();
  plat::ExecStatus p = plat::exec_host_wait(packer, {packer, "BENCH.INF", "BENCH", "BENCH.SCR"}, {null_out});
  const double pack_s = Seconds(t0);
  std::fclose(null_out);

  // An error file counts as a failure even when both exit states are good. This return leaves the
  // work folder in place.
  if (!c.ok() || !p.ok() || fs::exists("VJPACKER.ERR")) {
    std::fprintf(stderr, "a run failed: cat %d/%d, vjpacker %d/%d\n", c.error, c.exit_code, p.error, p.exit_code);
    return 1;
  }
  const double mbytes = static_cast<double>(written) / (1 << 20);
  const auto vjd = fs::file_size("BENCH.VJD");
  std::printf("tagged text: %.1f MB, data file %.1f MB\n", mbytes, static_cast<double>(vjd) / (1 << 20));
  // Both rates divide the size of the tagged text, not of the data file, so they compare directly.
  std::printf("cat:      %7.3f s  %8.1f MB/s\n", cat_s, mbytes / cat_s);
  std::printf("vjpacker: %7.3f s  %8.1f MB/s\n", pack_s, mbytes / pack_s);
  // A quotient of times: 0.1 s for cat and 0.5 s for the packer print 5.0x, and lower is better.
  std::printf("ratio vjpacker/cat: %.1fx (goal: within 10x)\n", pack_s / cat_s);
  // Steps out of the work folder first, so that the process does not delete its own current
  // folder.
  fs::current_path(work.parent_path());
  fs::remove_all(work);
  return 0;
}
