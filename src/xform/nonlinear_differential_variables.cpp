#include "xform/nonlinear_differential_variables.hpp"

#include "xform/affine_pieces.hpp"
#include "xform/term_tests.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;

PathSet identify_nonlinear_differential_variables(AnalysedSystem const& analysed) {
  Values const& values = analysed.system.values;
  Terms const residuals = residuals_of(analysed.system.equations);

  qbf::SequenceSet<ValuePath> differentiated;
  auto const recordDotVariable = [&](Expression const& e) {
    if (is_dot(e)) differentiated.insert(e.get<Dot>().operand().get<ValuePath>());
    return is_dot(e);
  };
  AffinePieces const derivatives =
      extract_affine_pieces(residuals, analysed, is_free_of_derivatives(values), recordDotVariable);
  Terms const derivativeResiduals = terms_where(
      residuals, [&](std::size_t i) { return derivatives.affineParts[i] || derivatives.remainderParts[i]; });

  auto const isDifferentiated = [&](Expression const& e) {
    return e.is<ValuePath>() && differentiated.contains(e.get<ValuePath>());
  };
  auto const isDifferentialOrLowVariability = [&](Expression const& e) {
    return isDifferentiated(e) || is_dot(e) || analysed.variabilities(e) < variability::Id::discrete;
  };
  auto const isUndifferentiatedContinuous = [&](Expression const& e) {
    return named_value<Continuous>(values, e) && !isDifferentiated(e);
  };
  AffinePieces const algebraic = extract_affine_pieces(
      derivativeResiduals, analysed,
      contains_expression(isDifferentialOrLowVariability, values, true, ce_intermediate_propagator()),
      isUndifferentiatedContinuous);

  PathSet used;
  add_continuous_values(algebraic.affineParts, values, used);
  add_continuous_values(algebraic.remainderParts, values, used);
  PathSet result;
  for (ValuePath const& path : differentiated) {
    if (used.count(path) != 0) result.insert(path);
  }
  return result;
}

}  // namespace corvanta::compiler::core
