/*
 * Holds an immutable text behind one pointer to a counted block, so a copy costs one increment and
 * many comparisons end at the pointer or the hash. Construction from characters makes the block;
 * copies, moves and assignment only pass the pointer on, and the last holder to go frees it. A
 * null pointer stands for the empty text throughout. The template at the end wraps such a text and
 * forwards to it.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace qbf {

/// An immutable text that is one pointer to copy and carries its hash.
class TableString {
 public:
  TableString() = default;
  TableString(std::string_view text);
  TableString(std::string const& text) : TableString(std::string_view(text)) {}
  TableString(char const* text) : TableString(std::string_view(text)) {}
  TableString(TableString const& other) noexcept : body_(other.body_) {
    // Relaxed order is enough, because `other` holds a reference during the copy and so keeps the
    // block alive.
    if (body_) body_->count.fetch_add(1, std::memory_order_relaxed);
  }
  TableString(TableString&& other) noexcept : body_(std::exchange(other.body_, nullptr)) {}
  // Taking `other` by value serves copy and move alike; the former body leaves with the parameter,
  // even on self-assignment.
  TableString& operator=(TableString other) noexcept {
    std::swap(body_, other.body_);
    return *this;
  }
  ~TableString() {
    // The holder that sees 1 is the last. Its acquire pairs with the release of the earlier
    // decrements, so their use of the block is over before it is freed.
    if (body_ && body_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(body_);
  }

  bool empty() const { return !body_; }
  std::string_view view() const {
    return body_ ? std::string_view(reinterpret_cast<char const*>(body_ + 1), body_->size) : "";
  }
  std::string str() const { return std::string(view()); }

  friend std::size_t hash_value(TableString const& text) { return text.body_ ? text.body_->hash : 0; }
  friend bool operator==(TableString const& a, TableString const& b) {
    // Different hashes settle the matter without reading characters; equal ones may be a
    // collision, so the characters decide.
    return a.body_ == b.body_ || (hash_value(a) == hash_value(b) && a.view() == b.view());
  }

 private:
  /// The characters follow it in the same allocation.
  struct Body {
    std::atomic<std::uint32_t> count;
    std::uint32_t size;
    std::size_t hash;
  };
  static void destroy(Body* body) noexcept;

  Body* body_ = nullptr;
};

std::ostream& operator<<(std::ostream& out, TableString const& text);

/// The base of a name that is nothing but a text: gives `Name` its equality, hash and stream output.
template <class Name>
class TextualName {
 public:
  bool empty() const { return text_.empty(); }
  TableString const& text() const { return text_; }
  std::string_view view() const { return text_.view(); }
  std::string str() const { return text_.str(); }

  friend bool operator==(Name const& a, Name const& b) { return a.text() == b.text(); }
  friend std::size_t hash_value(Name const& name) { return hash_value(name.text()); }
  friend std::ostream& operator<<(std::ostream& out, Name const& name) { return out << name.text(); }

 protected:
  TextualName() = default;
  explicit TextualName(TableString text) : text_(std::move(text)) {}

 private:
  TableString text_;
};

}  // namespace qbf
