// The stable sort of term records by key that the sort and the merge share: the
// sort puts each run of the extract in order with it, the merge each range of
// keys that it has gathered from all runs, in run order.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "build/common/keys.h"
#include "build/common/terms.h"

namespace kit {

// Sorts records by key, equal keys in their order of input. A stable radix
// sort over the 8 bytes of the items' key heads (the class byte and key bytes 0
// to 6), lowest byte first, skips every byte that all keys share; then each
// group of equal heads whose keys differ further is put in order by the rest of
// the key, stably. Keys of many equal words cost no comparisons, and short
// words none at all. The tables grow to the most records sorted at once.
template <KeyOrder kOrder>
class KeySorter {
 public:
  // The n records at `in` are written in key order to `out`.
  void Sort(const unsigned char* in, size_t n, unsigned char* out) {
    if (n == 0) return;
    if (keys_.size() < n) {
      keys_.resize(n);
      items_.resize(n);
      spare_.resize(n);
    }
    size_t count[8][256] = {};
    for (size_t i = 0; i < n; ++i) {
      keys_[i] = MakeSortKey(kOrder, &in[i * kTermRecSize + kWrdDataSize]);
      const uint64_t h = keys_[i].w[0];
      items_[i] = {h, static_cast<uint32_t>(i)};
      for (int b = 0; b < 8; ++b) ++count[b][(h >> (8 * b)) & 0xFF];
    }
    Item* from = items_.data();
    Item* to = spare_.data();
    if (Radix(from, to, n, count)) std::swap(from, to);
    Groups(from, to, n, 1);
    for (size_t i = 0; i < n; ++i)
      std::memcpy(&out[i * kTermRecSize], &in[static_cast<size_t>(from[i].at) * kTermRecSize], kTermRecSize);
  }

 private:
  // A record's place in the input and the first 8 bytes of its sort key, which
  // decide the order of most words.
  struct Item {
    uint64_t head;
    uint32_t at;
  };

  // The items sorted stably by head, byte by byte from the lowest, with the
  // counts of each byte's values; true when they end up in `to`.
  static bool Radix(Item* from, Item* to, size_t n, size_t (&count)[8][256]) {
    bool moved = false;
    for (int b = 0; b < 8; ++b) {
      size_t* c = count[b];
      if (c[(from[0].head >> (8 * b)) & 0xFF] == n) continue;   // one digit for all
      size_t sum = 0;
      for (int d = 0; d < 256; ++d) {
        const size_t k = c[d];
        c[d] = sum;
        sum += k;
      }
      for (size_t i = 0; i < n; ++i) to[c[(from[i].head >> (8 * b)) & 0xFF]++] = from[i];
      std::swap(from, to);
      moved = !moved;
    }
    return moved;
  }

  // Each group of equal heads among n sorted items put in order by the rest of
  // the key; `scratch` has room for n items.
  void Groups(Item* items, Item* scratch, size_t n, int word) {
    for (size_t i = 0; i < n;) {
      size_t j = i + 1;
      while (j < n && items[j].head == items[i].head) ++j;
      if (j - i > 1) Group(items + i, scratch + i, j - i, word);
      i = j;
    }
  }

  // A group whose keys agree in their words before `word`, in input order: a
  // large one by a radix sort of the next word, a small one by comparisons.
  void Group(Item* first, Item* scratch, size_t n, int word) {
    const SortKey& k0 = keys_[first->at];
    bool same = true;
    for (size_t i = 1; i < n && same; ++i) same = keys_[first[i].at] == k0;
    if (same || word > 3) return;
    if (n < kRadixGroup) {
      std::stable_sort(first, first + n, [this](const Item& x, const Item& y) { return keys_[x.at] < keys_[y.at]; });
      return;
    }
    size_t count[8][256] = {};
    for (size_t i = 0; i < n; ++i) {
      const uint64_t h = keys_[first[i].at].w[word];
      first[i].head = h;
      for (int b = 0; b < 8; ++b) ++count[b][(h >> (8 * b)) & 0xFF];
    }
    if (Radix(first, scratch, n, count)) std::memcpy(first, scratch, n * sizeof(Item));
    Groups(first, scratch, n, word + 1);
  }

  static constexpr size_t kRadixGroup = 256;   // fewer are sorted by comparisons
  std::vector<SortKey> keys_;
  std::vector<Item> items_;
  std::vector<Item> spare_;
};

}  // namespace kit
