// VJPLUCK, the term extractor: reads every record of the data file, splits the
// requested fields into words at their stop characters, drops stop words and
// writes one 40-byte term record per word to XTRACTED.TXT.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "KX_TOOLS/kx_prompts.h"
#include "KX_TOOLS/kx_sound.h"
#include "build/common/kit.h"
#include "build/common/le.h"
#include "build/common/pipefile.h"
#include "build/common/terms.h"
#include "build/vjpluck/pluck_keys.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/dosfs_extra.h"
#include "platform/filemap.h"

namespace {

const char kBanner[] =
    "VJPLUCK v 1.9:  Reads db_name.VJD & db_name.SCR files (+ STOPWORD.LST).   \n"
    "                  Generates XTRACTED.TXT file for the specified index.    \n\n";
const char kUsage[] =
    "\nVJPLUCK command line format:\n     \n"
    "   VJPLUCK VJD_file SCR_file indexnum[/decplc] [indexnum[/decplc] ...]<ENTER>\n     \n"
    "       VJD_file:     Name of the data file for the data base.     \n"
    "                     Default name:  db_name.VJD \n     \n"
    "       SCR_file:     Name of the script file for the data base.     \n"
    "                     Default name:  db_name.SCR\n     \n"
    "       indexnum:     Number of data field to extract (integer)     \n"
    "                     A max of 25 field numbers may be entered.     \n"
    "       decplc:       Number of decimal places to preserve if indexnum     \n"
    "                       is a numeric field.     \n"
    "                       Range:  0 .. 10       \n";

const char kExtName[] = "XTRACTED.TXT";
const char kStopName[] = "STOPWORD.LST";
const char kDiskMsg[] = "\nINSUFFICIENT DISK SPACE AVAILABLE TO CONTINUE PROCESSING.";
const char kMemoryMsg[] = "\nINSUFFICIENT RAM MEMORY AVAILABLE.";

constexpr int kMaxIndexes = 25;
constexpr int kMaxRecFields = 512;
constexpr int64_t kMaxRecLen = 32768 - 1000;   // a record must fit the window less its margin
constexpr size_t kExtBufSize = 65280;          // FF00h: the old output buffer

struct Request {
  int field = 0;
  int dec_places = pluck::kDefaultDecPlaces;
};

// A field-number argument: digits, then optionally "/" and the decimal places
// (the digits after the last "/"). Numbers are held to a bound, so an
// overlong one is refused as out of range rather than wrapped.
Request ParseRequest(const std::string& arg) {
  constexpr long kCap = 1000000;
  Request r;
  for (char c : arg)
    if ((c < '0' || c > '9') && c != '/')
      kit::WriteError(3, "\nCommand line error:  Bad index field number. \n");
  long field = 0;
  size_t i = 0;
  for (; i < arg.size() && arg[i] != '/'; ++i) field = std::min(kCap, field * 10 + (arg[i] - '0'));
  const size_t slash = arg.rfind('/');
  if (slash != std::string::npos && slash + 1 < arg.size()) {
    long d = 0;
    for (size_t j = slash + 1; j < arg.size(); ++j) d = std::min(kCap, d * 10 + (arg[j] - '0'));
    if (d > pluck::kMaxDecPlaces)
      kit::WriteError(8, "\nCommand line error:  Decimal places out of range. \n");
    r.dec_places = static_cast<int>(d);
  }
  r.field = static_cast<int>(field);
  return r;
}

// The terms of a stretch of records. The records of a batch are shared among
// several extractors at once, each with its own output, written in their order
// afterwards; the tables and the stop-word list are only read.
class Extractor {
 public:
  Extractor(const kit::df_struct* fields, const std::vector<Request>& requests,
            const pluck::StopWordList& stop)
      : fields_(fields), requests_(requests), stop_(stop), word_(kMaxRecLen),
        ext_buf_(kExtBufSize) {   // grows to the most terms of one stretch
    // Each field's table of the 256 byte values: kStopChar for its stop
    // characters, the upper-cased byte for the others, so that the scan of a
    // word asks one table once per byte.
    for (const Request& rq : requests_) {
      std::array<uint16_t, 256>& t = byte_table_[rq.field];
      for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = pluck::UpperAZ(static_cast<unsigned char>(c));
      const kit::df_struct& f = fields_[rq.field];
      for (int i = 0; i < f.NumStopCh; ++i) t[static_cast<unsigned char>(f.StopCh[i])] = kStopChar;
    }
  }

  // One whole record as the data file holds it (count, entries, data), checked
  // by the reader.
  void Record(int64_t offset, int64_t rec_len, const unsigned char* raw) {
    rec_len_ = static_cast<uint16_t>(rec_len);
    offset_ = static_cast<int32_t>(offset);
    const int n = kit::get16(raw);
    const unsigned char* data = raw + 2 + 4 * n;
    for (int e = 0; e < n; ++e) {
      const int16_t num = kit::get16(raw + 2 + 4 * e);
      const int16_t len = kit::get16(raw + 4 + 4 * e);
      for (const Request& rq : requests_)
        if (rq.field == num) Entry(fields_[rq.field], rq, num, data, len);
      data += len;
    }
    rec_pos_ = 0;
  }

  // The terms gathered since the last Clear, and the beeps they gave.
  const unsigned char* terms() const { return ext_buf_.data(); }
  size_t terms_size() const { return ext_pos_; }
  int beeps() const { return beeps_; }
  void Clear() {
    ext_pos_ = 0;
    beeps_ = 0;
  }

 private:
  void Entry(const kit::df_struct& f, const Request& rq, int16_t fld, const unsigned char* data,
             int16_t len) {
    const bool numeric_type = f.Type == 'N' || f.Type == 'n';
    const bool word_key = f.Type == 'C' || f.Type == 'c' || f.Type == 'L' || f.Type == 'M';
    const std::array<uint16_t, 256>& table = byte_table_[rq.field];
    uint16_t word_num = 0;
    const unsigned char* p = data;
    const unsigned char* end = data + len;
    unsigned char* word = word_.data();
    while (p < end) {
      if (!numeric_type)
        while (p < end && *p == ' ') ++p;
      size_t n = 0;
      while (p < end) {
        const uint16_t v = table[*p++];
        if (v == kStopChar) break;
        word[n++] = static_cast<unsigned char>(v);
      }
      if (n == 0) continue;
      if (f.StopWords == 1 && stop_.Contains(word, n)) {
        ++word_num;
        continue;
      }
      unsigned char* rec = Slot();
      unsigned char* key = rec + kit::kWrdDataSize;
      if (word_key) {
        pluck::MakeWordKey(word, n, key);
      } else {
        const bool numeric = f.Type == 'D' || pluck::InNumericSet(word, n);
        if (!numeric && f.Type == 'N') return;  // that word and the rest give no term
        const bool fits = numeric && pluck::MakeNumericKey(word, n, rq.dec_places, key);
        if (f.Type == 'N' && word_num == 1) return;  // only word 0 of an "N" field
        if (!fits) {
          ++word_num;
          continue;
        }
      }
      kit::putu16(rec + 0, rec_len_);
      kit::put32(rec + 2, offset_);
      kit::putu16(rec + 6, word_num);
      kit::putu16(rec + 8, static_cast<uint16_t>(fld));
      ext_pos_ += kit::kTermRecSize;
      rec_pos_ += kit::kTermRecSize;
      ++word_num;
    }
  }

  // Room for the next term record at the end of the output buffer. The old
  // buffer of FF00h bytes beeped when one record's terms filled it, and was
  // written out; the beep is counted where it was (the reader sounds it), and
  // the buffer grows to hold the terms of the largest stretch of a batch.
  unsigned char* Slot() {
    if (rec_pos_ + kit::kTermRecSize >= kExtBufSize) {
      ++beeps_;
      rec_pos_ = 0;
    }
    if (ext_pos_ + kit::kTermRecSize > ext_buf_.size()) ext_buf_.resize(2 * ext_buf_.size());
    return &ext_buf_[ext_pos_];
  }

  const kit::df_struct* fields_;
  const std::vector<Request>& requests_;
  const pluck::StopWordList& stop_;
  static constexpr uint16_t kStopChar = 0x100;
  std::map<int, std::array<uint16_t, 256>> byte_table_;
  uint16_t rec_len_ = 0;
  int32_t offset_ = 0;
  std::vector<unsigned char> word_;
  std::vector<unsigned char> ext_buf_;
  size_t ext_pos_ = 0;
  size_t rec_pos_ = 0;   // bytes of the record's terms since the last beep
  int beeps_ = 0;
};

// The tests build a variant with small batches, so that a small data file
// starts the extractor's threads.
#ifndef VJPLUCK_BATCH_BYTES
#define VJPLUCK_BATCH_BYTES (1 << 20)
#endif

// Records read and checked but not yet extracted: their bytes one after the
// other, and where each lies in the data file. There are two batches: while the
// extractors share the records of one, by stretches of about equal bytes, the
// terms of the batch before are written in record order and the next records
// are read into it.
class Batches {
 public:
  static constexpr size_t kBytes = VJPLUCK_BATCH_BYTES;   // a batch is extracted once it holds this much
  // Memory of one more thread (its two extractors' buffers), and of the rest.
  static constexpr int64_t kThreadMemory = 2 * (kMaxRecLen + 2 * kExtBufSize);
  static constexpr int64_t kMainMemory = 16 << 20;

  Batches(const kit::df_struct* fields, const std::vector<Request>& requests,
          const pluck::StopWordList& stop, FILE* ext)
      : ext_(ext), threads_(kit::ThreadsForMemory(kit::WorkerCount(kit::kMaxWorkers), kThreadMemory, kMainMemory)) {
    for (Set& set : sets_) {
      set.raw.resize(kBytes + static_cast<size_t>(kMaxRecLen));
      for (int i = 0; i < threads_; ++i) set.extractors.emplace_back(fields, requests, stop);
    }
  }

  // Room for a record of up to kMaxRecLen bytes; Add puts it in the batch,
  // from there or from where it lies in a mapping of the data file, which
  // must stay until the batch is written.
  unsigned char* Room() { return &sets_[cur_].raw[sets_[cur_].fill]; }
  void Add(int64_t offset, int64_t rec_len, const unsigned char* rec) {
    Set& set = sets_[cur_];
    set.recs.push_back({offset, rec_len, set.fill, rec});
    set.fill += static_cast<size_t>(rec_len);
    if (set.fill >= kBytes) Turn();
  }

  // Extracts and writes every record added so far.
  void Flush() {
    Turn();
    Wait();
    Write(sets_[1 - cur_]);
  }

 private:
  struct Rec {
    int64_t offset;
    int64_t len;
    size_t at;   // the batch's bytes before it
    const unsigned char* data;
  };
  struct Set {
    std::vector<unsigned char> raw;
    size_t fill = 0;
    std::vector<Rec> recs;
    std::vector<size_t> first;   // the first record of each extractor's stretch
    std::vector<Extractor> extractors;
  };

  // The batch before has been extracted: this one starts, that one is written,
  // and the reading goes on into it.
  // A batch whose predecessor gave few terms (a field that is rare or short)
  // is extracted here at once: waking the threads would cost more than it saves.
  // The threads are started for the first batch that is shared, so that a field
  // of few terms starts none.
  void Turn() {
    Wait();
    Set& now = sets_[cur_];
    if (!now.recs.empty()) {
      if (last_terms_ >= kBytes && !pool_) pool_.reset(new kit::WorkerPool(threads_));
      const size_t shares = last_terms_ < kBytes ? 1 : static_cast<size_t>(pool_->size());
      now.first.assign(now.extractors.size() + 1, now.recs.size());
      now.first[0] = 0;
      for (size_t i = 0, w = 1; i < now.recs.size() && w < shares; ++i)
        if (now.recs[i].at >= now.fill * w / shares) now.first[w++] = i;
      auto share = [&now](int w) {
        Extractor& x = now.extractors[static_cast<size_t>(w)];
        for (size_t i = now.first[static_cast<size_t>(w)]; i < now.first[static_cast<size_t>(w) + 1]; ++i)
          x.Record(now.recs[i].offset, now.recs[i].len, now.recs[i].data);
      };
      if (shares == 1) {
        share(0);
      } else {
        pool_->Start(share);
      }
    }
    cur_ = 1 - cur_;
    Write(sets_[cur_]);
  }

  void Write(Set& set) {
    if (!set.recs.empty()) last_terms_ = 0;
    for (Extractor& x : set.extractors) {
      last_terms_ += x.terms_size();
      for (int b = 0; b < x.beeps(); ++b) BEEP();
      if (x.terms_size() > 0 && std::fwrite(x.terms(), 1, x.terms_size(), ext_) != x.terms_size()) {
        Wait();
        kit::WriteError(10, kDiskMsg);
      }
      x.Clear();
    }
    set.recs.clear();
    set.fill = 0;
  }

  // A thread that ran out of memory ended alone: the extract is not whole.
  void Wait() {
    if (!pool_) return;
    pool_->Wait();
    if (pool_->failed()) kit::WriteError(11, kMemoryMsg);
  }

  FILE* ext_;
  int threads_;
  std::unique_ptr<kit::WorkerPool> pool_;
  Set sets_[2];
  int cur_ = 0;
  // Bytes of terms of the batch written last. The first batch is extracted here:
  // a field of few terms never wakes the threads, whose start, on a busy
  // machine, costs more than its whole extraction.
  size_t last_terms_ = 0;
};

// The data file read from the front: through a read-only mapping, which spares
// the copy of every byte through the stream's buffer, or where it cannot be
// mapped through the stream.
// A file shortened or failing under the mapping reads as zero bytes and marks
// the view damaged; a failing read through the stream is Fail.
enum class ReadResult { Ok, End, Cut, Fail };
class VjdReader {
 public:
  // Mapped where the mapping leaves memory for the batches and a thread.
  explicit VjdReader(FILE* f)
      : f_(f), mapped_(view_.open(f, Batches::kMainMemory + Batches::kThreadMemory) && view_.mapped()) {
    if (!mapped_) {
      buf_.resize(1 << 20);
      std::setvbuf(f, reinterpret_cast<char*>(buf_.data()), _IOFBF, buf_.size());
    }
  }
  bool mapped() const { return mapped_; }
  bool damaged() const { return view_.damaged(); }
  // The next n bytes where they lie in the mapping; nullptr past its end.
  const unsigned char* Take(size_t n) {
    if (static_cast<int64_t>(n) > view_.size() - at_) return nullptr;
    at_ += static_cast<int64_t>(n);
    return view_.data() + at_ - static_cast<int64_t>(n);
  }
  // Exactly n bytes; End at a clean end before the first byte.
  ReadResult Read(unsigned char* buf, size_t n) {
    size_t got = 0;
    if (mapped_) {
      got = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), view_.size() - at_));
      if (got > 0) std::memcpy(buf, view_.data() + at_, got);  // an empty file maps to no address
      at_ += static_cast<int64_t>(got);
    } else {
      got = std::fread(buf, 1, n, f_);
      if (got < n && std::ferror(f_)) return ReadResult::Fail;
    }
    if (got == n) return ReadResult::Ok;
    return got == 0 ? ReadResult::End : ReadResult::Cut;
  }

 private:
  FILE* f_;
  plat::FileView view_;
  bool mapped_;
  int64_t at_ = 0;
  std::vector<unsigned char> buf_;
};

int Pluck(int argc, char** argv) {
  kit::KitProgram prog;
  prog.name = "VJPLUCK";
  kit::SetKitProgram(prog);
  kit::KitStart(argc, argv, kBanner, kUsage);
  const int nargs = argc - 1;
  if (nargs < 3) kit::WriteError(1, "\nCOMMAND LINE ERROR.");
  if (nargs > 2 + kMaxIndexes)
    kit::WriteError(2, kit::Fill("\nCommand line error:  Too many fields to extract (%d max). \n",
                                 {kit::Num(kMaxIndexes)}));
  const std::string vjd_name = argv[1];
  const std::string scr_name = argv[2];

  kit::df_struct* DataFields = kit::AllocFieldTable();
  if (!DataFields) kit::ScriptError(kit::ScriptReader::Pluck, kit::ScriptFault::NoMemory, scr_name);
  FILE* scr = plat::dos_fopen(scr_name, "rb");
  if (!scr) kit::ScriptError(kit::ScriptReader::Pluck, kit::ScriptFault::CannotOpen, scr_name);
  plat::con_write(kit::Fill("\nReading %s.", {scr_name}));
  const kit::ScriptResult sr =
      kit::ReadScript(scr, DataFields, kit::ScriptOptionsFor(kit::ScriptReader::Pluck));
  std::fclose(scr);
  if (sr.fault != kit::ScriptFault::None) kit::ScriptError(kit::ScriptReader::Pluck, sr, scr_name);
  const int TotFlds = sr.count;

  std::vector<Request> requests;
  for (int i = 3; i < argc; ++i) {
    const Request rq = ParseRequest(argv[i]);
    if (rq.field >= TotFlds)
      kit::WriteError(9, "\nCommand line error:  Index number > largest field number. \n");
    requests.push_back(rq);
  }

  FILE* vjd = plat::dos_fopen(vjd_name, "rb");
  if (!vjd) kit::WriteError(5, kit::Fill("\nVJD file %s cannot be opened. \n", {vjd_name}));
  VjdReader reader(vjd);
  FILE* ext = plat::dos_fopen(kExtName, "wb");
  if (!ext) kit::WriteError(6, kit::Fill("\nExtracted text file %s cannot be opened. \n", {kExtName}));
  FILE* stop_file = plat::dos_fopen(kStopName, "r");
  if (!stop_file)
    kit::WriteError(7, kit::Fill("\nStopword list file %s cannot be opened. \n", {kStopName}));
  pluck::StopWordList stop;
  stop.Load(stop_file);
  std::fclose(stop_file);

  const int64_t vjd_len = plat::file_size(vjd);
  plat::con_write(kit::Fill("\nReading %s.", {vjd_name}));
  plat::con_write(kit::Fill("\nReading %s.", {kStopName}));
  plat::con_write(kit::Fill("\n\nWriting %s for field(s) ", {kExtName}));
  for (const Request& rq : requests) plat::con_write(kit::Num(rq.field) + " ");
  plat::con_write("\n\nRecord ");

  std::setvbuf(ext, nullptr, _IONBF, 0);  // the batches are written whole
  Batches batch(DataFields, requests, stop, ext);
  auto show_count = [](long n) {
    char text[24];
    std::snprintf(text, sizeof text, "%7ld", n);
    plat::con_goto(7, 7);
    plat::con_write(text);
    plat::con_flush();
  };
  // A record that the packer cannot have written (a count outside 0 to 512, a
  // negative length, a record past the window or past the end of the file) is
  // refused instead of being read as garbage, naming the record by its 0-based
  // number as the packer names its faulty records; the records completed before
  // it stay in the extract.
  long NumRecs = 0;
  // A data file that fails under the reading (an I/O error, or shortened while
  // mapped) is no damaged record: it is named as a file that cannot be read.
  auto unreadable = [&vjd_name, &batch]() {
    batch.Flush();
    kit::WriteError(13, kit::Fill("\nVJD file %s cannot be read. \n", {vjd_name}));
  };
  auto bad_file = [&vjd_name, &batch, &NumRecs, &reader, &unreadable]() {
    if (reader.damaged()) unreadable();
    batch.Flush();
    kit::WriteError(12, kit::Fill("\nVJD file %s is damaged at record %ld. \n", {vjd_name, kit::Num(NumRecs)}));
  };
  int64_t offset = 0;
  for (;; ++NumRecs) {
    if (NumRecs % 100 == 0) show_count(NumRecs);
    unsigned char head[4 * kMaxRecFields];
    const ReadResult rr = reader.Read(head, 2);
    if (rr == ReadResult::Fail || reader.damaged()) unreadable();
    if (rr == ReadResult::End) break;
    if (rr == ReadResult::Cut) bad_file();
    const int n = kit::get16(head);
    if (n < 0 || n > kMaxRecFields) bad_file();
    if (n > 0) {
      const ReadResult hr = reader.Read(head, 4 * static_cast<size_t>(n));
      if (hr == ReadResult::Fail) unreadable();
      if (hr != ReadResult::Ok) bad_file();
    }
    int64_t data_len = 0;
    for (int i = 0; i < n; ++i) {
      const int16_t len = kit::get16(head + 4 * i + 2);
      if (len < 0) bad_file();
      data_len += len;
    }
    const int64_t rec_len = 2 + 4 * n + data_len;
    if (rec_len > kMaxRecLen || offset + rec_len > vjd_len || offset > INT32_MAX) bad_file();
    if (reader.mapped()) {
      // The record is extracted where it lies: its data is read once, by the extractor.
      const unsigned char* data = reader.Take(static_cast<size_t>(data_len));
      if (!data) bad_file();
      batch.Add(offset, rec_len, data - 2 - 4 * n);
    } else {
      unsigned char* raw = batch.Room();
      kit::put16(raw, static_cast<int16_t>(n));
      std::memcpy(raw + 2, head, 4 * static_cast<size_t>(n));
      if (data_len > 0) {
        const ReadResult dr = reader.Read(raw + 2 + 4 * n, static_cast<size_t>(data_len));
        if (dr == ReadResult::Fail) unreadable();
        if (dr != ReadResult::Ok) bad_file();
      }
      batch.Add(offset, rec_len, raw);
    }
    offset += rec_len;
  }
  show_count(NumRecs);
  batch.Flush();
  if (reader.damaged()) unreadable();   // under the extractors' reading
  // The old extractor appended a copy of a record when the extract's length was
  // a multiple of 60000 bytes, to spare its sort an empty read; the copy counted
  // its term once too often, so none is written: the sort handles an empty read.
  if (std::fclose(ext) != 0) kit::WriteError(10, kDiskMsg);
  std::fclose(vjd);
  // Room for the sort and merge that follow: three times the extract. The
  // toolkit's test takes a 32-bit count; a larger need is asked of the drive itself.
  int16_t attrib = 0;
  uint16_t ftime = 0, fdate = 0;
  int32_t fsize = 0;
  if (F_GETDAT(kExtName, &attrib, &ftime, &fdate, &fsize) == 2) {
    const int64_t need = 3 * plat::file_size(std::string(kExtName));
    const bool room = need <= INT32_MAX ? DISKFREE(-1, 0, static_cast<int32_t>(need)) == 1
                                        : plat::free_space(0) >= need;
    if (!room) kit::WriteError(10, kDiskMsg);
  }
  kit::FreeFieldTable(DataFields);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  // An extractor that runs out of memory says so, whichever thread it met.
  try {
    return Pluck(argc, argv);
  } catch (const std::bad_alloc&) {
    kit::WriteError(11, kMemoryMsg);
  }
}
