#pragma once

#include "mf/rewrite.hpp"

namespace mf::core {

/// The value of a node whose operands are literal constants, or the branch that a literal predicate picks;
/// else the node. What would fail, such as an index out of range, is left for the code that runs it.
Expression fold_node(Expression const& e);

/// Folds every node of an expression. No result changes. One object serves one thread.
struct SimplifyExpression : Rewrite {
  SimplifyExpression() : Rewrite(fold_node) {}
};

}  // namespace mf::core
