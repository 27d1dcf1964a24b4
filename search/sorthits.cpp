// SORTHITS: the external sort of posting lists (block sort, three-way run merge of
// the work file) and the AND, OR and NOT joins of two sorted hit lists. The module's
// state lives in file-level variables that keep their values between calls, as the
// merge passes hand their files and offsets from one routine to the next. While a
// search holds its work files in memory, each routine hands over to its held form
// (sorthits_held.cpp), which leaves the same bytes.
#include "search/sorthits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dosfs.h"
#include "platform/video.h"
#include "search/kxlocate.h"

using sorthits::HitOffset;
using sorthits::HitWord;
using sorthits::SortKey;
using sorthits::IsEndMarker;
using sorthits::kBlockBytes;
using sorthits::kBufferMarkBytes;
using sorthits::kEntry;
using sorthits::kReadMarkBytes;
using sorthits::kSortMarkBytes;

namespace {

// ---- Module variables -------------------------------------------------------------
char IFILE[20] = "";                    // the current work file
const char OFILE[] = "merged.txt";      // the other file of the merge passes
const char LFIL[] = "leftside.vjd";
const char RFIL[] = "riteside.vjd";
const char HITFILE[] = "hits.vjd";
FILE* INHANDLE = nullptr;
FILE* OUTHANDLE = nullptr;
FILE* HITHANDLE = nullptr;
int64_t FILE_SIZE = 0;
int32_t FILE_SECTORS = 0;
int32_t PART_COUNT = 0;
int32_t UPDATE_COUNT = 0;
int32_t TOTAL_COUNT = 0;
bool LAST_PASS = false;
bool FILE_TOGGLE = false;
int32_t HITS = 0;

// The block sort orders packed keys; entries of one record with equal word numbers
// are the same 8 bytes, so any sort of these keys yields the bytes the partition
// sort of the old module gave.
uint64_t SortKeys[sorthits::kBlockEntries];
uint64_t MergeKeys[sorthits::kBlockEntries];


void PutSortKey(unsigned char* e, uint64_t k) {
  for (int b = 0; b < 4; ++b) e[b] = static_cast<unsigned char>(k >> (32 + 8 * b));
  e[4] = static_cast<unsigned char>(k >> 16);
  e[5] = static_cast<unsigned char>(k >> 24);
  e[6] = static_cast<unsigned char>(k);
  e[7] = static_cast<unsigned char>(k >> 8);
}

// Sorts SortKeys[0..n) made of ascending stretches by merging neighbouring stretches
// until one is left.
void MergeStretches(size_t n) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < n; ++i)
    if (i == 0 || SortKeys[i] < SortKeys[i - 1]) starts.push_back(i);
  uint64_t* from = SortKeys;
  uint64_t* to = MergeKeys;
  while (starts.size() > 1) {
    std::vector<size_t> next;
    for (size_t k = 0; k < starts.size(); k += 2) {
      const size_t a = starts[k], b = k + 1 < starts.size() ? starts[k + 1] : n;
      const size_t c = k + 2 < starts.size() ? starts[k + 2] : n;
      std::merge(from + a, from + b, from + b, from + c, to + a);
      next.push_back(a);
    }
    starts.swap(next);
    std::swap(from, to);
  }
  if (from != SortKeys) std::copy(from, from + n, SortKeys);
}

void FillMarker(unsigned char* at, int bytes) { std::memset(at, 0xFF, static_cast<size_t>(bytes)); }

void ClearOutput(unsigned char* output, int marker_bytes) {
  std::memset(output, 0, kBlockBytes);
  FillMarker(output + kBlockBytes, marker_bytes);
}

void WriteBytes(FILE* f, const unsigned char* p, size_t n) {
  if (f != nullptr && n > 0) std::fwrite(p, 1, n, f);
}

// Every merge pass and join reads its inputs here: the screen is kept current meanwhile.
size_t ReadBlock(FILE* f, unsigned char* buf) {
  plat::video_keep_current();
  return f == nullptr ? 0 : std::fread(buf, 1, kBlockBytes, f);
}

void CloseFile(FILE*& f) {
  if (f != nullptr) std::fclose(f);
  f = nullptr;
}

// Index (0 first, 1 second, 2 third) of the list whose current entry has the lowest
// VjdOffset; ties go to the third list, then the first, then the second.
int LowestOf(const unsigned char* const cur[3]) {
  static const int kTieOrder[3] = {2, 0, 1};
  int best = kTieOrder[0];
  for (int k = 1; k < 3; ++k) {
    const int i = kTieOrder[k];
    if (HitOffset(cur[i]) < HitOffset(cur[best])) best = i;
  }
  return best;
}

// ---- Run merge streams -----------------------------------------------------------
// Stream s reads its run from the pass's input file into its buffer.
struct Stream {
  unsigned char* buf = nullptr;
  unsigned char* cur = nullptr;
  int64_t offset = 0;   // READn_OFFSET
  int32_t count = 0;    // READn_COUNT
};
Stream Streams[3];      // by buffer: [0] first (stream 1), [1] second (stream 3), [2] third (stream 2)

// READ1 / READ2 / READ3.
void ReadRecs(Stream& s) {
  if (++s.count > PART_COUNT) return;
  std::fseek(INHANDLE, static_cast<long>(s.offset), SEEK_SET);
  const size_t got = ReadBlock(INHANDLE, s.buf);
  s.offset = std::ftell(INHANDLE);
  s.cur = s.buf;
  if (got < static_cast<size_t>(kBlockBytes)) {
    FillMarker(s.buf + got, kReadMarkBytes);
    s.count = PART_COUNT + 1;
    if (got > 0) LAST_PASS = true;
  }
}

void MarkEmpty(Stream& s) {
  FillMarker(s.buf, kEntry);
  s.cur = s.buf;
}

// UPDATE_FILES: the next group of three runs. Streams in their order of reading:
// stream 1 (first buffer), stream 2 (third buffer), stream 3 (second buffer).
void UpdateFiles() {
  TOTAL_COUNT = 0;
  for (Stream& s : Streams) MarkEmpty(s);
  static const int kReadOrder[3] = {0, 2, 1};
  for (int k : kReadOrder) {
    Stream& s = Streams[k];
    s.offset += 2LL * PART_COUNT * kBlockBytes;
    s.count = 0;
    ReadRecs(s);
    if (LAST_PASS) return;
  }
}

void StartPass() {
  HITS = 0;
  UPDATE_COUNT = 3 * PART_COUNT;
  TOTAL_COUNT = 0;
  Streams[0].offset = 0;
  Streams[2].offset = 1LL * kBlockBytes * PART_COUNT;
  Streams[1].offset = 2LL * kBlockBytes * PART_COUNT;
  for (Stream& s : Streams) s.count = 0;
  LAST_PASS = false;
  ReadRecs(Streams[0]);
  ReadRecs(Streams[2]);
  ReadRecs(Streams[1]);
}

// One pass: three runs at a time from INHANDLE into OUTHANDLE.
void MergePass(unsigned char* output) {
  StartPass();
  unsigned char* out = output;
  for (;;) {
    const unsigned char* cur[3] = {Streams[0].cur, Streams[1].cur, Streams[2].cur};
    Stream& s = Streams[LowestOf(cur)];
    if (IsEndMarker(s.cur)) {
      WriteBytes(OUTHANDLE, output, static_cast<size_t>(out - output));
      return;
    }
    std::memcpy(out, s.cur, kEntry);
    out += kEntry;
    ++HITS;
    s.cur += kEntry;
    if (IsEndMarker(s.cur)) ReadRecs(s);
    if (out - output == kBlockBytes) {
      WriteBytes(OUTHANDLE, output, kBlockBytes);
      out = output;
      if (++TOTAL_COUNT == UPDATE_COUNT) {
        UpdateFiles();
        for (Stream& t : Streams) t.cur = t.buf;
      }
    }
  }
}

// PROCESS_EOF: the pass's output becomes the next pass's input.
void ProcessEof() {
  CloseFile(INHANDLE);
  CloseFile(OUTHANDLE);
  if (!FILE_TOGGLE) {
    INHANDLE = plat::dos_fopen(OFILE, "r+b");
    OUTHANDLE = plat::dos_fopen(IFILE, "w+b");
    FILE_TOGGLE = true;
  } else {
    INHANDLE = plat::dos_fopen(IFILE, "r+b");
    OUTHANDLE = plat::dos_fopen(OFILE, "w+b");
    FILE_TOGGLE = false;
  }
  Streams[0].offset = 0;
}

// ---- Joins -----------------------------------------------------------------------
// One input of a join: its file, buffer, current entry and done flag (DONEBUFFn).
struct JoinInput {
  FILE* file = nullptr;
  unsigned char* buf = nullptr;
  unsigned char* cur = nullptr;
  bool done = false;
};

// READ1A / READ2A and their kin: all joins refill alike.
void Refill(JoinInput& in) {
  if (in.done) return;
  const size_t got = ReadBlock(in.file, in.buf);
  in.cur = in.buf;
  if (got < static_cast<size_t>(kBlockBytes)) {
    in.done = true;
    FillMarker(in.buf + got, kReadMarkBytes);
  }
}

// Refills an input at its end marker; false when it is used up.
bool Ready(JoinInput& in) {
  while (IsEndMarker(in.cur) && !in.done) Refill(in);
  return !IsEndMarker(in.cur);
}

// The common frame: the two inputs by name, hits.vjd created, the output buffer.
class Join {
 public:
  Join(const char* name1, const char* name2, unsigned char* first, unsigned char* second, unsigned char* output)
      : output_(output), out_(output) {
    in1.file = INHANDLE = plat::dos_fopen(name1, "r+b");
    in2.file = OUTHANDLE = plat::dos_fopen(name2, "r+b");
    HITHANDLE = plat::dos_fopen(HITFILE, "w+b");
    in1.buf = first;
    in2.buf = second;
    ClearOutput(output, kBufferMarkBytes);
    Refill(in1);
    Refill(in2);
  }
  void Write(const unsigned char* entry) {
    std::memcpy(out_, entry, kEntry);
    out_ += kEntry;
    ++size_;
    if (out_ - output_ == kBlockBytes) {
      WriteBytes(HITHANDLE, output_, kBlockBytes);
      out_ = output_;
    }
  }
  int32_t Finish() {
    WriteBytes(HITHANDLE, output_, static_cast<size_t>(out_ - output_));
    CloseFile(HITHANDLE);
    CloseFile(INHANDLE);
    CloseFile(OUTHANDLE);
    RENAME_FILE();
    return size_;
  }
  JoinInput in1, in2;

 private:
  unsigned char* output_;
  unsigned char* out_;
  int32_t size_ = 0;   // FILE_SIZE of the joins
};

// A used-up input compares above every real entry: its end marker is all 0xFF bytes.
uint32_t Key(const JoinInput& in) { return HitOffset(in.cur); }

}  // namespace

// ---- Entry points --------------------------------------------------------------------

void MAKE_TEMP(const char* name) {
  std::strncpy(IFILE, name, sizeof IFILE - 1);
  IFILE[sizeof IFILE - 1] = '\0';
  CloseFile(INHANDLE);
  if (sorthits::Holding()) return sorthits::HeldMakeTemp(IFILE);
  INHANDLE = plat::dos_fopen(IFILE, "w+b");
}

void QWIKSORT(unsigned char* buf, uint16_t n) {
  // A term's postings come out of the index in record order: nothing to do then. A
  // range of terms is a few such stretches one after the other, merged pairwise.
  size_t breaks = 0;   // places where the block falls out of order
  uint64_t prev = n > 0 ? SortKey(buf) : 0;
  for (uint16_t i = 1; i < n; ++i) {
    const uint64_t key = SortKey(buf + kEntry * i);
    breaks += key < prev;
    prev = key;
  }
  if (breaks > 0) {
    for (uint16_t i = 0; i < n; ++i) SortKeys[i] = SortKey(buf + kEntry * i);
    if (breaks < 64) {
      MergeStretches(n);
    } else {
      std::sort(SortKeys, SortKeys + n);
    }
    for (uint16_t i = 0; i < n; ++i) PutSortKey(buf + kEntry * i, SortKeys[i]);
  }
  FillMarker(buf + kEntry * n, kSortMarkBytes);
}

void MERGE_BUFFERS(unsigned char* first, unsigned char* second, unsigned char* third, unsigned char* output) {
  if (sorthits::Holding()) return sorthits::HeldMergeBuffers(IFILE, first, second, third);
  ClearOutput(output, kBufferMarkBytes);
  const unsigned char* cur[3] = {first, second, third};
  unsigned char* out = output;
  for (;;) {
    const int i = LowestOf(cur);
    if (IsEndMarker(cur[i])) break;
    std::memcpy(out, cur[i], kEntry);
    cur[i] += kEntry;
    out += kEntry;
    if (out - output == kBlockBytes) {
      WriteBytes(INHANDLE, output, kBlockBytes);
      out = output;
    }
  }
  WriteBytes(INHANDLE, output, static_cast<size_t>(out - output));
}

int32_t MERGE_FILES(unsigned char* first, unsigned char* second, unsigned char* third, unsigned char* output) {
  if (sorthits::Holding()) return sorthits::HeldMergeFiles(IFILE, OFILE);
  ClearOutput(output, kBufferMarkBytes);
  FILE_SIZE = plat::file_size(INHANDLE);
  if (FILE_SIZE < 0) FILE_SIZE = 0;
  const int64_t blocks = (FILE_SIZE + kBlockBytes - 1) / kBlockBytes;
  FILE_SECTORS = static_cast<int32_t>((blocks + 2) / 3);
  CloseFile(OUTHANDLE);
  OUTHANDLE = plat::dos_fopen(OFILE, "w+b");
  PART_COUNT = 3;
  Streams[0].buf = first;
  Streams[1].buf = second;
  Streams[2].buf = third;
  for (;;) {
    MergePass(output);
    ProcessEof();
    if (PART_COUNT >= FILE_SECTORS) {
      CloseFile(INHANDLE);
      CloseFile(OUTHANDLE);
      if (FILE_TOGGLE) {
        plat::dos_remove(IFILE);
        plat::dos_rename(OFILE, IFILE);
        FILE_TOGGLE = false;
      }
      return HITS;
    }
    PART_COUNT *= 3;
    ClearOutput(output, kReadMarkBytes);
  }
}

int32_t MERGE_AND(unsigned char* first, unsigned char* second, unsigned char*, unsigned char* output) {
  if (sorthits::Holding()) return sorthits::HeldJoin(sorthits::JoinKind::kAnd, RFIL, LFIL, HITFILE, LFIL, 0);
  Join j(RFIL, LFIL, first, second, output);
  while (Ready(j.in1) && Ready(j.in2)) {
    const uint32_t a = Key(j.in1), b = Key(j.in2);
    if (a < b) {
      j.in1.cur += kEntry;
    } else if (a == b) {
      j.Write(j.in1.cur);
      j.in1.cur += kEntry;
    } else {
      j.in2.cur += kEntry;
    }
  }
  return j.Finish();
}

int32_t MERGE_OR(unsigned char* first, unsigned char* second, unsigned char*, unsigned char* output) {
  if (sorthits::Holding()) return sorthits::HeldJoin(sorthits::JoinKind::kOr, LFIL, RFIL, HITFILE, LFIL, 0);
  Join j(LFIL, RFIL, first, second, output);
  for (;;) {
    const bool more1 = Ready(j.in1), more2 = Ready(j.in2);
    if (!more1 && !more2) break;
    const uint32_t a = Key(j.in1), b = Key(j.in2);
    if (a < b) {
      j.Write(j.in1.cur);
      j.in1.cur += kEntry;
    } else if (a > b) {
      j.Write(j.in2.cur);
      j.in2.cur += kEntry;
    } else {
      j.Write(j.in2.cur);
      j.in1.cur += kEntry;
      j.in2.cur += kEntry;
    }
  }
  return j.Finish();
}

int32_t MERGE_NOT(unsigned char* first, unsigned char* second, unsigned char*, unsigned char* output) {
  if (sorthits::Holding()) return sorthits::HeldJoin(sorthits::JoinKind::kNot, LFIL, RFIL, HITFILE, LFIL, 0);
  Join j(LFIL, RFIL, first, second, output);
  while (Ready(j.in1)) {
    Ready(j.in2);
    const uint32_t a = Key(j.in1), b = Key(j.in2);
    if (a < b) {
      j.Write(j.in1.cur);
      j.in1.cur += kEntry;
    } else if (a == b) {
      j.in1.cur += kEntry;
    } else {
      j.in2.cur += kEntry;
    }
  }
  return j.Finish();
}

int32_t MERGE_ADJ(unsigned char* first, unsigned char* second, unsigned char*, unsigned char* output,
                  int distance) {
  if (sorthits::Holding()) return sorthits::HeldJoin(sorthits::JoinKind::kAdj, RFIL, LFIL, HITFILE, LFIL, distance);
  Join j(RFIL, LFIL, first, second, output);
  while (Ready(j.in1) && Ready(j.in2)) {
    const uint32_t a = Key(j.in1), b = Key(j.in2);
    if (a < b) {
      j.in1.cur += kEntry;
    } else if (a > b) {
      j.in2.cur += kEntry;
    } else {
      const int d = static_cast<int16_t>(static_cast<uint16_t>(HitWord(j.in1.cur) - HitWord(j.in2.cur)));
      if (std::abs(d) < distance) {
        j.Write(j.in1.cur);
        j.in1.cur += kEntry;
      } else if (d > 0) {
        j.in2.cur += kEntry;
      } else {
        j.in1.cur += kEntry;
      }
    }
  }
  return j.Finish();
}

void RENAME_FILE() {
  if (sorthits::Holding()) return sorthits::HeldReplace(HITFILE, LFIL);
  plat::dos_remove(LFIL);
  plat::dos_rename(HITFILE, LFIL);
}
