// Hit lists for the record cache, browser and full-record view tests: a data file of
// small records made here (record n holds "H" and n in field 0), a leftside.vjd of
// HitEntry records pointing at them on a temporary drive C, and the work buffers set up.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "build/common/le.h"
#include "build/common/vjd.h"
#include "platform/dosfs.h"
#include "search/kxl_show.h"
#include "test_support.h"

namespace showfix {

// One field of a record: number and bytes.
struct Fld {
  int num;
  std::string data;
};

inline std::string Encode(const std::vector<Fld>& fields) {
  kit::VjdRecord r;
  r.NumFldsInRec = static_cast<int16_t>(fields.size());
  for (const auto& f : fields) {
    r.RecHdr.push_back({static_cast<int16_t>(f.num), static_cast<int16_t>(f.data.size())});
    r.data += f.data;
  }
  std::string out;
  kit::EncodeVjdRecord(r, out);
  return out;
}

// The text of field 0 of hit n's record in a list made by HitList::Numbered.
inline std::string HitText(long n) {
  char b[32];
  std::snprintf(b, sizeof b, "H%06ld", n);
  return b;
}

// The data of the first entry of a cached record, as a string.
inline std::string FieldText(const unsigned char* rec, int field) {
  std::string out;
  bool found = false;
  ForEachField(rec, [&](int f, const unsigned char* d, int len) {
    if (!found && f == field) {
      out.assign(reinterpret_cast<const char*>(d), static_cast<size_t>(len));
      found = true;
    }
  });
  return out;
}

class HitList {
 public:
  HitList() {
    plat::set_drive_map("C=" + dir_.path());
    plat::set_drive(2);
    plat::change_dir("C:\\");
    for (int i = 0; i < 2; ++i) {
      WorkBuffer[i] = static_cast<unsigned char*>(std::calloc(1, kWorkBufBytes));
    }
    WorkBuffer[2] = reinterpret_cast<unsigned char*>(LV1Info);
    WorkBuffer[3] = reinterpret_cast<unsigned char*>(LV2Info);
    for (int i = 0; i < 4; ++i) WB[i] = WorkBuffer[i] + kWBHeader;
  }
  ~HitList() {
    if (DBFile[4]) std::fclose(DBFile[4]);
    DBFile[4] = nullptr;
    for (int i = 0; i < 2; ++i) {
      std::free(WorkBuffer[i]);
      WorkBuffer[i] = nullptr;
    }
    std::free(RecTag);
    RecTag = nullptr;
    Hits = 0;
    plat::set_drive_map("");
  }
  HitList(const HitList&) = delete;
  HitList& operator=(const HitList&) = delete;

  // Writes the data file with these records and a hit list naming each in turn
  // (`hits` entries; entry n names record (n - 1) mod records.size()).
  void Build(const std::vector<std::string>& records, long hits) {
    std::string vjd;
    std::vector<int32_t> at;
    for (const auto& r : records) {
      at.push_back(static_cast<int32_t>(vjd.size()));
      vjd += r;
    }
    std::string left(static_cast<size_t>(hits) * 8 + 8, '\0');
    for (long n = 0; n < hits; ++n) {
      size_t k = static_cast<size_t>(n) % records.size();
      unsigned char* e = reinterpret_cast<unsigned char*>(&left[static_cast<size_t>(n) * 8]);
      kit::put32(e, at[k]);
      kit::putu16(e + 4, 0);
      kit::putu16(e + 6, static_cast<uint16_t>(records[k].size()));
    }
    // Bytes past the Hits entries belong to no hit; the cache must never show them.
    std::memset(&left[static_cast<size_t>(hits) * 8], 0xFF, 8);
    kxtest::WriteFile(dir_.file("DB.VJD"), vjd);
    kxtest::WriteFile(dir_.file("leftside.vjd"), left);
    if (DBFile[4]) std::fclose(DBFile[4]);
    DBFile[4] = plat::dos_fopen("C:\\DB.VJD", "rb");
    Hits = hits;
    NumWB = static_cast<int>(hits / kBlockEntries + (hits % kBlockEntries ? 1 : 0));
  }

  // Hit n's record holds HitText(n) in field 0, plus the extra fields.
  void Numbered(long hits, const std::vector<Fld>& extra = {}) {
    std::vector<std::string> recs;
    for (long n = 1; n <= hits; ++n) {
      std::vector<Fld> f{{0, HitText(n)}};
      f.insert(f.end(), extra.begin(), extra.end());
      recs.push_back(Encode(f));
    }
    Build(recs, hits);
  }

  void AllocTags() {
    std::free(RecTag);
    RecTag = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(Hits) + 1));
    std::memset(RecTag, kUntagged, static_cast<size_t>(Hits) + 1);
  }

  const std::string& root() const { return dir_.path(); }

 private:
  kxtest::TempDir dir_;
};

}  // namespace showfix
