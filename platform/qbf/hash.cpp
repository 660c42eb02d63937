/*
 * Hashes blocks of bytes and maintains an open-addressing table with linear probing. Insertion
 * keeps at least half of the slots vacant, so a search for an absent entry ends. Erasing closes
 * the gap instead of leaving a marker.
 */
#include "qbf/hash.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace qbf {

std::size_t hash_bytes(void const* data, std::size_t size) {
  // Starting from the size separates inputs that differ only in trailing zero bytes, because a
  // short last word is padded with zeros.
  std::size_t hash = size;
  for (std::size_t offset = 0; offset < size; offset += sizeof(std::size_t)) {
    std::size_t word = 0;
    std::memcpy(&word, static_cast<char const*>(data) + offset, std::min(sizeof word, size - offset));
    hash = hash_mix(hash, word);
  }
  return hash;
}

void HashIndex::reserve(std::size_t count) {
  if (2 * count <= slots_.size()) return;
  if (count >= vacant / 2) throw std::length_error("too many entries for a hash index");
  auto const old =
      std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(16, std::bit_ceil(2 * count))));
  for (Slot const slot : old) {
    if (slot.position != vacant) place(slot);
  }
}

void HashIndex::erase(std::size_t hash, std::size_t position) noexcept {
  std::size_t const mask = slots_.size() - 1;
  std::size_t hole = find(hash, position);
  // Each later slot of the run moves into the hole, unless that would put it before its home slot.
  for (std::size_t i = (hole + 1) & mask; slots_[i].position != vacant; i = (i + 1) & mask) {
    std::size_t const home = slots_[i].tag & mask;
    // The second form handles a run that wraps: with 16 slots, hole 14 and i 1, home 15 stays but
    // home 14 moves.
    bool const isBetween = hole < i ? hole < home && home <= i : hole < home || home <= i;
    if (isBetween) continue;
    slots_[hole] = slots_[i];
    hole = i;
  }
  slots_[hole] = Slot{};
  --count_;
}

}  // namespace qbf
