/*
 * Turns an equation into its block row by splitting the residual into derivative, linear and
 * remaining terms and reading the coefficients off each group by differentiation. The builder is
 * set up once and then only read: one of its differentiators works by the given variables, the
 * other by the time derivatives of the states.
 */
#include "context/expanded_equation.hpp"

#include "mf/arithmetic.hpp"
#include "mf/search.hpp"
#include "xform/decompose_system.hpp"
#include "xform/decomposed_terms.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;

ExpandedEquationBuilderData::ExpandedEquationBuilderData(ValuePathSet const& statePaths,
                                                         VarSet const& variables, ExpressionType const& types,
                                                         IdDifferentiator const& idDifferentiator)
    : expressionType(types),
      derivativeDifferentiator(derivative_differentiator(statePaths, types, idDifferentiator)) {
  differentiator.expressionType(types);
  differentiator.idDifferentiator(idDifferentiator);
  differentiator.vars(variables);
}

ExpandedEquation expand_equation(ExpandedEquationBuilderData const& builder, Equation const& equation) {
  ResidualTerms const terms = residual_terms(equation);
  ExpandedEquationData data{.size = {0, 1},
                            .flags = equation.flags,
                            .origins = deep_origin(equation.expression),
                            .isSlf = hasFlag(equation.flags, slf_flag_id()),
                            .isSwitchedLinear = hasFlag(equation.flags, switched_linear_flag_id())};
  lang::core::Type const type = builder.expressionType(terms.mass);
  // A tuple gets no blocks: its row keeps the size {0, 1} and carries only the flags and origins
  // filled in above.
  if (type.isTuple()) return ExpandedEquation(std::move(data));

  // For x' + 2*x - u the derivative stays on the left, so the linear part 2*x - u is negated and
  // gives -2 for x and 1 for u. Without x' the coefficients stay 2 and -1.
  auto const onTheRight = [&](Expression const& term) {
    return terms.hasMass() ? -as_array(term, type) : as_array(term, type);
  };
  data.size = type.size();
  data.expression = as_array(whole_residual(equation), type);
  data.massCoefficients = mass_coefficients(builder.derivativeDifferentiator, as_array(terms.mass, type));
  data.aCoefficients = simplified_derivatives(builder.differentiator, onTheRight(terms.linear));
  data.fExpression = onTheRight(terms.rest);
  // Taken from the term after its sign change, so that the derivatives agree with `fExpression`.
  data.dxfCoefficients = simplified_derivatives(builder.differentiator, data.fExpression);
  return ExpandedEquation(std::move(data));
}

}  // namespace corvanta::compiler::core
