// kxlocate at work on a real terminal (a tmux pane): a search of millions of postings
// shows its status line while it runs, an output of thousands of records to a slow
// printer shows its record count while it runs, and a database that cannot be opened
// leaves its message in place with the shell going on below it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "db_fixture.h"
#include "tmux_pane.h"

namespace {

// The search for a word that stands kWords times in each of kRecords records reads
// millions of postings, which the kit builds in a second or so; two such sets take
// the search past what it holds in memory, to its work files on disk, and eight of
// them joined keep it at work well past the 50 ms after which the screen is shown
// on a loaded machine too. The output
// writes kOutRecords short records.
constexpr int kRecords = 5000, kWords = 1000, kOutRecords = 3000;

using kxtest::Cells;

// The printer: a FIFO with a small pipe that a thread drains a little at a time, so
// that an output takes a while, then at full speed once `fast` is set.
class SlowPrinter {
 public:
  explicit SlowPrinter(const std::string& path) : path_(path) {
    ok_ = ::mkfifo(path.c_str(), 0600) == 0;
    fd_ = ok_ ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    ok_ = fd_ >= 0;
    if (ok_) ::fcntl(fd_, F_SETPIPE_SZ, 4096);
    if (ok_) reader_ = std::thread([this] { Drain(); });
  }
  ~SlowPrinter() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return ok_; }
  void fast() { fast_ = true; }
  long bytes() const { return bytes_; }

 private:
  void Drain() {
    char buf[65536];
    bool grown = false;
    while (!stop_) {
      if (fast_ && !grown) {
        ::fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
        grown = true;
      }
      ssize_t n = ::read(fd_, buf, fast_ ? sizeof buf : 512);
      if (n > 0) bytes_ += n;
      if (!fast_ || n == 0) {   // slow, or no writer
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      } else if (n < 0) {       // the writer has nothing more yet
        struct pollfd p = {fd_, POLLIN, 0};
        ::poll(&p, 1, 5);
      }
    }
  }
  std::string path_;
  int fd_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false}, fast_{false};
  std::atomic<long> bytes_{0};
  std::thread reader_;
};

class WorkTerminal : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The search's database: records in which one word stands many times.
    big_ = new kxfix::TestDb;
    std::string body;
    for (int w = 0; w < kWords; ++w) body += "salt ";
    std::vector<std::string> records;
    for (int i = 1; i <= kRecords; ++i) records.push_back("{NOTES}" + body + "\n");
    kxfix::DbSpec layout;
    layout.fields = {{"NOTES", 'C', true, 5000}};
    built_ = big_->Build(records, layout);
    // The output's: short records, one word in all of them.
    small_ = new kxfix::TestDb;
    records.clear();
    for (int i = 1; i <= kOutRecords; ++i) records.push_back("{TITLE}Marsh " + std::to_string(i) + "\n");
    layout.fields = {{"TITLE", 'C'}};
    built_ = built_ && small_->Build(records, layout);
  }
  static void TearDownTestSuite() {
    delete big_;
    delete small_;
  }
  void SetUp() override {
    tmux_ = kxtest::FindOnPath("tmux");
    ASSERT_FALSE(tmux_.empty()) << "tmux is missing: sudo apt-get install -y tmux";
    ASSERT_TRUE(built_) << big_->log() << small_->log();
  }
  // Adds `sets` sets of one term (typed in lower case, listed in upper case) of the
  // only index, joined by AND, then starts the search.
  static bool AddAndSearch(kxtest::TmuxPane& t, const std::string& index, const std::string& term,
                           const std::string& listed, long postings, int sets = 1) {
    auto step = [&](const std::vector<std::string>& keys, const std::string& then) {
      t.Keys(keys);
      return t.WaitForText(then);
    };
    if (!t.WaitForText("Add")) return false;
    for (int n = 0; n < sets; ++n) {
      if (!step({"a"}, n == 0 ? index : "AND") || (n > 0 && !step({"Enter"}, index))) return false;
      if (!(step({"Enter"}, "SEARCH TERMS") && step({"-l", term}, listed) && step({"Enter"}, std::to_string(postings))))
        return false;
    }
    t.Keys({"s"});
    return true;
  }
  static kxfix::TestDb* big_;
  static kxfix::TestDb* small_;
  static bool built_;
  std::string tmux_;
};
kxfix::TestDb* WorkTerminal::big_ = nullptr;
kxfix::TestDb* WorkTerminal::small_ = nullptr;
bool WorkTerminal::built_ = false;

// The status texts of a search never reached the terminal: it showed only the
// screens before and after the search.
TEST_F(WorkTerminal, SearchStatusShowsWhileItRuns) {
  kxtest::TmuxPane t(tmux_, 80, 25, {kxtest::BinPath("kxlocate"), "DB", "C"}, {"KX_DRIVES=" + big_->drive_map()},
                     big_->kit_dir());
  ASSERT_TRUE(t.ok());
  // The pane's text is read by polling, which a loaded machine can make slower than
  // the search; what the program sent to the terminal is recorded as well, and a
  // status that was presented at any moment of the search is found in it.
  kxtest::TempDir rec;
  ASSERT_TRUE(t.Record(rec.file("sent")));
  ASSERT_TRUE(AddAndSearch(t, "NOTES", "salt", "SALT", static_cast<long>(kRecords) * kWords, 8)) << t.Text();
  bool seen = false;
  const bool hits = t.WaitFor([&] {
    const std::string s = Cells(t.Text(), 20, 32, 17);
    seen = seen || s == " ** SEARCHING ** " || s == " *** SORTING *** " || s == " *** MERGING *** ";
    return t.Text().find("HITS:      " + std::to_string(kRecords)) != std::string::npos;
  });
  EXPECT_TRUE(hits) << t.Text();
  const std::string sent = kxtest::ReadFile(rec.file("sent"));
  const bool status = seen || sent.find("SEARCHING") != std::string::npos ||
                      sent.find("SORTING") != std::string::npos || sent.find("MERGING") != std::string::npos;
  EXPECT_TRUE(status) << "no status while the search ran\n" << t.Text();
}

// Nor did an output's record count: the printer here takes the lines slowly, so
// that the output lasts a second or so.
TEST_F(WorkTerminal, OutputProgressShowsWhileItRuns) {
  SlowPrinter printer(small_->root() + "/prn.fifo");
  ASSERT_TRUE(printer.ok()) << "cannot make a FIFO in " << small_->root();
  kxtest::TmuxPane t(tmux_, 80, 25, {kxtest::BinPath("kxlocate"), "DB", "C"},
                     {"KX_DRIVES=" + small_->drive_map(), "KX_PRN=" + small_->root() + "/prn.fifo"},
                     small_->kit_dir());
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(AddAndSearch(t, "TITLE", "marsh", "MARSH", kOutRecords)) << t.Text();
  ASSERT_TRUE(t.WaitForText("HITS:      " + std::to_string(kOutRecords))) << t.Text();
  // Display; F8; all records, ASCII, all fields, nulls excluded, to the printer.
  for (const auto& [key, then] : std::vector<std::pair<std::string, std::string>>{
           {"d", "OF " + std::to_string(kOutRecords)}, {"F8", "RECORDS"}, {"a", "FORMAT"},
           {"a", "DATA FIELDS"}, {"a", "NULL FIELDS"}, {"e", "DESTINATION"}}) {
    t.Keys({key});
    ASSERT_TRUE(t.WaitForText(then)) << key << "\n" << t.Text();
  }
  t.Keys({"p"});
  const bool progress = t.WaitFor([&] {
    const std::string s = t.Text();
    return Cells(s, 22, 65, 8) == " RECORD " && Cells(s, 23, 65, 8) == "     OF ";
  });
  EXPECT_TRUE(progress) << "no record count while the output ran\n" << t.Text();
  printer.fast();
  // The progress area is given back when the output is done.
  EXPECT_TRUE(t.WaitFor([&] { return Cells(t.Text(), 22, 65, 8) != " RECORD "; })) << t.Text();
  EXPECT_GT(printer.bytes(), static_cast<long>(kOutRecords) * 20);
}

// A configuration file or a drive that is missing: the message stays where it is,
// the shell goes on on the line below it, and the exit code tells of the failure.
TEST_F(WorkTerminal, FatalStartLeavesTheMessageAboveTheShell) {
  struct Case {
    std::vector<std::string> args;
    size_t last_row;   // the message's last row
  } cases[] = {
      {{"\\NODB\\NODB", "C"}, 10},
      {{"DB", "Q"}, 13},   // drive Q is not mapped: all four database files are named
  };
  for (const Case& c : cases) {
    std::string cmd = kxtest::BinPath("kxlocate");
    for (const std::string& a : c.args) cmd += " '" + a + "'";
    kxtest::TmuxPane t(tmux_, 80, 25, {"/bin/sh", "-c", cmd + " 2>/dev/null; echo EXIT=$?; sleep 5"},
                       {"KX_DRIVES=" + small_->drive_map()}, small_->kit_dir());
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.WaitForText("EXIT=")) << t.Text();
    const std::string text = t.Text();
    EXPECT_EQ(Cells(text, c.last_row, 10, 20), "PROBLEM OPENING FILE") << text;
    EXPECT_EQ(Cells(text, c.last_row + 1, 0, 6), "EXIT=1") << text;
  }
}

}  // namespace
