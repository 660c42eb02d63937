#pragma once

#include "mf/rewrite.hpp"

namespace mf::core {

/// Folds the subexpressions that are made of literal constants, and conditionals on such a predicate.
/// No result changes. What would fail, such as an index out of range, is left for the code that runs it.
/// One object serves one thread.
class SimplifyExpression : public Rewrite {
 public:
  SimplifyExpression();
};

}  // namespace mf::core
