// Reading and writing VjdRecords field by field in little-endian.
#include "build/common/vjd.h"

#include "build/common/le.h"

namespace kit {

// Converts data-file records between memory and their packed bytes. Entries carry no stored
// offsets, so each one is found by adding up the lengths before it: with lengths 3 and 5, entry 1
// starts at data byte 3. Decoding a whole file and reading a single record from a stream both end
// in parse, which enforces the count and length limits.
std::string VjdRecord::Entry(size_t i) const {
  size_t off = 0;
  for (size_t k = 0; k < i && k < RecHdr.size(); ++k) off += static_cast<uint16_t>(RecHdr[k].Len);
  if (i >= RecHdr.size() || off > data.size()) return "";
  return data.substr(off, static_cast<uint16_t>(RecHdr[i].Len));
}

// The count comes from RecHdr, not NumFldsInRec, and the lengths are written as given, so they
// must already add up to the size of data.
void EncodeVjdRecord(const VjdRecord& rec, std::string& out) {
  unsigned char b[4];
  put16(b, static_cast<int16_t>(rec.RecHdr.size()));
  out.append(reinterpret_cast<char*>(b), 2);
  for (const rechdr_data& h : rec.RecHdr) {
    put16(b, h.Num);
    put16(b + 2, h.Len);
    out.append(reinterpret_cast<char*>(b), 4);
  }
  out += rec.data;
}

namespace {
// Parses one record from p[0..avail); returns its length, 0 when it does not fit or is impossible.
size_t parse(const unsigned char* p, size_t avail, VjdRecord& rec) {
  if (avail < 2) return 0;
  int16_t n = get16(p);
  if (n < 0 || n > kMaxRecEntries) return 0;
  size_t pos = 2;
  // The whole header table must be present before its entries are read.
  if (avail < pos + 4u * static_cast<size_t>(n)) return 0;
  rec.NumFldsInRec = n;
  rec.RecHdr.resize(static_cast<size_t>(n));
  size_t total = 0;
  for (int i = 0; i < n; ++i) {
    rec.RecHdr[static_cast<size_t>(i)] = {get16(p + pos), get16(p + pos + 2)};
    if (rec.RecHdr[static_cast<size_t>(i)].Len < 1) return 0;
    total += static_cast<size_t>(rec.RecHdr[static_cast<size_t>(i)].Len);
    pos += 4;
  }
  if (avail < pos + total) return 0;
  rec.data.assign(reinterpret_cast<const char*>(p + pos), total);
  // Two entries of 3 and 5 bytes give 2 + 8 + 8 = 18.
  return pos + total;
}
}  // namespace

bool ReadVjdRecord(FILE* f, VjdRecord& rec) {
  unsigned char head[2];
  if (std::fread(head, 1, 2, f) != 2) return false;
  int16_t n = get16(head);
  if (n < 0 || n > kMaxRecEntries) return false;
  // The record's size is known only after its header, so count, table and data are read in turn
  // and joined for parse.
  std::string buf(reinterpret_cast<char*>(head), 2);
  std::string hdr(4u * static_cast<size_t>(n), '\0');
  if (!hdr.empty() && std::fread(&hdr[0], 1, hdr.size(), f) != hdr.size()) return false;
  buf += hdr;
  size_t total = 0;
  for (int i = 0; i < n; ++i) {
    int16_t len = get16(reinterpret_cast<const unsigned char*>(hdr.data()) + 4 * i + 2);
    if (len < 1) return false;
    total += static_cast<size_t>(len);
  }
  std::string data(total, '\0');
  if (total && std::fread(&data[0], 1, total, f) != total) return false;
  buf += data;
  return parse(reinterpret_cast<const unsigned char*>(buf.data()), buf.size(), rec) == buf.size();
}

bool DecodeVjdFile(const std::string& bytes, std::vector<VjdRecord>& recs) {
  recs.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t pos = 0;
  while (pos < bytes.size()) {
    VjdRecord r;
    size_t len = parse(p + pos, bytes.size() - pos, r);
    // Zero must stop the loop, as pos would not move; records decoded so far stay in recs.
    if (len == 0) return false;
    recs.push_back(std::move(r));
    pos += len;
  }
  return true;
}

}  // namespace kit
