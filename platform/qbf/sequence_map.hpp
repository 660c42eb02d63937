#pragma once

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/container_hash/hash.hpp>

#include "qbf/hash.hpp"

namespace qbf {

/// Throws the `std::out_of_range` "Unable to find key in unordered_map." of every failed keyed lookup, which
/// also carries `boost::exception`, as the lookups of Boost's maps throw it.
[[noreturn]] void throw_missing_key();
/// Throws the same from a handler, with the exception being handled nested in it, so that
/// `std::rethrow_if_nested` throws the cause of the failed lookup.
[[noreturn]] void throw_missing_key_with_cause();

/// A map that keeps its entries in the order of insertion, and whose copies share them until one changes.
///
/// Non-const `begin`, `end` and `find` copy shared entries first: to read, use `lookup` or a const map.
/// Keys must not be changed through them. Maps that share entries may live on different threads.
template <class K, class V, class Hash = boost::hash<K>, class KeyEqual = std::equal_to<K>>
class SequenceMap {
 public:
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;
  static constexpr std::size_t npos = HashIndex::npos;

  SequenceMap() : data_(std::make_shared<Data>()) {}
  SequenceMap(std::initializer_list<value_type> entries) : SequenceMap() {
    for (auto const& entry : entries) insert(entry);
  }
  // No moves: every map owns a body.
  SequenceMap(SequenceMap const&) = default;
  SequenceMap& operator=(SequenceMap const&) = default;

  std::size_t size() const { return data_->entries.size(); }
  bool empty() const { return data_->entries.empty(); }
  const_iterator begin() const { return data_->entries.cbegin(); }
  const_iterator end() const { return data_->entries.cend(); }
  iterator begin() { return detach().entries.begin(); }
  iterator end() { return detach().entries.end(); }

  /// The place of `key` in the sequence, or `npos`.
  std::size_t position(K const& key) const { return data_->position(key, Hash()(key)); }
  value_type const& entry(std::size_t position) const { return data_->entries[position]; }
  bool contains(K const& key) const { return position(key) != npos; }
  const_iterator find(K const& key) const { return begin() + std::min(position(key), size()); }
  iterator find(K const& key) { return begin() + std::min(position(key), size()); }

  /// The value of `key`, or null.
  V const* lookup(K const& key) const {
    std::size_t const i = position(key);
    return i == npos ? nullptr : &entry(i).second;
  }

  /// The value of `key`. Throws `std::out_of_range` if there is none.
  V const& at(K const& key) const {
    V const* const value = lookup(key);
    if (!value) throw_missing_key();
    return *value;
  }

  void reserve(std::size_t count) {
    detach().entries.reserve(count);
    data_->index.reserve(count);
  }

  /// Appends `entry` and returns true, unless its key is there already: the first entry stays.
  bool insert(value_type entry) { return detach().insert(std::move(entry)); }

  /// Inserts the entries of a range whose keys are new before `position`, in their order, and returns their
  /// number. Of a key that the range holds twice the first entry counts. If it throws, the map holds its old
  /// entries.
  template <class Iterator>
  std::size_t insert(const_iterator position, Iterator first, Iterator last) {
    auto const split = static_cast<std::size_t>(position - std::as_const(*this).begin());
    Data& data = detach();
    std::size_t const oldSize = data.entries.size();
    std::vector<std::size_t> hashes;  // Of the entries added, and then of those that they go before.
    try {
      for (; first != last; ++first) {
        hashes.push_back(Hash()(first->first));
        if (!data.insert(*first, hashes.back())) hashes.pop_back();
      }
      if (data.entries.size() == oldSize) return 0;
      for (std::size_t i = split; i < oldSize; ++i) hashes.push_back(Hash()(data.entries[i].first));
    } catch (...) {
      while (data.entries.size() > oldSize) data.popBack(hashes[data.entries.size() - oldSize - 1]);
      throw;
    }
    std::size_t const added = data.entries.size() - oldSize;
    if (split < oldSize) data.moveTail(split, oldSize, hashes);
    return added;
  }

 private:
  struct Data {
    std::vector<value_type> entries;
    HashIndex index;

    std::size_t position(K const& key, std::size_t hash) const {
      return index.find(hash, [&](std::size_t i) { return KeyEqual()(entries[i].first, key); });
    }

    /// Appends `entry`, whose key has `hash`, unless the key is there. If it throws, nothing has changed.
    bool insert(value_type entry, std::size_t hash) {
      if (position(entry.first, hash) != npos) return false;
      index.reserve(entries.size() + 1);
      entries.push_back(std::move(entry));
      index.insert(hash, entries.size() - 1);
      return true;
    }
    bool insert(value_type entry) {
      std::size_t const hash = Hash()(entry.first);
      return insert(std::move(entry), hash);
    }

    /// Removes the last entry, whose key has `hash`.
    void popBack(std::size_t hash) noexcept {
      index.erase(hash, entries.size() - 1);
      entries.pop_back();
    }

    /// Puts the entries from `oldSize` on before those from `split` on. `hashes` are those of their keys, in
    /// that order.
    void moveTail(std::size_t split, std::size_t oldSize, std::vector<std::size_t> const& hashes) noexcept {
      std::size_t const size = entries.size();
      std::size_t const added = size - oldSize;
      std::rotate(entries.begin() + split, entries.begin() + oldSize, entries.end());
      // By way of positions that no entry has, so that none is ever stored twice.
      auto const from = [&](std::size_t k) { return k < added ? oldSize + k : split + k - added; };
      for (std::size_t k = 0; k < hashes.size(); ++k) index.move(hashes[k], from(k), size + from(k));
      for (std::size_t k = 0; k < hashes.size(); ++k) index.move(hashes[k], size + from(k), split + k);
    }
  };

  Data& detach() {
    if (data_.use_count() != 1) data_ = std::make_shared<Data>(*data_);
    return *data_;
  }

  std::shared_ptr<Data> data_;
};

/// A set that keeps its elements in the order of first insertion, and whose copies share them until one
/// changes. Sets that share elements may live on different threads.
template <class K, class Hash = boost::hash<K>>
class SequenceSet {
 public:
  using value_type = K;
  static constexpr std::size_t npos = HashIndex::npos;

  SequenceSet() : data_(std::make_shared<Data>()) {}

  std::size_t size() const { return data_->elements.size(); }
  bool empty() const { return data_->elements.empty(); }
  auto begin() const { return data_->elements.cbegin(); }
  auto end() const { return data_->elements.cend(); }
  K const& operator[](std::size_t position) const { return data_->elements[position]; }

  /// The place of `element` in the sequence, or `npos`.
  std::size_t position(K const& element) const { return data_->position(element, Hash()(element)); }
  bool contains(K const& element) const { return position(element) != npos; }

  /// Appends `element` unless it is there already, and returns its place in the sequence.
  std::size_t insert(K const& element) {
    std::size_t const hash = Hash()(element);
    if (std::size_t const found = data_->position(element, hash); found != npos) return found;
    if (data_.use_count() != 1) data_ = std::make_shared<Data>(*data_);
    data_->index.reserve(size() + 1);
    data_->elements.push_back(element);
    data_->index.insert(hash, size() - 1);
    return size() - 1;
  }

 private:
  struct Data {
    std::vector<K> elements;
    HashIndex index;

    std::size_t position(K const& element, std::size_t hash) const {
      return index.find(hash, [&](std::size_t i) { return elements[i] == element; });
    }
  };

  std::shared_ptr<Data> data_;
};

}  // namespace qbf
