#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/method_ids.h"

namespace torvik_engine {

/// The tables of names and result kinds are filled by position, so row k of the list must carry the number k.
constexpr bool method_rows_are_in_order() {
#define TV_NUMBER(number, name, result, meaning) number,
  constexpr std::array<int, TV_DS_NUM_METHODS> numbers{TV_DS_METHODS(TV_NUMBER)};
#undef TV_NUMBER
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    if (numbers[k] != static_cast<int>(k)) return false;
  }
  return true;
}
static_assert(method_rows_are_in_order(), "The rows of TV_DS_METHODS must be numbered 0, 1, 2, ... in order");

/// The kind of container that holds the method's result.
constexpr TvDsResultKind result_kind(TvDsMethodIdTag id) {
#define TV_RESULT_KIND(number, name, result, meaning) TV_DS_RESULT_##result,
  constexpr std::array<TvDsResultKind, TV_DS_NUM_METHODS> table{TV_DS_METHODS(TV_RESULT_KIND)};
#undef TV_RESULT_KIND
  return table.at(id);
}

constexpr bool is_pattern_method(TvDsMethodIdTag id) { return result_kind(id) == TV_DS_RESULT_PATTERN; }

/// The names of the methods: "M_P", "M", and so on. It may be used while the process is being loaded.
class DynamicSystemMethodName {
 public:
  static DynamicSystemMethodName const& get();

  std::string const& getName(TvDsMethodIdTag id) const { return names_.at(id); }
  /// Throws a `std::out_of_range` that quotes a name which no method has.
  TvDsMethodIdTag getDsId(std::string_view name) const;

 private:
  DynamicSystemMethodName();

  std::array<std::string, TV_DS_NUM_METHODS> names_;
};

}  // namespace torvik_engine
