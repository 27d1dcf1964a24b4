// Tagged text to VjdRecords: the file window, the wrapped and formatted text
// rules, and the packing of one record with its limits.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "build/common/kit.h"
#include "build/common/vjd.h"

namespace vjpacker {

constexpr int64_t kMaxRecordBytes = 24576;  // from the end of the previous end tag through "}"
constexpr size_t kVjdBufSize = 0xFF00;      // a record's data: never more than its tagged bytes
constexpr size_t kMaxTagName = 10;
constexpr size_t kTagNameRoom = 79;         // longer tag names are shown cut to this

// Tag name -> field number, the first exact match among the script's entries
// (the end line's included): an open-addressed table keyed by the name's bytes.
class FieldLookup {
 public:
  FieldLookup(const kit::df_struct* table, int entries);
  int Find(const unsigned char* name, size_t len) const;  // -1 when no entry has that name
 private:
  struct Slot {
    int field = -1;
    size_t len = 0;
    char name[kMaxTagName];
  };
  static size_t Hash(const unsigned char* name, size_t len);
  std::vector<Slot> slots_;  // a power of two, at most half full
};

// A read-only window on one tagged file addressed by file offsets.
class TagFile {
 public:
  TagFile(FILE* f, int64_t length);
  // Makes bytes [from, upto) available (fewer at the end of the file); bytes
  // before `from` may be dropped.
  void Ensure(int64_t from, int64_t upto);
  const unsigned char* At(int64_t off) const { return buf_.data() + (off - start_); }
  int64_t end() const { return start_ + static_cast<int64_t>(len_); }   // end of the bytes held
  int64_t length() const { return length_; }
  // Offset of the next "{" at or after `from`, or length() when there is none.
  int64_t FindBrace(int64_t from);

 private:
  FILE* f_;
  int64_t length_;
  int64_t start_ = 0;     // file offset of buf_[0]
  size_t len_ = 0;        // bytes held
  std::vector<unsigned char> buf_;
};

enum class RecFault {
  None,
  UnknownTag,      // 20: a tag names no script field
  LongName,        // 30: a tag name over 10 characters
  TooLong,         // 31: the record passes 24576 bytes
  TooManyEntries,  // 32: a 513th field entry
  OpenTag,         // 33: the file ends inside a tag
};

struct PackOutcome {
  enum Kind { Record, NoRecord, Fault } kind = NoRecord;
  RecFault fault = RecFault::None;
  std::string name;   // the tag name for faults 20, 30 and 33
  int64_t next = 0;   // where the next record's search starts
};

// Packs the record whose search starts at `from` (the end of the previous end
// tag, or 0). Record: the record is held until the next Pack (RecordSize,
// EmitRecord). NoRecord: the file holds no further complete record (only
// skipped bytes, or a last record without its end tag, which is not written).
class RecordPacker {
 public:
  RecordPacker(const kit::df_struct* table, int eor_num);
  PackOutcome Pack(TagFile& tf, int64_t from);
  size_t RecordSize() const { return 2 + 4 * NumFldsInRec_ + VjdPos_; }
  void EmitRecord(std::string& out) const;  // appends the VjdRecord's bytes

 private:
  const kit::df_struct* table_;
  int eor_num_;
  FieldLookup lookup_;
  kit::rechdr_data RecHdr_[kit::kMaxRecEntries];
  size_t NumFldsInRec_ = 0;
  std::vector<unsigned char> VjdBuf_;
  size_t VjdPos_ = 0;
};

// Wrapped (Format 0) and formatted text from p[i] up to the next "{" or p[e];
// returns the index where it stopped. Writes the data bytes at out[pos], advancing pos.
size_t WrapText(const unsigned char* p, size_t i, size_t e, unsigned char* out, size_t& pos);
size_t FormatText(const unsigned char* p, size_t i, size_t e, unsigned char* out, size_t& pos);

}  // namespace vjpacker
