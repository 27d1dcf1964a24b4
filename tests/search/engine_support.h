// The search engine's test frame: the program's globals set up as start-up leaves
// them (work buffers, the open db_name.LV1, colours) over a fixture database or a
// postings file of the test's own, and helpers that make search sets and read results.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "hitlists.h"
#include "platform/dosfs.h"
#include "platform/headless.h"
#include "search/kxlocate.h"

namespace kxengine {

class EngineFrame {
 public:
  EngineFrame() {
    for (int i = 0; i < 4; ++i) {
      mem_[i].assign(kWorkBufBytes, 0);
      WorkBuffer[i] = mem_[i].data();
      WB[i] = WorkBuffer[i] + kWBHeader;
    }
    Buffers = 4;
    Color7 = 0x30;
    Color8 = 0x34;
    Color9 = 0x3F;
    Color11 = 0x4F;
    NumSets = 0;
    Hits = 0;
  }
  ~EngineFrame() {
    if (DBFile[1] != nullptr) std::fclose(DBFile[1]);
    DBFile[1] = nullptr;
    for (unsigned char*& w : WB) w = nullptr;
    for (int i = 0; i < 4; ++i) WorkBuffer[i] = nullptr;
    plat::set_drive_map("");
  }
  // Opens a level-1 file as start-up does.
  bool OpenLV1(const std::string& dos_path) {
    if (DBFile[1] != nullptr) std::fclose(DBFile[1]);
    DBFile[1] = plat::dos_fopen(dos_path, "rb");
    return DBFile[1] != nullptr;
  }
  // The first Hits entries of leftside.vjd.
  static std::vector<kxhits::Hit> Result() {
    std::vector<kxhits::Hit> all;
    FILE* f = plat::dos_fopen("leftside.vjd", "rb");
    if (f == nullptr) return all;
    unsigned char e[8];
    while (static_cast<long>(all.size()) < Hits && std::fread(e, 1, 8, f) == 8) all.push_back(kxhits::GetHit(e));
    std::fclose(f);
    return all;
  }
  static std::vector<uint32_t> ResultOffsets() {
    std::vector<uint32_t> out;
    for (const kxhits::Hit& h : Result()) out.push_back(h.off);
    return out;
  }
  plat::Headless screen{false};

 private:
  std::vector<unsigned char> mem_[4];
};

// A set of one term (or a range of terms from `t` through `to`) of index `index_name`.
inline SearchSetData TermSet(const char* index_name, const kxfix::TermRange& t, int16_t search_type,
                             const kxfix::TermRange* to = nullptr) {
  SearchSetData s{};
  std::strncpy(s.IndexName, index_name, sizeof s.IndexName - 1);
  std::strncpy(s.Term1, t.term.c_str(), sizeof s.Term1 - 1);
  s.IndexType = '3';
  s.SearchType = search_type;
  s.Logic = static_cast<int16_t>(search_type % 10);
  s.MainAddr = t.lv1_addr;
  s.Count = t.count;
  if (to != nullptr) {
    std::strncpy(s.Term2, to->term.c_str(), sizeof s.Term2 - 1);
    s.Address2 = to->lv1_addr;
    s.Count = (to->lv1_addr + 8 * to->count - t.lv1_addr) / 8;
  }
  return s;
}

// An adjacency pair: t1 within `dist` words of t2.
inline SearchSetData PairSet(const char* index_name, const kxfix::TermRange& t1, const kxfix::TermRange& t2,
                             int16_t dist, int16_t search_type) {
  SearchSetData s = TermSet(index_name, t1, search_type);
  std::strncpy(s.Term2, t2.term.c_str(), sizeof s.Term2 - 1);
  s.Address2 = t2.lv1_addr;
  s.Count2 = t2.count;
  s.AdjDist = dist;
  return s;
}

inline void SetQuery(const std::vector<SearchSetData>& sets) {
  NumSets = static_cast<int>(sets.size());
  for (size_t i = 0; i < sets.size(); ++i) SearchSet[i] = sets[i];
}

}  // namespace kxengine
