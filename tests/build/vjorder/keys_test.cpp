// The key orders: the numeric order's cases from the extractor's layout, and the
// sort key of the sort and merge against the comparison it stands for, over
// keys full of the bytes that matter (00h, FFh, "-", blank); and the stable key
// sort of the sort and merge against a plain stable sort by that comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "build/common/keys.h"
#include "build/common/keysort.h"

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

// Keys that share long beginnings, so that groups of equal first words (and
// equal second and third words) are large enough to be radix-sorted in turn
// and small enough to be compared; each record's header holds its input place,
// which shows that equal keys keep their order.
template <kit::KeyOrder kOrder>
void CheckKeySorter(size_t n, int variety, unsigned seed) {
  std::mt19937 rng(seed);
  const std::string bytes("\0\xFF -A0.", 7);
  std::vector<unsigned char> in(n * kit::kTermRecSize), out(in.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char* r = &in[i * kit::kTermRecSize];
    std::memcpy(r, &i, sizeof i < 10 ? sizeof i : 10);
    std::string key = Key(rng() % 2 ? "-PREFIX" : "PREFIX");
    for (int at : {7, 12, 15, 22, 26, 29})   // inside each word of the sort key
      if (static_cast<int>(rng() % 8) < variety) key[static_cast<size_t>(at)] = bytes[rng() % bytes.size()];
    std::memcpy(r + kit::kWrdDataSize, key.data(), kit::kTermLen);
  }
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&in](size_t a, size_t b) {
    return kit::CompareTermRecords(kOrder, &in[a * kit::kTermRecSize], &in[b * kit::kTermRecSize]) < 0;
  });
  kit::KeySorter<kOrder> sorter;
  sorter.Sort(in.data(), n, out.data());
  for (size_t i = 0; i < n; ++i)
    ASSERT_EQ(0, std::memcmp(&out[i * kit::kTermRecSize], &in[order[i] * kit::kTermRecSize], kit::kTermRecSize))
        << "record " << i << " of " << n << ", variety " << variety;
}

TEST(KeySorter, StableOrderOfTheComparison) {
  struct Case {
    size_t n;
    int variety;   // in eighths: how often a key differs at each checked place
  };
  const Case kCases[] = {{1, 4}, {2, 0}, {300, 0}, {300, 1}, {4500, 1}, {4500, 4}, {20000, 2}, {20000, 8}};
  unsigned seed = 1;
  for (const Case& c : kCases) {
    CheckKeySorter<kit::KeyOrder::Character>(c.n, c.variety, seed++);
    CheckKeySorter<kit::KeyOrder::Numeric>(c.n, c.variety, seed++);
  }
}

}  // namespace
