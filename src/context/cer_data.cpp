/*
 * Splits the residuals of all constraint equations together into affine parts and remainders, then
 * builds one record per equation, in which the remainder at the same index decides whether the
 * equation counts as linear.
 */
#include "context/cer_data.hpp"

#include "xform/affine_pieces.hpp"
#include "xform/term_tests.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;

qbf::SharedVector<CERData> CreateCERDataVector(AnalysedSystem const& analysed) {
  auto const& equations = analysed.system.constraint_equations;
  Values const& values = analysed.system.values;
  AffinePieces const parts = extract_affine_pieces(
      residuals_of(equations), analysed,
      variability_at_most(variability::Id::parameter, analysed.variabilities), is_continuous_leaf(values));
  ExpressionTest const isFreeOfStates =
      contains_expression(is_continuous_leaf(values), values, false, transient_propagator);

  qbf::SharedVector<CERData> records;
  for (std::size_t i = 0; i < equations.size(); ++i) {
    auto const& [residual, flags] = equations[i];
    auto const& remainder = parts.remainderParts[i];
    // For p*x + sin(t), with parameter p and continuous x, the remainder is sin(t); it holds no
    // continuous value, so the equation still counts as linear. A remainder such as x*x makes it
    // nonlinear.
    records.push_back({.residual = residual,
                       .linear = !remainder || isFreeOfStates(*remainder),
                       .size = scalar_count(analysed.types(residual)),
                       .origins = deep_origin(residual),
                       .flags = flags});
  }
  return records;
}

}  // namespace corvanta::compiler::core
