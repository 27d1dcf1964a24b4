// Helpers of the hit sort and search engine tests: four work buffers laid out as the
// program's (scratch header, 64000 bytes, end-marker room), hit lists as vectors, and
// work files read and written as the program's current directory sees them.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "test_support.h"

namespace kxhits {

struct Hit {
  uint32_t off = 0;
  uint16_t word = 0;
  uint16_t len = 0;
  bool operator==(const Hit& o) const { return off == o.off && word == o.word && len == o.len; }
  bool operator<(const Hit& o) const { return std::tie(off, word, len) < std::tie(o.off, o.word, o.len); }
};

inline void PutHit(unsigned char* p, const Hit& h) {
  for (int b = 0; b < 4; ++b) p[b] = static_cast<unsigned char>(h.off >> (8 * b));
  p[4] = static_cast<unsigned char>(h.word);
  p[5] = static_cast<unsigned char>(h.word >> 8);
  p[6] = static_cast<unsigned char>(h.len);
  p[7] = static_cast<unsigned char>(h.len >> 8);
}
inline Hit GetHit(const unsigned char* p) {
  Hit h;
  h.off = static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
  h.word = static_cast<uint16_t>(p[4] | p[5] << 8);
  h.len = static_cast<uint16_t>(p[6] | p[7] << 8);
  return h;
}

inline std::string Bytes(const std::vector<Hit>& hits) {
  std::string s(8 * hits.size(), '\0');
  for (size_t i = 0; i < hits.size(); ++i) PutHit(reinterpret_cast<unsigned char*>(&s[8 * i]), hits[i]);
  return s;
}
inline std::vector<Hit> Hits(const std::string& bytes) {
  std::vector<Hit> out;
  for (size_t i = 0; i + 8 <= bytes.size(); i += 8)
    out.push_back(GetHit(reinterpret_cast<const unsigned char*>(bytes.data() + i)));
  return out;
}

// The program's work buffers: WorkBuffer[i] of 64496 bytes, WB[i] 20 bytes in, and the
// permanent 40-byte end marker behind the first 64000 bytes of each.
class Buffers {
 public:
  Buffers() {
    for (int i = 0; i < 4; ++i) {
      mem_[i].assign(64496, 0xAB);
      wb[i] = mem_[i].data() + 20;
      std::memset(wb[i] + 64000, 0xFF, 40);
    }
    std::memset(fake_, 0, 10);
    std::memset(fake_ + 10, 0xFF, 20);
  }
  unsigned char* wb[4];
  unsigned char* empty() { return fake_ + 10; }   // an empty list
  void Load(int i, const std::vector<Hit>& hits) { Put(wb[i], hits); }
  static void Put(unsigned char* at, const std::vector<Hit>& hits) {
    for (size_t k = 0; k < hits.size(); ++k) PutHit(at + 8 * k, hits[k]);
  }
  std::vector<Hit> List(int i, size_t n) const {
    std::vector<Hit> out;
    for (size_t k = 0; k < n; ++k) out.push_back(GetHit(wb[i] + 8 * k));
    return out;
  }

 private:
  std::vector<unsigned char> mem_[4];
  unsigned char fake_[32];
};

}  // namespace kxhits
