/*
 * Builds and frees the single heap block in which a text keeps its count, size, hash and
 * characters.
 */
#include "qbf/table_string.hpp"

#include <cstring>
#include <new>
#include <ostream>
#include <stdexcept>

#include "qbf/hash.hpp"

namespace qbf {

TableString::TableString(std::string_view text) {
  // An empty text stays a null pointer, so it costs no allocation and `empty()` can test the
  // pointer alone.
  if (text.empty()) return;
  if (text.size() > UINT32_MAX) throw std::length_error("a name of more than 4 GiB");
  body_ = new (::operator new(sizeof(Body) + text.size()))
      Body{1, static_cast<std::uint32_t>(text.size()), hash_bytes(text.data(), text.size())};
  std::memcpy(reinterpret_cast<char*>(body_ + 1), text.data(), text.size());
}

void TableString::destroy(Body* body) noexcept { ::operator delete(body); }

std::ostream& operator<<(std::ostream& out, TableString const& text) { return out << text.view(); }

}  // namespace qbf
