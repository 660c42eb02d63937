#pragma once

#include <cstddef>

namespace exec::core {

/// The size of one function.
struct FunctionStatistics {
  std::size_t operations = 0;  ///< The instructions of its scalar program.
  std::size_t results = 0;     ///< The scalars that it gives.
};

}  // namespace exec::core
