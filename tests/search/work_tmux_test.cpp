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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "db_fixture.h"
#include "tmux_pane.h"

namespace {

// Records in which one word stands many times: the search for it reads records x
// words postings (millions, beyond what the search holds in memory), and the kit
// builds them in a second or two.
constexpr int kRecords = 5000, kWords = 1000;

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> v;
  std::stringstream ss(s);
  std::string line;
  while (std::getline(ss, line)) v.push_back(line);
  return v;
}

// The n cells of a pane row from column `col` on, as UTF-8 (a cell is one character).
std::string At(const std::string& text, size_t row, size_t col, size_t n) {
  std::vector<std::string> rows = Lines(text);
  if (row >= rows.size()) return "";
  std::string out;
  size_t cell = 0;
  for (size_t i = 0; i < rows[row].size(); ++cell) {
    size_t len = 1;
    while (i + len < rows[row].size() && (static_cast<unsigned char>(rows[row][i + len]) & 0xC0) == 0x80) ++len;
    if (cell >= col && cell < col + n) out += rows[row].substr(i, len);
    i += len;
  }
  return out;
}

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
    db_ = new kxfix::TestDb;
    std::string body;
    for (int w = 0; w < kWords; ++w) body += "salt ";
    std::vector<std::string> records;
    for (int i = 1; i <= kRecords; ++i) records.push_back("{TITLE}Marsh " + std::to_string(i) + "\n{NOTES}" + body + "\n");
    kxfix::DbSpec layout;
    layout.fields = {{"TITLE", 'C', false}, {"NOTES", 'C', true, 5000}};
    built_ = db_->Build(records, layout);
  }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    tmux_ = kxtest::FindOnPath("tmux");
    ASSERT_FALSE(tmux_.empty()) << "tmux is missing: sudo apt-get install -y tmux";
    ASSERT_TRUE(built_) << db_->log();
  }
  static kxfix::TestDb* db_;
  static bool built_;
  std::string tmux_;
};
kxfix::TestDb* WorkTerminal::db_ = nullptr;
bool WorkTerminal::built_ = false;

// The status texts of a search used to reach the terminal never: it showed only the
// screens before and after the search; and an output's record count likewise.
TEST_F(WorkTerminal, SearchStatusAndOutputProgressShowWhileTheyRun) {
  SlowPrinter printer(db_->root() + "/prn.fifo");
  ASSERT_TRUE(printer.ok()) << "cannot make a FIFO in " << db_->root();
  kxtest::TmuxPane t(tmux_, 80, 25, {kxtest::BinPath("kxlocate"), "DB", "C"},
                     {"KX_DRIVES=" + db_->drive_map(), "KX_PRN=" + db_->root() + "/prn.fifo"}, db_->kit_dir());
  ASSERT_TRUE(t.ok());
  auto step = [&](const std::vector<std::string>& keys, const std::string& then) {
    t.Keys(keys);
    return t.WaitForText(then);
  };
  ASSERT_TRUE(t.WaitForText("Add")) << t.Text();
  ASSERT_TRUE(step({"a"}, "NOTES")) << t.Text();
  ASSERT_TRUE(step({"Enter"}, "SALT")) << t.Text();
  t.Keys({"-l", "salt"});
  ASSERT_TRUE(step({"Enter"}, std::to_string(kRecords * kWords))) << t.Text();

  t.Keys({"s"});
  const bool status = t.WaitFor([&] {
    const std::string s = At(t.Text(), 20, 32, 17);
    return s == " ** SEARCHING ** " || s == " *** SORTING *** " || s == " *** MERGING *** ";
  });
  EXPECT_TRUE(status) << "no status while the search ran\n" << t.Text();
  ASSERT_TRUE(t.WaitForText("HITS:      " + std::to_string(kRecords))) << t.Text();

  ASSERT_TRUE(step({"d"}, "RECORD 1      OF " + std::to_string(kRecords))) << t.Text();
  ASSERT_TRUE(step({"F8"}, "RECORDS")) << t.Text();
  ASSERT_TRUE(step({"a"}, "FORMAT")) << t.Text();
  ASSERT_TRUE(step({"a"}, "DATA FIELDS")) << t.Text();
  ASSERT_TRUE(step({"a"}, "NULL FIELDS")) << t.Text();
  ASSERT_TRUE(step({"e"}, "DESTINATION")) << t.Text();
  t.Keys({"p"});
  const bool progress = t.WaitFor([&] {
    const std::string s = t.Text();
    return At(s, 22, 65, 8) == " RECORD " && At(s, 23, 65, 8) == "     OF ";
  });
  EXPECT_TRUE(progress) << "no record count while the output ran\n" << t.Text();
  printer.fast();
  // The progress area is given back when the output is done.
  EXPECT_TRUE(t.WaitFor([&] { return At(t.Text(), 22, 65, 8) != " RECORD "; })) << t.Text();
  EXPECT_GT(printer.bytes(), static_cast<long>(kRecords) * kWords * 5);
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
                       {"KX_DRIVES=" + db_->drive_map()}, db_->kit_dir());
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.WaitForText("EXIT=")) << t.Text();
    const std::string text = t.Text();
    EXPECT_EQ(At(text, c.last_row, 10, 20), "PROBLEM OPENING FILE") << text;
    EXPECT_EQ(At(text, c.last_row + 1, 0, 6), "EXIT=1") << text;
  }
}

}  // namespace
