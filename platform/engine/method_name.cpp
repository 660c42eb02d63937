/*
 * Turns the method list into a table of names, built on the first call of get(), and searches it
 * to turn a name back into an id.
 */
#include "engine/method_name.hpp"

#include <algorithm>
#include <stdexcept>

namespace torvik_engine {

#define TV_NAME(number, name, result, meaning) #name,
DynamicSystemMethodName::DynamicSystemMethodName() : names_{TV_DS_METHODS(TV_NAME)} {}
#undef TV_NAME

DynamicSystemMethodName const& DynamicSystemMethodName::get() {
  static DynamicSystemMethodName const table;
  return table;
}

TvDsMethodIdTag DynamicSystemMethodName::getDsId(std::string_view name) const {
  auto const found = std::find(names_.begin(), names_.end(), name);
  if (found == names_.end()) throw std::out_of_range("No method is named '" + std::string(name) + "'.");
  // The position is the id: "DXM", found at index 4, gives TV_DS_METHOD_DXM.
  return static_cast<TvDsMethodIdTag>(found - names_.begin());
}

}  // namespace torvik_engine
