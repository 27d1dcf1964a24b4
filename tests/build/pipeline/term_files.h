// Test fixtures of the index pipeline's record files: term records made from
// keys, files split back into records, and key generators that mix the bytes
// the old programs tripped over (00h, FFh, "-", blanks).
#pragma once
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "build/common/keys.h"
#include "build/common/terms.h"

namespace termfix {

// A 30-byte key: the text padded with blanks (or cut).
inline std::string Key(const std::string& text) {
  std::string k = text.substr(0, kit::kTermLen);
  k.resize(kit::kTermLen, ' ');
  return k;
}

inline std::string TermRec(const std::string& key30, uint16_t rec_len, int32_t offset,
                           uint16_t word_num, uint16_t field) {
  kit::TermRecord r;
  r.Hdr.RecLen = rec_len;
  r.Hdr.VjdOffset = offset;
  r.Hdr.WordNum = word_num;
  r.Hdr.CurFldNum = field;
  std::copy(key30.begin(), key30.begin() + kit::kTermLen, r.Term);
  unsigned char b[kit::kTermRecSize];
  kit::PutTermRecord(b, r);
  return std::string(reinterpret_cast<char*>(b), kit::kTermRecSize);
}

inline std::vector<std::string> Split(const std::string& bytes, size_t size = kit::kTermRecSize) {
  std::vector<std::string> out;
  for (size_t i = 0; i + size <= bytes.size(); i += size) out.push_back(bytes.substr(i, size));
  return out;
}

inline std::string KeyOf(const std::string& rec) { return rec.substr(kit::kWrdDataSize, kit::kTermLen); }

inline const unsigned char* U(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

inline bool Sorted(kit::KeyOrder order, const std::vector<std::string>& recs, size_t from, size_t to) {
  for (size_t i = from + 1; i < to; ++i)
    if (kit::CompareTermRecords(order, U(recs[i - 1]), U(recs[i])) > 0) return false;
  return true;
}

inline bool SameRecords(std::vector<std::string> a, std::vector<std::string> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

enum class Shape { Random, Ascending, Descending, AllEqual };

// n records whose headers number them (so every record is distinct) and whose
// keys come from a small alphabet with many repeats. Numeric keys begin with a
// blank or "-" as the extractor makes them; character keys may begin with FFh
// and hold 00h, and every 97th is 30 bytes of FFh, the old end marker.
inline std::vector<std::string> MakeRecords(size_t n, kit::KeyOrder order, Shape shape,
                                            unsigned seed = 7) {
  std::mt19937 rng(seed);
  const std::string alphabet = order == kit::KeyOrder::Numeric ? std::string(" -0123.", 7)
                                                               : std::string("AB\0\xFF -z", 7);
  std::vector<std::string> keys;
  for (size_t i = 0; i < n; ++i) {
    std::string k(kit::kTermLen, ' ');
    if (order == kit::KeyOrder::Numeric) {
      k[0] = rng() % 2 ? '-' : ' ';
      for (int p = 26; p < kit::kTermLen; ++p) k[static_cast<size_t>(p)] = alphabet[rng() % alphabet.size()];
    } else if (i % 97 == 96) {
      k.assign(kit::kTermLen, '\xFF');
    } else {
      for (int p = 0; p < 4; ++p) k[static_cast<size_t>(p)] = alphabet[rng() % alphabet.size()];
    }
    keys.push_back(shape == Shape::AllEqual ? Key("SAME") : k);
  }
  auto less = [order](const std::string& a, const std::string& b) {
    return kit::CompareKeys(order, U(a), U(b)) < 0;
  };
  if (shape == Shape::Ascending) std::sort(keys.begin(), keys.end(), less);
  if (shape == Shape::Descending) std::sort(keys.rbegin(), keys.rend(), less);
  std::vector<std::string> recs;
  for (size_t i = 0; i < n; ++i)
    recs.push_back(TermRec(keys[i], static_cast<uint16_t>(100 + i % 50), static_cast<int32_t>(i * 10),
                           static_cast<uint16_t>(i % 65536), static_cast<uint16_t>(i / 65536)));
  return recs;
}

inline std::string Join(const std::vector<std::string>& recs, size_t from = 0,
                        size_t to = static_cast<size_t>(-1)) {
  std::string out;
  to = std::min(to, recs.size());
  for (size_t i = from; i < to; ++i) out += recs[i];
  return out;
}

}  // namespace termfix
