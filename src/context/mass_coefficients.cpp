/*
 * Sets up differentiation by the first time derivatives of the states, and uses it to read the
 * blocks of a mass matrix row off a linear term.
 */
#include "context/mass_coefficients.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;

Differentiate derivative_differentiator(ValuePathSet const& statePaths, ExpressionType const& types,
                                        IdDifferentiator const& idDifferentiator) {
  // The 1 is the order of the derivative, so the variable is x' and not x.
  qbf::SequenceSet<Var> derivatives;
  for (ValuePath const& path : statePaths) derivatives.insert(Var(path, 1));
  Differentiate differentiate;
  differentiate.expressionType(types);
  differentiate.idDifferentiator(idDifferentiator);
  differentiate.vars(std::move(derivatives));
  return differentiate;
}

MassCoefficients mass_coefficients(Differentiate const& derivativeDifferentiator, Expression const& term) {
  MassCoefficients coefficients;
  // For 3*x' + p*y' this stores 3 under x and p under y.
  for (auto const& [derivative, block] : simplified_derivatives(derivativeDifferentiator, term)) {
    coefficients.emplace(id(derivative).get<ValuePath>(), block);
  }
  return coefficients;
}

}  // namespace corvanta::compiler::core
