#pragma once

#include <memory>
#include <string_view>

#include "qbf/table_string.hpp"
#include "units/units.hpp"

namespace corvanta::compiler::core {

/// Keeps texts for C records, each distinct text once. Copies share one store, which one thread may add to.
class StringTable {
 public:
  StringTable();
  // No moves: every table has a store.
  StringTable(StringTable const&) = default;
  StringTable& operator=(StringTable const&) = default;

  /// The text in UTF-8 with a NUL after it, valid as long as the store. What is ill-formed becomes U+FFFD.
  char const* operator()(std::string_view utf8);
  char const* operator()(std::u16string_view text);
  char const* operator()(unit_manager::UnitExpression const& unit) { return (*this)(unit.text().view()); }
  /// For paths and message ids.
  template <class Name>
  char const* operator()(qbf::TextualName<Name> const& name) {
    return (*this)(name.view());
  }

 private:
  class Store;
  std::shared_ptr<Store> store_;
};

}  // namespace corvanta::compiler::core
