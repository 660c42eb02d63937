/*
 * Takes decomposed expressions apart by position: mass, linear and rest for an equation, offset
 * and linear for an observable. The sums that put them together again read the same operands.
 */
#include "xform/decomposed_terms.hpp"

#include "mf/arithmetic.hpp"
#include "mf/model_error.hpp"
#include "xform/messages.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;

namespace {

Operands const& joined_terms(Expression const& e, std::size_t count) {
  Operands const& terms = e.get<Join>().operands;
  // Only a shortage is an error; operands beyond `count` are accepted and ignored by the callers
  // that pick by position.
  if (terms.size() < count) throw ModelError(ds::TooFewTerms(e, count, terms.size()));
  return terms;
}

}  // namespace

ResidualTerms residual_terms(Equation const& equation) {
  Operands const& terms = joined_terms(equation.expression, 3);
  return {terms[0], terms[1], terms[2]};
}

Expression whole_residual(Equation const& equation) {
  // Sums however many operands there are, without the check for three.
  return Op(lang::core::op::Id::sum, equation.expression.get<Join>().operands);
}

ObservableTerms observable_terms(Observable const& observable) {
  Operands const& terms = joined_terms(observable.expression, 2);
  return {terms[0], terms[1]};
}

Expression observable_expression(Observable const& observable) {
  // An observable without the flag need not be a Join, so it is returned before its terms are
  // read.
  if (!observable.flags.has(ObservableFlag::decomposed)) return observable.expression;
  auto const [offset, linear] = observable_terms(observable);
  return offset + linear;
}

}  // namespace corvanta::compiler::core
