// The data file's record, VjdRecord: NumFldsInRec, then n rechdr_data {Num, Len},
// then the entries' data back to back; little-endian, no header, no padding.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kit {

struct rechdr_data {
  int16_t Num;   // field number (the script line's 0-based position)
  int16_t Len;   // bytes of this entry's data, at least 1
};

constexpr int kMaxRecEntries = 512;
constexpr int64_t kMaxVjdBytes = 0x7FFFFFFF;  // record addresses are signed 32-bit

struct VjdRecord {
  int16_t NumFldsInRec = 0;
  std::vector<rechdr_data> RecHdr;
  std::string data;  // the entries' data in entry order
  // Length on disk: 2 + 4n + the sum of the Len values.
  int64_t RecLen() const { return 2 + 4 * static_cast<int64_t>(RecHdr.size()) + static_cast<int64_t>(data.size()); }
  // The data of entry i.
  std::string Entry(size_t i) const;
};

// Appends the record's bytes to out.
void EncodeVjdRecord(const VjdRecord& rec, std::string& out);
// Reads the record at the stream's position; false at the end of the file or
// when the record is cut short or its count or lengths are impossible.
bool ReadVjdRecord(FILE* f, VjdRecord& rec);
// Splits a whole data file's bytes into records; false when it does not end on a record boundary.
bool DecodeVjdFile(const std::string& bytes, std::vector<VjdRecord>& recs);

}  // namespace kit
