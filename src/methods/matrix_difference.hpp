#pragma once

#include "registry/context_functions.hpp"

namespace corvanta::compiler::core {

/// The `MatrixInfoFcn` of the forward differences of a matrix by parameters: row k belongs to its stored
/// entry k. Only a parameter system has entries; any other has the same shape and none.
///
/// The step is relative, so the quotient is taken to be zero where the parameter is 0. A parameter is moved
/// as a whole: the row function, which refers to the context, throws a `ModelError` if a block depends on one
/// of several elements.
struct MatrixDifferenceBuilder {
  MatrixInfo operator()(BuildContext const& context, DependencyValues const& dependencies) const;

  RowMapsFcn rows;
  PairsFcn pairs;
};

}  // namespace corvanta::compiler::core
