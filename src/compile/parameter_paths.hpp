#pragma once

#include <vector>

#include "mf/system.hpp"

namespace corvanta::compiler::core {

/// The paths of the parameters of `system`, in value order.
inline std::vector<lang::core::ValuePath> parameter_paths(mf::core::System const& system) {
  std::vector<lang::core::ValuePath> paths;
  for (auto const& [path, value] : system.values) {
    if (value.is<mf::core::Parameter>()) paths.push_back(path);
  }
  return paths;
}

}  // namespace corvanta::compiler::core
