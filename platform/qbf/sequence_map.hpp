#pragma once

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include <boost/container_hash/hash.hpp>

#include "qbf/hash.hpp"

namespace qbf {

/// Throws the `std::out_of_range` "Unable to find key in unordered_map." of every failed keyed lookup.
[[noreturn]] void throw_missing_key();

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

  /// Inserts the entries of a range whose keys are new before `position`, and returns their number.
  /// If it throws, the map holds its old entries.
  template <class Iterator>
  std::size_t insert(const_iterator position, Iterator first, Iterator last) {
    auto const split = position - std::as_const(*this).begin();
    std::vector<value_type> const& old = data_->entries;
    auto merged = std::make_shared<Data>();
    for (auto i = old.begin(); i != old.begin() + split; ++i) merged->insert(*i);
    for (; first != last; ++first) {
      if (!contains(first->first)) merged->insert(*first);
    }
    for (auto i = old.begin() + split; i != old.end(); ++i) merged->insert(*i);
    std::size_t const added = merged->entries.size() - old.size();
    data_ = std::move(merged);
    return added;
  }

 private:
  struct Data {
    std::vector<value_type> entries;
    HashIndex index;

    std::size_t position(K const& key, std::size_t hash) const {
      return index.find(hash, [&](std::size_t i) { return KeyEqual()(entries[i].first, key); });
    }

    bool insert(value_type entry) {
      std::size_t const hash = Hash()(entry.first);
      if (position(entry.first, hash) != npos) return false;
      index.reserve(entries.size() + 1);
      entries.push_back(std::move(entry));
      index.insert(hash, entries.size() - 1);
      return true;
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
