/*
 * Prints paths and variables as text, with a dot between an instance and its path.
 */
#include "mf/variable.hpp"

#include <ostream>

namespace mf::core {

std::ostream& operator<<(std::ostream& out, SubsystemValuePath const& path) {
  return out << path.instance << '.' << path.path;
}

std::ostream& operator<<(std::ostream& out, GeneralValuePath const& path) {
  path.visit([&](auto const& held) { out << held; });
  return out;
}

std::ostream& operator<<(std::ostream& out, Var const& variable) {
  auto const* const value = variable.getIf<GeneralValuePathVar>();
  // One apostrophe per order: `x` at order 0, `x'` at order 1.
  return value ? out << value->path << std::string(value->order, '\'') : out << "time";
}

}  // namespace mf::core
