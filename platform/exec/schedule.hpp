#pragma once

#include <vector>

#include "exec/graph.hpp"

namespace exec::core {

/// What a function is to do.
struct Goal {
  Graph::Effect effect = Graph::noEffect;
  /// A scalar, an array, or a tuple of those.
  lang::core::Type type;
  /// The elements of the result, or of each of its members.
  std::vector<Elements> results;
  /// The argument through which `Area::table` is reached.
  std::size_t tableArgument = 0;
};

/// The program that has the effect and then writes the results, with nothing of `graph` that these do not
/// need. Each element is computed just before it is stored, so that few values are alive at a time. Long runs
/// that are constant or lie in memory already are copied, and take no steps.
Program schedule(Graph graph, Goal const& goal);

}  // namespace exec::core
