#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qbf {

/// `seed` with `value` mixed in. Hashes come from content alone, so they are the same in every run.
constexpr std::size_t hash_mix(std::size_t seed, std::size_t value) {
  std::size_t h = (seed ^ value) * 0x9e3779b97f4a7c15U + (seed << 7 | seed >> 57);
  h = (h ^ h >> 32) * 0xd6e8feb86659fd93U + 1;
  return h ^ h >> 29;
}

std::size_t hash_bytes(void const* data, std::size_t size);

/// Finds positions in a sequence that its owner keeps, by the hashes of the elements.
/// It is one flat table, so that a lookup touches one cache line and a copy is one block.
class HashIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  /// The position stored under `hash` that `matches` accepts, or `npos`.
  template <class Predicate>
  std::size_t find(std::size_t hash, Predicate matches) const {
    if (slots_.empty()) return npos;
    std::uint32_t const tag = tagOf(hash);
    std::size_t const mask = slots_.size() - 1;
    for (std::size_t i = tag & mask; slots_[i].position != vacant; i = (i + 1) & mask) {
      if (slots_[i].tag == tag && matches(slots_[i].position)) return slots_[i].position;
    }
    return npos;
  }

  /// Adds a position whose element is not indexed yet. If it throws, the index is unchanged.
  void insert(std::size_t hash, std::size_t position) {
    if (2 * (count_ + 1) > slots_.size()) reserve(count_ + 1);
    place({tagOf(hash), static_cast<std::uint32_t>(position)});
    ++count_;
  }

  /// Makes room for `count` positions, after which inserting them cannot fail.
  void reserve(std::size_t count);

  /// Removes a position that is stored under `hash`.
  void erase(std::size_t hash, std::size_t position) noexcept;
  /// Stores under `hash` the position `to` in place of `from`, which no other entry may have meanwhile.
  void move(std::size_t hash, std::size_t from, std::size_t to) noexcept {
    slots_[find(hash, from)].position = to;
  }

 private:
  static constexpr std::uint32_t vacant = UINT32_MAX;
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t position = vacant;
  };

  static std::uint32_t tagOf(std::size_t hash) { return (hash * 0x9e3779b97f4a7c15U) >> 32; }

  /// The slot of a position that is stored under `hash`.
  std::size_t find(std::size_t hash, std::size_t position) const noexcept {
    std::size_t const mask = slots_.size() - 1;
    std::size_t i = tagOf(hash) & mask;
    while (slots_[i].position != position) i = (i + 1) & mask;
    return i;
  }

  void place(Slot slot) {
    std::size_t const mask = slots_.size() - 1;
    std::size_t i = slot.tag & mask;
    while (slots_[i].position != vacant) i = (i + 1) & mask;
    slots_[i] = slot;
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace qbf
