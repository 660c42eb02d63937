/*
 * Interns texts and hands out pointers to their stored copies. Every overload ends in
 * `Store::intern`, which looks a text up by hash and appends it only if it is new.
 */
#include "method/string_table.hpp"

#include <algorithm>
#include <deque>
#include <string>

#include "qbf/hash.hpp"
#include "qbf/text.hpp"

namespace corvanta::compiler::core {

class StringTable::Store {
 public:
  char const* intern(std::string_view text) {
    std::size_t const hash = qbf::hash_bytes(text.data(), text.size());
    // Texts with equal hashes are told apart by comparing them in full.
    std::size_t const found = index_.find(hash, [&](std::size_t i) { return texts_[i] == text; });
    if (found != qbf::HashIndex::npos) return texts_[found].c_str();
    texts_.emplace_back(text);
    // The index holds positions in `texts_`, so the text must be appended first.
    index_.insert(hash, texts_.size() - 1);
    return texts_.back().c_str();
  }

 private:
  std::deque<std::string> texts_;  // It never moves its elements.
  qbf::HashIndex index_;
};

StringTable::StringTable() : store_(std::make_shared<Store>()) {}

char const* StringTable::operator()(std::string_view utf8) {
  // ASCII is valid UTF-8 as it stands and is stored directly; other text goes through UTF-16 and
  // back, which replaces what is ill-formed.
  bool const isAscii = std::all_of(utf8.begin(), utf8.end(), [](unsigned char c) { return c < 0x80; });
  return isAscii ? store_->intern(utf8) : (*this)(qbf::utf8_string_to_ustring(utf8));
}

char const* StringTable::operator()(std::u16string_view text) {
  return store_->intern(qbf::ustring_to_utf8_string(text));
}

}  // namespace corvanta::compiler::core
