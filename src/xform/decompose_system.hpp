#pragma once

#include <utility>
#include <vector>

#include "mf/search.hpp"
#include "xform/analysed_system.hpp"

namespace mf::core {

/// "SLF": the equation has no derivative, and is affine with coefficients of modes and parameters that are
/// not all constant.
qbf::ZtId const& slf_flag_id();
/// "SWITCHED_LINEAR": its terms without a derivative are affine with coefficients that change at events only.
qbf::ZtId const& switched_linear_flag_id();

/// Splits residuals and observables by how linear their terms are in states, subsystem values, inputs and
/// time.
class DecomposeSystem {
 public:
  DecomposeSystem(ExternalFunctionResolver resolver, SubsystemSymbolTyper typer)
      : resolver_(std::move(resolver)), typer_(std::move(typer)) {}

  /// The first stage of `InternalDsXform`, whose contract gives the result, the sets and the errors.
  /// An intermediate that splits gets one new value per piece.
  System operator()(System const& system, PathSet& lvVariables, PathSet& slvVariables) const;
  System operator()(System const& system) const;

  /// Whether all outputs are affine with constant coefficients, and whether they are so with coefficients
  /// that change at events only.
  static std::pair<bool, bool> observableLinearity(corvanta::compiler::core::AnalysedSystem const& analysed);

  /// Per element of the selected observables: 1 if its observable is affine in the states and subsystem
  /// values with constant coefficients, else 0.
  static std::vector<unsigned char> observableStateLinearity(
      corvanta::compiler::core::AnalysedSystem const& analysed);

 private:
  ExternalFunctionResolver resolver_;
  SubsystemSymbolTyper typer_;
};

}  // namespace mf::core
