// VjdRecord bytes: written field by field in little-endian, read back, and
// data files that do not end on a record boundary refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build/common/vjd.h"

namespace {

kit::VjdRecord Make(const std::vector<std::pair<int16_t, std::string>>& entries) {
  kit::VjdRecord r;
  for (const auto& e : entries) {
    r.RecHdr.push_back({e.first, static_cast<int16_t>(e.second.size())});
    r.data += e.second;
  }
  r.NumFldsInRec = static_cast<int16_t>(r.RecHdr.size());
  return r;
}

TEST(VjdRecord, EncodesLittleEndianAndDecodesBack) {
  std::string bytes;
  kit::EncodeVjdRecord(Make({{3, "ab"}, {258, std::string(300, 'x')}}), bytes);
  kit::EncodeVjdRecord(Make({}), bytes);
  ASSERT_EQ(bytes.substr(0, 10), std::string("\x02\x00\x03\x00\x02\x00\x02\x01\x2c\x01", 10));
  std::vector<kit::VjdRecord> recs;
  ASSERT_TRUE(kit::DecodeVjdFile(bytes, recs));
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].RecLen(), 2 + 8 + 302);
  EXPECT_EQ(recs[0].Entry(0), "ab");
  EXPECT_EQ(recs[0].RecHdr[1].Num, 258);
  EXPECT_EQ(recs[0].Entry(1), std::string(300, 'x'));
  EXPECT_EQ(recs[1].RecLen(), 2);
}

TEST(VjdRecord, RefusesCutOrImpossibleRecords) {
  std::string good;
  kit::EncodeVjdRecord(Make({{0, "abc"}}), good);
  const std::string cases[] = {
      good.substr(0, good.size() - 1),           // data cut short
      good.substr(0, 1),                          // count cut short
      std::string("\x01\x00\x00\x00\x00\x00", 6), // an entry of length 0
      std::string("\xff\xff", 2),                 // a negative count
      std::string("\x01\x02", 2),                 // 513 entries
  };
  for (const std::string& c : cases) {
    std::vector<kit::VjdRecord> recs;
    EXPECT_FALSE(kit::DecodeVjdFile(good + c, recs)) << c.size();
  }
}

}  // namespace
