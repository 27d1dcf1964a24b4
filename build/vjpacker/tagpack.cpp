// Tagged text to VjdRecords: a large window on the tagged file, the text rules
// of wrapped and formatted fields, and one record's packing with its limits.
#include "build/vjpacker/tagpack.h"

#include <cstring>

#include "build/common/le.h"

namespace vjpacker {

FieldLookup::FieldLookup(const kit::df_struct* table, int entries) {
  for (int k = 0; k < entries; ++k) index_.emplace(table[k].Name, k);  // keeps the first
}

int FieldLookup::Find(const char* name, size_t len) const {
  auto it = index_.find(std::string(name, len));
  return it == index_.end() ? -1 : it->second;
}

namespace {
constexpr size_t kWindow = size_t{1} << 20;
}

TagFile::TagFile(FILE* f, int64_t length) : f_(f), length_(length), buf_(kWindow) {}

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
  if (buf_.size() < want) buf_.resize(want);
  // Fill the whole window: fewer, larger reads.
  while (len_ < buf_.size() && end() < length_) {
    size_t got = std::fread(buf_.data() + len_, 1, buf_.size() - len_, f_);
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

size_t WrapText(const unsigned char* p, size_t i, size_t e, std::string& out) {
  const size_t start = out.size();
  while (i < e && (p[i] == 0x00 || p[i] == ' ' || p[i] == '\r' || p[i] == '\n')) ++i;
  while (i < e && p[i] != '{') {
    if (p[i] == '\r' && i + 1 < e && p[i + 1] == '\n') {
      i += 2;
      if (i < e && p[i] == '{') break;  // the line end before a tag gives nothing
      while (i < e && p[i] == ' ') ++i;
      if (i + 1 < e && p[i] == '\r' && p[i + 1] == '\n') {
        out += '\xFF';  // an empty line: the paragraph mark
        i += 2;
        while (i < e && (p[i] == '\r' || p[i] == '\n')) ++i;
      } else if (out.size() == start || out.back() != ' ') {
        out += ' ';  // two lines join with one blank
      }
      continue;
    }
    size_t k = i + 1;
    while (k < e && p[k] != '{' && p[k] != '\r') ++k;
    out.append(reinterpret_cast<const char*>(p + i), k - i);
    i = k;
  }
  return i;
}

size_t FormatText(const unsigned char* p, size_t i, size_t e, std::string& out) {
  while (i < e && p[i] != '{') {
    if (p[i] == '\r' && i + 1 < e && p[i + 1] == '\n') {
      if (!(i + 2 < e && p[i + 2] == '{')) out += '\0';  // the line separator
      i += 2;
      continue;
    }
    size_t k = i + 1;
    while (k < e && p[k] != '{' && p[k] != '\r') ++k;
    out.append(reinterpret_cast<const char*>(p + i), k - i);
    i = k;
  }
  return i;
}

RecordPacker::RecordPacker(const kit::df_struct* table, int eor_num)
    : table_(table), eor_num_(eor_num), lookup_(table, eor_num + 1) {
  hdr_.reserve(kit::kMaxRecEntries);
  data_.reserve(static_cast<size_t>(kMaxRecordBytes));
}

PackOutcome RecordPacker::Pack(TagFile& tf, int64_t from, std::string& rec) {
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
  hdr_.clear();
  data_.clear();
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
    const int fld = lookup_.Find(reinterpret_cast<const char*>(p + name_at), name_len);
    if (fld < 0) return fault(RecFault::UnknownTag, name_at, name_len);
    i = name_at + name_len + 1;
    if (fld == eor_num_) {
      unsigned char b[4];
      rec.clear();
      kit::put16(b, static_cast<int16_t>(hdr_.size()));
      rec.append(reinterpret_cast<char*>(b), 2);
      for (const kit::rechdr_data& h : hdr_) {
        kit::put16(b, h.Num);
        kit::put16(b + 2, h.Len);
        rec.append(reinterpret_cast<char*>(b), 4);
      }
      rec += data_;
      out.kind = PackOutcome::Record;
      out.next = brace + static_cast<int64_t>(i);
      return out;
    }
    const size_t before = data_.size();
    i = table_[fld].Format == 0 ? WrapText(p, i, e, data_) : FormatText(p, i, e, data_);
    const size_t len = data_.size() - before;
    if (len > 0) {
      if (hdr_.size() == static_cast<size_t>(kit::kMaxRecEntries))
        return fault(RecFault::TooManyEntries, 0, 0);
      hdr_.push_back({static_cast<int16_t>(fld), static_cast<int16_t>(len)});
    }
  }
  if (beyond) return fault(RecFault::TooLong, 0, 0);
  out.next = tf.length();  // the last record has no end tag: it is not written
  return out;
}

}  // namespace vjpacker
