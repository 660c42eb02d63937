/*
 * Builds the records for the initial equations in two splits: the first separates the derivative
 * terms, the second tests whether what is left is affine in the unknowns. An equation that fails
 * the first split ends the whole build before any record is made.
 */
#include "context/icr_data.hpp"

#include "mf/arithmetic.hpp"
#include "xform/affine_pieces.hpp"
#include "xform/term_tests.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;

namespace {

/// Accepts the real discrete values too, since they are solved for at the start.
ExpressionTest is_admissible_leaf(AnalysedSystem const& analysed) {
  // The test holds a reference to `analysed` and so must not outlive it. Discrete values of
  // another ground type than real are not admitted by the second condition.
  return [&analysed, isDynamic = is_dynamic_leaf(analysed.system.values)](Expression const& e) {
    return isDynamic(e) || (named_value<DiscreteExplicit>(analysed.system.values, e) &&
                            ground_type(analysed.types(e)) == lang::core::type::Id::real);
  };
}

}  // namespace

qbf::SharedVector<ICRData> CreateICRDataVector(AnalysedSystem const& analysed, ValuePathSet const& statePaths,
                                               IdDifferentiator const& idDifferentiator) {
  auto const& equations = analysed.system.initial_equations;
  if (equations.empty()) return {};

  // The system can no longer gain values, so the pieces of its intermediates are written out.
  AffinePieces const derivatives = extract_derivative_terms(residuals_of(equations), analysed);
  for (std::size_t i = 0; i < equations.size(); ++i) {
    if (auto const& remainder = derivatives.remainderParts[i]) {
      throw unsupported_mass_matrix_exception(*remainder, analysed.system.notes,
                                              {"initial equation", i, equations[i].expression});
    }
  }
  // Works on what the first split left over, so a derivative cannot turn up as a remainder here;
  // `linear` must therefore check for mass separately.
  AffinePieces const unknowns = extract_affine_pieces(
      derivatives.independentParts, analysed,
      variability_at_most(variability::Id::parameter, analysed.variabilities), is_admissible_leaf(analysed));
  Differentiate const byDerivatives = derivative_differentiator(statePaths, analysed.types, idDifferentiator);

  qbf::SharedVector<ICRData> records;
  for (std::size_t i = 0; i < equations.size(); ++i) {
    lang::core::Type const type = analysed.types(equations[i].expression);
    auto const& mass = derivatives.affineParts[i];
    // A tuple has no rows to put coefficients into.
    bool const hasRows = mass && !type.isTuple();
    // For 2*x' + p*x the block of x is 2, the residual is p*x, and the derivative alone makes
    // `linear` false. For x*x - 1 there is no mass, but a remainder, so it is not linear either.
    // An equation of derivative terms only has no independent part, and its residual becomes a
    // constant of the equation's type.
    records.push_back({.massCoefficients = hasRows ? mass_coefficients(byDerivatives, as_array(*mass, type))
                                                   : MassCoefficients(),
                       .residual = value_or_constant(derivatives.independentParts[i], type),
                       .linear = !mass && !unknowns.remainderParts[i],
                       .size = scalar_count(type),
                       .origins = deep_origin(equations[i].expression),
                       .flags = equations[i].flags});
  }
  return records;
}

}  // namespace corvanta::compiler::core
