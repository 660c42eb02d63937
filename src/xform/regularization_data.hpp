#pragma once

#include <vector>

#include "method/types.hpp"
#include "mf/differentiate.hpp"
#include "units/units.hpp"

namespace corvanta::compiler::core {

/// The constant blocks of the decomposed observables y = A·x + B·u + C·t + D, each in SI base units.
///
/// In a scalable build a block row is one observable's A, B, C and D. Otherwise there is one per state, which
/// holds that state's rows of AᵀA, AᵀB, AᵀC and AᵀD summed over the observables, or nothing unless an
/// equation carries "SLF". All five vectors have one entry per block row.
struct RegularizationData {
  RegularizationData() = default;
  /// `system` is decomposed, and `secondaryValues` are those that `idDifferentiator` refers to.
  /// Throws a `ModelError` for a block that has no constant value.
  RegularizationData(mf::core::System const& system, unit_manager::Context const& unitContext,
                     mf::core::IdDifferentiator const& idDifferentiator,
                     mf::core::Values const& secondaryValues, VarSizePairs const& statePairs,
                     mf::core::ExpressionType const& types,
                     lang::core::ExternalFunctionResolver const& resolver, bool isScalableBuild);

  std::vector<mf::core::Derivatives> qx;  ///< By state or subsystem value.
  std::vector<mf::core::Derivatives> qu;  ///< By input.
  std::vector<mf::core::Derivatives> qt;  ///< The time column, under time.
  std::vector<mf::core::Derivatives> q1;  ///< The constant column, under time too.
  std::vector<std::size_t> rowSizes;
};

}  // namespace corvanta::compiler::core
