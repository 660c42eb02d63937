#pragma once

#include <set>

#include "context/mass_coefficients.hpp"
#include "xform/analysed_system.hpp"

namespace corvanta::compiler::core {

/// An initial equation, as `massCoefficients`·x' + `residual` = 0. It names only values of the system.
struct ICRData {
  /// Empty for an equation of tuple type, which has no rows.
  MassCoefficients massCoefficients;
  /// The terms without a derivative, in the type of the equation.
  mf::core::Expression residual;
  /// Whether it has no derivative and is affine in the continuous values, real discrete values, inputs and
  /// time, with coefficients of constants and parameters.
  bool linear = false;
  /// The number of scalar elements.
  std::size_t size = 0;
  std::set<mf::core::Origin> origins;
  mf::core::Flags flags;
};

/// One record per initial equation, in order. Throws "UnsupportedMassMatrix" for the first that is not affine
/// in its derivatives, and a `ModelError` for a derivative of anything but one of the system's own states.
qbf::SharedVector<ICRData> CreateICRDataVector(AnalysedSystem const& analysed, ValuePathSet const& statePaths,
                                               mf::core::IdDifferentiator const& idDifferentiator);

}  // namespace corvanta::compiler::core
