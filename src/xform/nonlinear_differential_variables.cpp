/*
 * Collects the states whose time derivative occurs in the system, then picks those that meet an
 * undifferentiated state in an equation with a derivative. For the second step the
 * undifferentiated states serve as the leaves of an affine extraction, and the differentiated
 * variables are looked up in the parts it returns. States of instances are judged by the caller's
 * sets, the system's own by the first step.
 */
#include "xform/nonlinear_differential_variables.hpp"

#include <algorithm>
#include <utility>

#include "xform/affine_pieces.hpp"
#include "xform/decomposed_terms.hpp"
#include "xform/term_tests.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;

qbf::SequenceSet<ValuePath> differentiated_variables(System const& system) {
  std::vector<Expression> massTerms;
  for (Equation const& equation : system.equations) {
    ResidualTerms const terms = residual_terms(equation);
    if (terms.hasMass()) massTerms.push_back(terms.mass);
  }
  qbf::SequenceSet<ValuePath> differentiated;
  // The walk follows intermediates, so a derivative that stands in the definition of an
  // intermediate counts as well.
  for_each_node(massTerms, intermediate_propagator(system.values), [&](Expression const& e) {
    if (is_dot(e)) differentiated.insert(e.get<Dot>().operand().get<ValuePath>());
  });
  return differentiated;
}

PathSet identify_nonlinear_differential_variables(AnalysedSystem const& analysed,
                                                  InstanceStates const& instances) {
  Values const& values = analysed.system.values;
  qbf::SequenceSet<ValuePath> const differentiated = differentiated_variables(analysed.system);
  auto const isState = [](auto const& entry) { return entry.second.id() == ValueKind::continuous; };
  // Without an undifferentiated state there is nothing to share a term with. If v and i are the
  // states and both are differentiated, the counts are 2 and 2 and the extraction is skipped.
  if (instances.algebraic.empty() &&
      std::cmp_equal(std::ranges::count_if(values, isState), differentiated.size()))
    return {};

  auto const isDifferentiated = [&](Expression const& e) {
    if (auto const* const path = e.getIf<SubsystemValuePath>())
      return instances.differentiated.count(*path) != 0;
    return e.is<ValuePath>() && differentiated.contains(e.get<ValuePath>());
  };
  auto const isDifferentialOrLowVariability = [&](Expression const& e) {
    return isDifferentiated(e) || is_dot(e) || analysed.variabilities(e) < variability::Id::discrete;
  };
  auto const isUndifferentiatedContinuous = [&](Expression const& e) {
    if (auto const* const path = e.getIf<SubsystemValuePath>()) return instances.algebraic.count(*path) != 0;
    return named_value<Continuous>(values, e) && !isDifferentiated(e);
  };
  Terms derivativeResiduals;
  for (Equation const& equation : analysed.system.equations) {
    // The whole residual goes in, derivative term included, so a coefficient of a derivative that
    // depends on states takes part.
    if (residual_terms(equation).hasMass()) derivativeResiduals.push_back(equation.expression);
  }
  AffinePieces const algebraic = extract_affine_pieces(
      derivativeResiduals, analysed,
      contains_expression(isDifferentialOrLowVariability, values, true, ce_intermediate_propagator()),
      isUndifferentiatedContinuous);

  PathSet used;
  // A term x·z is affine in an undifferentiated z, while x·z² is not, so x has to be looked for in
  // both parts.
  add_continuous_values(algebraic.affineParts, values, used);
  add_continuous_values(algebraic.remainderParts, values, used);
  PathSet result;
  for (ValuePath const& path : differentiated) {
    if (used.count(path) != 0) result.insert(path);
  }
  for (GeneralValuePath const& path : instances.differentiated) {
    if (used.count(path) != 0) result.insert(path);
  }
  return result;
}

}  // namespace corvanta::compiler::core
