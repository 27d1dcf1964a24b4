// Term counting: MERGED.TXT (the term records of one index in key order) is
// appended to the level files as one index: postings to db_name.LV1, one entry per
// term to .LV2, one per block of N terms and one for the last term to .LV3, and
// its summary record to .LV4. One source built twice: VJTALLYC and VJTALLYN,
// which differ only in the key bytes they keep.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "build/common/keys.h"
#include "build/common/le.h"
#include "build/common/pipefile.h"
#include "build/common/terms.h"
#include "platform/dosfs.h"
#include "platform/process.h"

#if VJTALLY_NUMERIC
static constexpr const char* kProgram = "VJTALLYN";
static constexpr int kLV2KeyFrom = 2;   // the sign position 0 is never stored
static constexpr int kLV1KeyFrom = 1;
#else
static constexpr const char* kProgram = "VJTALLYC";
static constexpr int kLV2KeyFrom = 0;
static constexpr int kLV1KeyFrom = 0;
#endif

namespace {

constexpr int kMaxBlockSize = 1022;     // the term dialog holds two blocks in 2045 entries
constexpr size_t kInRecords = 16384;    // 655360 bytes of MERGED.TXT per read
constexpr size_t kLV1Entries = 65536;   // 512 KB of postings per write
constexpr size_t kLV2Entries = 2000;
constexpr size_t kLV3Entries = 2133;    // written only at the end, so one index gets no more
constexpr int64_t kMaxAddr = std::numeric_limits<int32_t>::max();
const char* const kMergedName = "merged.txt";

struct LevelFile {
  std::string name;
  FILE* f = nullptr;
  int64_t start = 0;   // its size before this index: the rollback point
};

// LV1, LV2, LV3, LV4. A run that fails after the summary head is written cuts
// all four back, so the level files hold only the indexes that were completed.
LevelFile g_level[4];
bool g_rollback = false;

void RollBack() {
  if (!g_rollback) return;
  g_rollback = false;
  for (LevelFile& lf : g_level) {
    if (!lf.f) continue;
    std::clearerr(lf.f);
    plat::truncate_file(lf.f, lf.start);
  }
}

bool ParseBlockSize(const std::string& text, int& n) {
  if (text.empty() || text.size() > 5) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > kMaxBlockSize) return false;
  n = static_cast<int>(v);
  return true;
}

class Tally {
 public:
  explicit Tally(int block_size) : n_(block_size) {
    lv1_.resize(kLV1Entries * kit::kHitEntrySize);
    lv2_.reserve(kLV2Entries * kit::kLV2Size);
    lv3_.reserve(kLV3Entries * kit::kLV1Size);
    lv1_addr_ = g_level[0].start;
    lv2_addr_ = g_level[1].start;
  }

  void Add(const unsigned char* rec) {
    const unsigned char* key = rec + kit::kWrdDataSize;
    if (!have_term_ || !kit::KeysEqual(key_, key)) {
      if (have_term_) EndTerm();
      std::memcpy(key_, key, kit::kTermLen);
      have_term_ = true;
      count_ = 0;
      first_posting_ = lv1_addr_;
    }
    if (lv1_addr_ > kMaxAddr) TooLarge(g_level[0].name);
    // The postings go straight into their buffer: one per record, the bulk of the work.
    kit::TermToHit(rec, &lv1_[lv1_fill_]);
    lv1_fill_ += kit::kHitEntrySize;
    if (lv1_fill_ == lv1_.size()) FlushLV1();
    lv1_addr_ += kit::kHitEntrySize;
    ++count_;
  }

  // The last term, its final level-3 entry and the buffers; returns the summary tail.
  void Finish(int16_t& num_blks, int16_t& end_blk) {
    EndTerm();
    AddLV3(last_lv2_);
    FlushLV1();
    Flush(g_level[1], lv2_);
    Flush(g_level[2], lv3_);
    num_blks = static_cast<int16_t>(lv3_count_);
    end_blk = static_cast<int16_t>(terms_ - last_block_start_ + 1);
  }

 private:
  void EndTerm() {
    if (lv2_addr_ > kMaxAddr) TooLarge(g_level[1].name);
    unsigned char e[kit::kLV2Size] = {};
    std::memcpy(e, key_ + kLV2KeyFrom, kit::kLV2TermLen - 1);
    kit::put32(e + 24, static_cast<int32_t>(count_));
    kit::put32(e + 28, static_cast<int32_t>(first_posting_));
    lv2_.insert(lv2_.end(), e, e + kit::kLV2Size);
    if (lv2_.size() == kLV2Entries * kit::kLV2Size) Flush(g_level[1], lv2_);
    last_lv2_ = lv2_addr_;
    std::memcpy(last_key_, key_, kit::kTermLen);
    lv2_addr_ += kit::kLV2Size;
    ++terms_;
    if ((terms_ - 1) % n_ == 0) {
      // A block start; room stays for the final entry after the last block.
      if (lv3_count_ + 1 >= kLV3Entries)
        kit::PipeFailMessage(kProgram, "TOO MANY TERMS FOR ONE INDEX:  MORE THAN 2133 ENTRIES IN " +
                                           g_level[2].name);
      last_block_start_ = terms_;
      AddLV3(last_lv2_);
    }
  }

  void AddLV3(int64_t lv2_addr) {
    unsigned char e[kit::kLV1Size] = {};
    std::memcpy(e, last_key_ + kLV1KeyFrom, kit::kLV1TermLen - 1);
    kit::put32(e + 26, static_cast<int32_t>(lv2_addr));
    lv3_.insert(lv3_.end(), e, e + kit::kLV1Size);
    ++lv3_count_;
  }

  void FlushLV1() {
    kit::WriteChecked(kProgram, g_level[0].f, lv1_.data(), lv1_fill_, g_level[0].name);
    lv1_fill_ = 0;
  }

  static void Flush(LevelFile& lf, std::vector<unsigned char>& buf) {
    kit::WriteChecked(kProgram, lf.f, buf.data(), buf.size(), lf.name);
    buf.clear();
  }

  [[noreturn]] static void TooLarge(const std::string& name) {
    kit::PipeFailMessage(kProgram, "LEVEL FILE TOO LARGE:  " + name);
  }

  int n_;
  std::vector<unsigned char> lv1_, lv2_, lv3_;
  size_t lv1_fill_ = 0;
  int64_t lv1_addr_ = 0, lv2_addr_ = 0;
  unsigned char key_[kit::kTermLen] = {};
  unsigned char last_key_[kit::kTermLen] = {};
  bool have_term_ = false;
  int64_t count_ = 0;
  int64_t first_posting_ = 0;
  int64_t last_lv2_ = 0;
  int64_t terms_ = 0;
  int64_t last_block_start_ = 1;
  size_t lv3_count_ = 0;
};

// The command tail as DOS gave it: blanks skipped, the block size up to the next
// blank, blanks skipped, db_name up to the next blank.
std::vector<std::string> TailWords(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) tail += std::string(i > 1 ? " " : "") + argv[i];
  std::vector<std::string> words;
  size_t p = 0;
  while (words.size() < 2) {
    while (p < tail.size() && tail[p] == ' ') ++p;
    const size_t from = p;
    while (p < tail.size() && tail[p] != ' ') ++p;
    if (p == from) break;
    words.push_back(tail.substr(from, p - from));
  }
  return words;
}

void OpenLevel(LevelFile& lf, const char* mode) {
  lf.f = plat::dos_fopen(lf.name, mode);
  if (!lf.f) kit::PipeFail(kProgram, kit::PipeFault::OpenOutput, lf.name);
  std::setvbuf(lf.f, nullptr, _IONBF, 0);  // the writes are whole buffers already
  lf.start = plat::file_size(lf.f);
  if (lf.start < 0 || std::fseek(lf.f, 0, SEEK_END) != 0)
    kit::PipeFail(kProgram, kit::PipeFault::Read, lf.name);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words = TailWords(argc, argv);
  if (words.size() < 2) kit::PipeFailMessage(kProgram, "COMMAND LINE ERROR.");
  int block_size = 0;
  if (!ParseBlockSize(words[0], block_size))
    kit::PipeFailMessage(kProgram, "BLOCK SIZE OUT OF RANGE (1 .. 1022):  " + words[0]);
  // The names are db_name with the extension appended: a db_name such as ..\DB\X
  // or C:\V1.0\X has dots of its own, which the old cut at the first "." broke.
  const std::string& db = words[1];
  const char* const ext[4] = {".lv1", ".lv2", ".lv3", ".lv4"};
  for (int i = 0; i < 4; ++i) g_level[i].name = db + ext[i];

  FILE* in = plat::dos_fopen(kMergedName, "rb");
  if (!in) kit::PipeFail(kProgram, kit::PipeFault::OpenInput, kMergedName);
  std::setvbuf(in, nullptr, _IONBF, 0);  // every read is a whole buffer already
  const bool first_index = !plat::file_exists(g_level[3].name);
  for (int i : {3, 1, 0, 2}) OpenLevel(g_level[i], first_index ? "w+b" : "r+b");
  for (const LevelFile& lf : g_level)
    if (lf.start > kMaxAddr) kit::PipeFailMessage(kProgram, "LEVEL FILE TOO LARGE:  " + lf.name);

  plat::add_exit_cleanup(RollBack);
  g_rollback = true;
  unsigned char head[12];
  kit::put32(head + 0, static_cast<int32_t>(g_level[2].start));   // LV3Addr
  kit::put32(head + 4, static_cast<int32_t>(g_level[1].start));   // LV2Addr
  kit::put32(head + 8, static_cast<int32_t>(g_level[0].start));   // LV1Start
  kit::WriteChecked(kProgram, g_level[3].f, head, sizeof head, g_level[3].name);

  std::vector<unsigned char> inbuff(kInRecords * kit::kTermRecSize);
  int16_t num_blks = 0, end_blk = 0, top_blk = 0;
  size_t n = kit::ReadTermRecords(kProgram, in, inbuff.data(), kInRecords, kMergedName);
  if (n > 0) {
    Tally tally(block_size);
    while (n > 0) {
      for (size_t i = 0; i < n; ++i) tally.Add(&inbuff[i * kit::kTermRecSize]);
      n = kit::ReadTermRecords(kProgram, in, inbuff.data(), kInRecords, kMergedName);
    }
    tally.Finish(num_blks, end_blk);
    top_blk = static_cast<int16_t>(block_size);
  }
  // An empty MERGED.TXT gives a summary of zeros and nothing else.
  unsigned char tail[6];
  kit::put16(tail + 0, num_blks);
  kit::put16(tail + 2, end_blk);
  kit::put16(tail + 4, top_blk);
  kit::WriteChecked(kProgram, g_level[3].f, tail, sizeof tail, g_level[3].name);
  std::fclose(in);
  for (LevelFile& lf : g_level)
    if (std::fflush(lf.f) != 0 || std::ferror(lf.f))
      kit::PipeFail(kProgram, kit::PipeFault::Write, lf.name);
  g_rollback = false;
  for (LevelFile& lf : g_level) std::fclose(lf.f);
  return 0;
}
