#pragma once

#include "mf/search.hpp"
#include "mf/variability.hpp"

// The leaf and coefficient tests of affine extractions. Those over values hold them as they are now, and
// throw a `ModelError` for a path that names none.
namespace corvanta::compiler::core {

inline bool is_dot(mf::core::Expression const& e) { return e.is<mf::core::Dot>(); }

/// The value that `e` names if it is a path of the system's own and the value is a `Kind`; else null.
template <class Kind>
Kind const* named_value(mf::core::Values const& values, mf::core::Expression const& e) {
  auto const* const path = e.getIf<lang::core::ValuePath>();
  return path ? value_of(values, *path).getIf<Kind>() : nullptr;
}

/// Accepts states and subsystem values.
mf::core::ExpressionTest is_continuous_leaf(mf::core::Values const& values);
/// Accepts states, subsystem values, inputs and time.
mf::core::ExpressionTest is_dynamic_leaf(mf::core::Values const& values);

mf::core::ExpressionTest variability_at_most(mf::core::variability::Id level,
                                             mf::core::ExpressionVariability const& variabilities);

}  // namespace corvanta::compiler::core
