// The key orders: the numeric order's cases from the extractor's layout, and the
// sort key of the sort and merge against the comparison it stands for, over
// keys full of the bytes that matter (00h, FFh, "-", blank).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "build/common/keys.h"

namespace {

const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::string Key(const std::string& text) {
  std::string k = text;
  k.resize(30, ' ');
  return k;
}

TEST(KeyOrders, CharacterAndNumericCases) {
  struct Case {
    std::string a, b;
    int character, numeric;   // the sign of a compared with b in each order
  };
  const Case kCases[] = {
      {Key("A"), Key("B"), -1, -1},
      {Key(std::string("A\0", 2)), Key("A"), -1, -1},              // 00h below the blank
      {Key("\xFF"), Key("Z"), 1, 1},                               // bytes are unsigned
      {Key(std::string(29, 'X') + "A"), Key(std::string(29, 'X') + "B"), -1, -1},
      {Key("-                 -10"), Key("-                  -5"), 1, -1},   // -10 before -5
      {Key("-                  -5"), Key("                    3"), 1, -1},   // negative first
      {Key("                   12"), Key("                    3"), 1, 1},
      {Key("-"), Key("0"), -1, -1},                                 // "-" first, whatever follows
      {Key("-"), Key("-"), 0, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(kit::CompareKeys(kit::KeyOrder::Character, U(c.a), U(c.b)), c.character) << c.a << "|" << c.b;
    EXPECT_EQ(kit::CompareKeys(kit::KeyOrder::Numeric, U(c.a), U(c.b)), c.numeric) << c.a << "|" << c.b;
    EXPECT_EQ(kit::CompareKeys(kit::KeyOrder::Numeric, U(c.b), U(c.a)), -c.numeric);
  }
}

TEST(KeyOrders, SortKeyOrdersAsTheComparison) {
  std::mt19937 rng(5);
  const std::string bytes("\0\xFF -A0.", 7);
  for (int i = 0; i < 200000; ++i) {
    std::string a(30, ' '), b(30, ' ');
    for (int p = 0; p < 30; ++p) {
      a[static_cast<size_t>(p)] = bytes[rng() % bytes.size()];
      b[static_cast<size_t>(p)] = rng() % 4 ? a[static_cast<size_t>(p)] : bytes[rng() % bytes.size()];
    }
    for (kit::KeyOrder order : {kit::KeyOrder::Character, kit::KeyOrder::Numeric}) {
      const int c = kit::CompareKeys(order, U(a), U(b));
      const kit::SortKey ka = kit::MakeSortKey(order, U(a)), kb = kit::MakeSortKey(order, U(b));
      ASSERT_EQ(ka < kb, c < 0) << a << "|" << b;
      ASSERT_EQ(ka == kb, c == 0) << a << "|" << b;
    }
  }
}

}  // namespace
