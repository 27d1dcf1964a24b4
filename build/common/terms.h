// The index records that cross programs: the 40-byte term record of the extract,
// sort and merge files, the level-1 posting, the level-2 and level-3 entries and
// the level summary. Each is read and written field by field, little-endian.
#pragma once
#include <cstdint>

namespace kit {

constexpr int kTermLen = 30;        // the key
constexpr int kWrdDataSize = 10;    // the header before it
constexpr int kTermRecSize = 40;
constexpr int kHitEntrySize = 8;
constexpr int kLV2Size = 32;
constexpr int kLV1Size = 30;
constexpr int kLV4Size = 18;
constexpr int kLV2TermLen = 24;     // 23 key bytes and a NUL
constexpr int kLV1TermLen = 26;     // 25 key bytes and a NUL

// Header of a term record: where the word comes from.
struct wrd_data {
  uint16_t RecLen = 0;      // length of the data-file record
  int32_t VjdOffset = 0;    // its address in the data file
  uint16_t WordNum = 0;     // the word's position in its field, from 0
  uint16_t CurFldNum = 0;   // the field number
};

struct TermRecord {
  wrd_data Hdr;
  unsigned char Term[kTermLen] = {};  // may hold any byte, 00h included
};

// The posting of db_name.LV1 (and of the year table and the search's work files).
struct HitEntry {
  int32_t VjdOffset = 0;
  uint16_t WordNum = 0;
  uint16_t RecLen = 0;
};

// One distinct term of db_name.LV2.
struct LV2Struct {
  unsigned char Term[kLV2TermLen] = {};
  int32_t Count = 0;        // postings of the term
  int32_t LV1Addr = 0;      // its first HitEntry in db_name.LV1
};

// One block start (and the final entry) of db_name.LV3.
struct LV1Struct {
  unsigned char Term[kLV1TermLen] = {};
  int32_t Addr = 0;         // the term's LV2Struct in db_name.LV2
};

// One index of the level summary db_name.LV4.
struct LV4Record {
  int32_t LV3Addr = 0;
  int32_t LV2Addr = 0;
  int32_t LV1Start = 0;
  int16_t LV2NumBlks = 0;
  int16_t LV2EndBlkSize = 0;
  int16_t LV2TopBlkSize = 0;
};

void PutTermRecord(unsigned char* p, const TermRecord& r);   // 40 bytes
TermRecord GetTermRecord(const unsigned char* p);
void PutHitEntry(unsigned char* p, const HitEntry& h);       // 8 bytes
HitEntry GetHitEntry(const unsigned char* p);
// The posting of a term record: its bytes 2-5, 6-7 and 0-1, without the field number.
void TermToHit(const unsigned char* term_rec, unsigned char* hit);
void PutLV2(unsigned char* p, const LV2Struct& e);           // 32 bytes
LV2Struct GetLV2(const unsigned char* p);
void PutLV1(unsigned char* p, const LV1Struct& e);           // 30 bytes
LV1Struct GetLV1(const unsigned char* p);
void PutLV4(unsigned char* p, const LV4Record& r);           // 18 bytes
LV4Record GetLV4(const unsigned char* p);

}  // namespace kit
