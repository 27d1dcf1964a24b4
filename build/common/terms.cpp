// Field-by-field little-endian layout of the index records (term record,
// posting, level-2, level-3 and level-summary entries).
#include "build/common/terms.h"

#include <cstring>

#include "build/common/le.h"

namespace kit {

// Turns index records between structs and their packed file images, one Put and Get pair per
// record type, with the same offsets in both directions. Fields are placed one at a time because
// the images have no padding: the term header takes 10 bytes, so the 30-byte key ends the record
// at 40. Buffer sizes are not checked; the caller supplies a full record.
void PutTermRecord(unsigned char* p, const TermRecord& r) {
  putu16(p + 0, r.Hdr.RecLen);
  put32(p + 2, r.Hdr.VjdOffset);
  putu16(p + 6, r.Hdr.WordNum);
  putu16(p + 8, r.Hdr.CurFldNum);
  std::memcpy(p + kWrdDataSize, r.Term, kTermLen);
}

TermRecord GetTermRecord(const unsigned char* p) {
  TermRecord r;
  r.Hdr.RecLen = getu16(p + 0);
  r.Hdr.VjdOffset = get32(p + 2);
  r.Hdr.WordNum = getu16(p + 6);
  r.Hdr.CurFldNum = getu16(p + 8);
  std::memcpy(r.Term, p + kWrdDataSize, kTermLen);
  return r;
}

void PutHitEntry(unsigned char* p, const HitEntry& h) {
  put32(p + 0, h.VjdOffset);
  putu16(p + 4, h.WordNum);
  putu16(p + 6, h.RecLen);
}

HitEntry GetHitEntry(const unsigned char* p) {
  HitEntry h;
  h.VjdOffset = get32(p + 0);
  h.WordNum = getu16(p + 4);
  h.RecLen = getu16(p + 6);
  return h;
}

// Rearranges raw bytes without decoding them, giving the image PutHitEntry would write for the
// same fields. The two buffers must not overlap, since memcpy is used.
void TermToHit(const unsigned char* t, unsigned char* hit) {
  std::memcpy(hit + 0, t + 2, 4);  // VjdOffset
  std::memcpy(hit + 4, t + 6, 2);  // WordNum
  std::memcpy(hit + 6, t + 0, 2);  // RecLen
}

void PutLV2(unsigned char* p, const LV2Struct& e) {
  std::memcpy(p, e.Term, kLV2TermLen);
  put32(p + 24, e.Count);
  put32(p + 28, e.LV1Addr);
}

LV2Struct GetLV2(const unsigned char* p) {
  LV2Struct e;
  std::memcpy(e.Term, p, kLV2TermLen);
  e.Count = get32(p + 24);
  e.LV1Addr = get32(p + 28);
  return e;
}

void PutLV1(unsigned char* p, const LV1Struct& e) {
  std::memcpy(p, e.Term, kLV1TermLen);
  // The address follows the 26 key bytes directly, so it is not 4-byte aligned within the record.
  put32(p + 26, e.Addr);
}

LV1Struct GetLV1(const unsigned char* p) {
  LV1Struct e;
  std::memcpy(e.Term, p, kLV1TermLen);
  e.Addr = get32(p + 26);
  return e;
}

void PutLV4(unsigned char* p, const LV4Record& r) {
  put32(p + 0, r.LV3Addr);
  put32(p + 4, r.LV2Addr);
  put32(p + 8, r.LV1Start);
  put16(p + 12, r.LV2NumBlks);
  put16(p + 14, r.LV2EndBlkSize);
  // These last two bytes end the record at 18, a size that sizeof(LV4Record) need not match.
  put16(p + 16, r.LV2TopBlkSize);
}

LV4Record GetLV4(const unsigned char* p) {
  LV4Record r;
  r.LV3Addr = get32(p + 0);
  r.LV2Addr = get32(p + 4);
  r.LV1Start = get32(p + 8);
  r.LV2NumBlks = get16(p + 12);
  r.LV2EndBlkSize = get16(p + 14);
  r.LV2TopBlkSize = get16(p + 16);
  return r;
}

}  // namespace kit
