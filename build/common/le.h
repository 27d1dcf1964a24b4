// Little-endian field access for the database's on-disk records. Every record
// is read and written field by field through these helpers, never as raw memory.
#pragma once
#include <cstdint>
#include <cstring>

namespace kit {

inline void put16(unsigned char* p, int16_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  p[0] = static_cast<unsigned char>(u);
  p[1] = static_cast<unsigned char>(u >> 8);
}
inline void putu16(unsigned char* p, uint16_t u) { put16(p, static_cast<int16_t>(u)); }
inline void put32(unsigned char* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<unsigned char>(u);
  p[1] = static_cast<unsigned char>(u >> 8);
  p[2] = static_cast<unsigned char>(u >> 16);
  p[3] = static_cast<unsigned char>(u >> 24);
}
inline void putu32(unsigned char* p, uint32_t u) { put32(p, static_cast<int32_t>(u)); }

inline uint16_t getu16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t get16(const unsigned char* p) { return static_cast<int16_t>(getu16(p)); }
inline uint32_t getu32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t get32(const unsigned char* p) { return static_cast<int32_t>(getu32(p)); }

}  // namespace kit
