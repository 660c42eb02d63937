#pragma once

#include "mf/system.hpp"

// Reads the Joins that the decomposition makes. Everything here throws `qbf::BadGet` for what should be a
// Join and is none, and a `ModelError` for one that is too short.
namespace corvanta::compiler::core {

struct ResidualTerms {
  mf::core::Expression mass;    ///< Linear in the time derivatives.
  mf::core::Expression linear;  ///< Linear with constant coefficients.
  mf::core::Expression rest;

  /// Whether the equation has a time derivative; if not, `mass` is a constant of zeros.
  bool hasMass() const { return !mass.is<lang::core::Constant>(); }
};
ResidualTerms residual_terms(mf::core::Equation const& equation);
/// The sum of the terms.
mf::core::Expression whole_residual(mf::core::Equation const& equation);

struct ObservableTerms {
  mf::core::Expression offset;
  mf::core::Expression linear;
};
/// For an observable that is flagged `decomposed`.
ObservableTerms observable_terms(mf::core::Observable const& observable);

/// The value of any observable of a decomposed system.
mf::core::Expression observable_expression(mf::core::Observable const& observable);

}  // namespace corvanta::compiler::core
