#pragma once

#include "method/types.hpp"
#include "mf/typing.hpp"

namespace corvanta::compiler::core {

/// Appends the values that a `SecondaryVariableFactory` made, which `types` knows, to `intermediates`.
/// Throws `qbf::BadGet` for one that is no intermediate.
inline void add_intermediates(IntermediateValues& intermediates, mf::core::Values const& secondaryValues,
                              mf::core::ExpressionType const& types) {
  for (auto const& [path, value] : secondaryValues) {
    intermediates.insert(
        {path, {value.get<mf::core::Intermediate>().expression, types.symbolTypeFcn()(path)}});
  }
}

}  // namespace corvanta::compiler::core
