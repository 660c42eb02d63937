#pragma once

#include <vector>

#include "corvanta_ds/scalable_build_data.hpp"
#include "method/types.hpp"
#include "mf/differentiate.hpp"
#include "mf/search.hpp"
#include "xform/analysed_system.hpp"

namespace corvanta::compiler::core {

/// The Jacobian that takes the nonlinear intermediates for unknowns of their own, and how linear each
/// equation is. Every flag vector has one flag per scalar element of the equations, in order.
struct ExtendedJacobianData {
  ExtendedJacobianData() = default;
  /// Of a decomposed system. Appends to `intermediates` the derivatives that `idDifferentiator` refers to.
  ExtendedJacobianData(AnalysedSystem const& analysed, IntermediateValues& intermediates,
                       boost::optional<ScalableBuildData> const& scalableBuildData);

  /// The real scalar and array intermediates that are nonlinear as written, in value order, with their
  /// element counts.
  VarSizePairs extractPairs;
  /// Prepared for states, inputs, time and the intermediates of `extractPairs`, which it does not follow.
  mf::core::IdDifferentiator idDifferentiator;

  /// As written, with intermediates taken for unknowns, it is not affine with constant coefficients.
  std::vector<bool> eqNonlinear;
  /// It has no derivative, and is affine with coefficients of modes and parameters that are not all constant.
  std::vector<bool> eqSwitchedLinear;
  /// The same with coefficients of parameters alone.
  std::vector<bool> eqParameterLinear;
  /// It has no derivative, and is affine with coefficients that rest on constants and on parameters other
  /// than the run-time ones alone, also through modes and caches. Never set outside a scalable build.
  std::vector<bool> eqScalableLinear;
  /// The continuous values of the derivative terms, and of the equations whose other terms are not affine in
  /// that way. Outside a scalable build, all states.
  mf::core::PathSet slvVariables;
};

}  // namespace corvanta::compiler::core
