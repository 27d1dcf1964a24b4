// Tagged text to VjdRecords: a large window on the tagged file, the text rules
// of wrapped and formatted fields, and one record's packing with its limits.
#include "build/vjpacker/tagpack.h"

#include <cstring>

#include "build/common/le.h"

namespace vjpacker {

size_t FieldLookup::Hash(const unsigned char* name, size_t len) {
  size_t h = 2166136261u;
  for (size_t i = 0; i < len; ++i) h = (h ^ name[i]) * 16777619u;
  return h ^ len;
}

FieldLookup::FieldLookup(const kit::df_struct* table, int entries) {
  size_t cap = 16;
  while (cap < 2 * static_cast<size_t>(entries)) cap *= 2;
  slots_.resize(cap);
  for (int k = 0; k < entries; ++k) {
    const auto* name = reinterpret_cast<const unsigned char*>(table[k].Name);
    const size_t len = std::strlen(table[k].Name);
    if (len > kMaxTagName || Find(name, len) >= 0) continue;  // the first entry of a name wins
    size_t at = Hash(name, len) & (cap - 1);
    while (slots_[at].field >= 0) at = (at + 1) & (cap - 1);
    slots_[at].field = k;
    slots_[at].len = len;
    std::memcpy(slots_[at].name, name, len);
  }
}

int FieldLookup::Find(const unsigned char* name, size_t len) const {
  const size_t mask = slots_.size() - 1;
  for (size_t at = Hash(name, len) & mask; slots_[at].field >= 0; at = (at + 1) & mask) {
    const Slot& s = slots_[at];
    if (s.len == len && std::memcmp(s.name, name, len) == 0) return s.field;
  }
  return -1;
}

namespace {
constexpr size_t kWindow = size_t{1} << 20;
}

// The window has room past its end for the text copy's eight-byte reads.
constexpr size_t kSlack = 16;

TagFile::TagFile(FILE* f, int64_t length) : f_(f), length_(length), buf_(kWindow + kSlack) {}

void TagFile::Ensure(int64_t from, int64_t upto) {
  if (upto > length_) upto = length_;
  if (from >= start_ && upto <= end()) return;
  if (from >= start_ && from <= end()) {
    size_t keep = static_cast<size_t>(end() - from);
    std::memmove(buf_.data(), buf_.data() + (from - start_), keep);
    len_ = keep;
  } else {
    if (std::fseek(f_, static_cast<long>(from), SEEK_SET) != 0) {
      start_ = from;
      len_ = 0;
      return;
    }
    len_ = 0;
  }
  start_ = from;
  size_t want = static_cast<size_t>(upto - from);
  if (buf_.size() < want + kSlack) buf_.resize(want + kSlack);
  const size_t room = buf_.size() - kSlack;
  // Fill the whole window: fewer, larger reads.
  while (len_ < room && end() < length_) {
    size_t got = std::fread(buf_.data() + len_, 1, room - len_, f_);
    if (got == 0) {
      length_ = end();  // the file was shorter than its length said
      break;
    }
    len_ += got;
  }
}

int64_t TagFile::FindBrace(int64_t from) {
  while (from < length_) {
    Ensure(from, from + 1);
    if (from >= end()) return length_;
    const unsigned char* p = At(from);
    size_t n = static_cast<size_t>(end() - from);
    const void* hit = std::memchr(p, '{', n);
    if (hit) return from + (static_cast<const unsigned char*>(hit) - p);
    from = end();
  }
  return length_;
}

namespace {
// The end of a field's text: the next "{", or e.
size_t text_end(const unsigned char* p, size_t i, size_t e) {
  const void* b = i < e ? std::memchr(p + i, '{', e - i) : nullptr;
  return b ? static_cast<size_t>(static_cast<const unsigned char*>(b) - p) : e;
}
// Copies bytes up to the next CR (or t) and returns where it stopped. Eight
// bytes go at a time: both buffers have room past their ends for the overshoot.
size_t copy_run(const unsigned char* p, size_t i, size_t t, unsigned char* out, size_t& pos) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  constexpr uint64_t kCRs = kOnes * '\r';
  size_t k = i + 1;  // p[i] is copied whatever it is (a lone CR included)
  out[pos] = p[i];
  while (k < t) {
    uint64_t w;
    std::memcpy(&w, p + k, 8);
    std::memcpy(out + pos + (k - i), &w, 8);
    const uint64_t x = w ^ kCRs;
    const uint64_t hit = (x - kOnes) & ~x & kHighs;  // a high bit for each CR byte
    if (hit) {
      k += static_cast<size_t>(__builtin_ctzll(hit) >> 3);
      break;
    }
    k += 8;
  }
  if (k > t) k = t;
  pos += k - i;
  return k;
}
}  // namespace

size_t WrapText(const unsigned char* p, size_t i, size_t e, unsigned char* out, size_t& pos) {
  const size_t start = pos;
  while (i < e && (p[i] == 0x00 || p[i] == ' ' || p[i] == '\r' || p[i] == '\n')) ++i;
  const size_t t = text_end(p, i, e);
  while (i < t) {
    if (p[i] == '\r' && i + 1 < e && p[i + 1] == '\n') {
      i += 2;
      if (i < e && p[i] == '{') break;  // the line end before a tag gives nothing
      while (i < t && p[i] == ' ') ++i;
      if (i + 1 < e && p[i] == '\r' && p[i + 1] == '\n') {
        out[pos++] = 0xFF;  // an empty line: the paragraph mark
        i += 2;
        while (i < t && (p[i] == '\r' || p[i] == '\n')) ++i;
      } else if (pos == start || out[pos - 1] != ' ') {
        out[pos++] = ' ';  // two lines join with one blank
      }
      continue;
    }
    i = copy_run(p, i, t, out, pos);
  }
  return i;
}

size_t FormatText(const unsigned char* p, size_t i, size_t e, unsigned char* out, size_t& pos) {
  const size_t t = text_end(p, i, e);
  while (i < t) {
    if (p[i] == '\r' && i + 1 < e && p[i + 1] == '\n') {
      if (!(i + 2 < e && p[i + 2] == '{')) out[pos++] = 0x00;  // the line separator
      i += 2;
      continue;
    }
    i = copy_run(p, i, t, out, pos);
  }
  return i;
}

RecordPacker::RecordPacker(const kit::df_struct* table, int eor_num)
    : table_(table), eor_num_(eor_num), lookup_(table, eor_num + 1), VjdBuf_(kVjdBufSize + 16) {}

void RecordPacker::EmitRecord(std::string& out) const {
  const size_t at = out.size();
  out.resize(at + 2 + 4 * NumFldsInRec_);
  auto* b = reinterpret_cast<unsigned char*>(&out[at]);
  kit::put16(b, static_cast<int16_t>(NumFldsInRec_));
  for (size_t k = 0; k < NumFldsInRec_; ++k) {
    kit::put16(b + 2 + 4 * k, RecHdr_[k].Num);
    kit::put16(b + 4 + 4 * k, RecHdr_[k].Len);
  }
  out.append(reinterpret_cast<const char*>(VjdBuf_.data()), VjdPos_);
}

PackOutcome RecordPacker::Pack(TagFile& tf, int64_t from) {
  PackOutcome out;
  const int64_t brace = tf.FindBrace(from);
  if (brace >= tf.length()) {
    out.next = tf.length();
    return out;  // only skipped bytes up to the end
  }
  const int64_t limit = from + kMaxRecordBytes;  // the end tag's "}" lies before this
  if (brace >= limit) {
    out.kind = PackOutcome::Fault;
    out.fault = RecFault::TooLong;
    return out;
  }
  // The whole record fits the window, and one byte past the limit tells
  // whether the file goes on beyond it.
  tf.Ensure(brace, limit + 1);
  const bool beyond = tf.length() > limit;
  const unsigned char* p = tf.At(brace);
  const size_t e = static_cast<size_t>((beyond ? limit : tf.length()) - brace);
  NumFldsInRec_ = 0;
  VjdPos_ = 0;
  size_t i = 0;  // at a "{"
  auto fault = [&](RecFault f, size_t name_at, size_t name_len) {
    out.kind = PackOutcome::Fault;
    out.fault = f;
    out.name.assign(reinterpret_cast<const char*>(p + name_at), name_len);
    return out;
  };
  while (i < e) {
    const size_t name_at = i + 1;
    const size_t room = std::min(e - name_at, kTagNameRoom + 1);
    const void* rb = room ? std::memchr(p + name_at, '}', room) : nullptr;
    if (!rb) {
      if (room > kMaxTagName) return fault(RecFault::LongName, name_at, std::min(room, kTagNameRoom));
      if (beyond) return fault(RecFault::TooLong, name_at, 0);
      return fault(RecFault::OpenTag, name_at, room);
    }
    const size_t name_len = static_cast<size_t>(static_cast<const unsigned char*>(rb) - (p + name_at));
    if (name_len > kMaxTagName) return fault(RecFault::LongName, name_at, name_len);
    const int fld = lookup_.Find(p + name_at, name_len);
    if (fld < 0) return fault(RecFault::UnknownTag, name_at, name_len);
    i = name_at + name_len + 1;
    if (fld == eor_num_) {
      out.kind = PackOutcome::Record;
      out.next = brace + static_cast<int64_t>(i);
      return out;
    }
    const size_t before = VjdPos_;
    i = table_[fld].Format == 0 ? WrapText(p, i, e, VjdBuf_.data(), VjdPos_)
                                : FormatText(p, i, e, VjdBuf_.data(), VjdPos_);
    const size_t len = VjdPos_ - before;
    if (len > 0) {
      if (NumFldsInRec_ == static_cast<size_t>(kit::kMaxRecEntries))
        return fault(RecFault::TooManyEntries, 0, 0);
      RecHdr_[NumFldsInRec_++] = {static_cast<int16_t>(fld), static_cast<int16_t>(len)};
    }
  }
  if (beyond) return fault(RecFault::TooLong, 0, 0);
  out.next = tf.length();  // the last record has no end tag: it is not written
  return out;
}

}  // namespace vjpacker
