#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/method_ids.h"

namespace torvik_engine {

/// Whether the method's result is a `QbSparsityPattern` rather than a vector.
constexpr bool is_pattern_method(TvDsMethodIdTag id) {
#define TV_IS_PATTERN(number, name, isPattern, meaning) isPattern,
  constexpr std::array<bool, TV_DS_NUM_METHODS> table{TV_DS_METHODS(TV_IS_PATTERN)};
#undef TV_IS_PATTERN
  return table.at(id);
}

/// The names of the methods: "M_P", "M", and so on. It may be used while the process is being loaded.
class DynamicSystemMethodName {
 public:
  static DynamicSystemMethodName const& get();

  std::string const& getName(TvDsMethodIdTag id) const { return names_.at(id); }
  /// Throws a `std::out_of_range` that quotes a name which no method has.
  TvDsMethodIdTag getId(std::string_view name) const;

 private:
  DynamicSystemMethodName();

  std::array<std::string, TV_DS_NUM_METHODS> names_;
};

}  // namespace torvik_engine
