#pragma once

#include <span>

#include "mf/nodes.hpp"

namespace mf::core {

/// The operands `first` up to `stop` of a node.
struct OperandRange {
  std::size_t first = 0;
  std::size_t stop = 0;

  bool empty() const { return first == stop; }
  bool contains(std::size_t i) const { return first <= i && i < stop; }
};

/// The operands in which a real node is jointly linear while its others are held: applying the node to sums
/// of them gives the sum of its applications. Extraction and differentiation both rest on this.
/// Empty for a node that is not of that sort; products are left to the caller, who must pick the factor.
OperandRange linear_operands(Expression const& e);

}  // namespace mf::core
