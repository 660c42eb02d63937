#pragma once

#include <set>

#include "xform/analysed_system.hpp"

namespace corvanta::compiler::core {

/// A constraint equation.
struct CERData {
  /// As the system holds it.
  mf::core::Expression residual;
  /// Whether it is linear in the continuous values, with coefficients of constants and parameters.
  bool linear = false;
  /// The number of scalar elements.
  std::size_t size = 0;
  std::set<mf::core::Origin> origins;
  mf::core::Flags flags;
};

/// One record per constraint equation, in order.
qbf::SharedVector<CERData> CreateCERDataVector(AnalysedSystem const& analysed);

}  // namespace corvanta::compiler::core
