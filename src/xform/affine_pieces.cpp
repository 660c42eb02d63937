/*
 * Splits lists of terms into a part without leaves, a part of leaves times coefficients and a
 * remainder, and works on what such a split gives. The split by derivatives is the general one
 * with two fixed tests, so both run the same extractor and keep their results in input order. The
 * exception is built from a remainder that a split left over, and the collector finds the
 * continuous values that a list of terms rests on.
 */
#include "xform/affine_pieces.hpp"

#include "mf/arithmetic.hpp"
#include "mf/extract.hpp"
#include "mf/model_error.hpp"
#include "xform/messages.hpp"
#include "xform/term_tests.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;

Expression value_or_constant(boost::optional<Expression> const& term, lang::core::Type const& type) {
  return term ? *term : zeros(type);
}

AffinePieces extract_affine_pieces(Terms const& inputs, AnalysedSystem const& analysed,
                                   ExpressionTest const& coefficientTest, ExpressionTest const& leafTest,
                                   SecondaryVariableFactory* pieces) {
  // The extractor needs a factory argument even when pieces are written in place, so this empty
  // one stands in for a null `pieces`.
  SecondaryVariableFactory unused{SecondaryVariableFactoryBuilder({})};
  bool const inlinePieces = pieces == nullptr;
  ExtractAffineTerm const extract =
      system_extractor(analysed.system.values, analysed.types, coefficientTest, leafTest,
                       inlinePieces ? unused : *pieces, inlinePieces, false);
  AffinePieces parts;
  for (auto const& input : inputs) {
    auto [offset, linear, remainder] = extract(input);
    parts.independentParts.push_back(std::move(offset));
    parts.affineParts.push_back(std::move(linear));
    parts.remainderParts.push_back(std::move(remainder));
  }
  return parts;
}

AffinePieces extract_derivative_terms(Terms const& inputs, AnalysedSystem const& analysed,
                                      SecondaryVariableFactory* pieces) {
  Values const& values = analysed.system.values;
  auto const isStateDerivative = [&](Expression const& e) {
    if (!is_dot(e)) return false;
    Expression const& path = e.get<Dot>().operand();
    // Returning false here would let the derivative of a non-state pass as an ordinary term.
    if (!named_value<Continuous>(values, path)) throw ModelError(ds::DerivativeOfNonState(path));
    return true;
  };
  // Only what holds no derivative is offered as a coefficient, so there is nothing left to test.
  auto const isAnything = [](Expression const&) { return true; };
  return extract_affine_pieces(inputs, analysed, isAnything, isStateDerivative, pieces);
}

qbf::MessageException unsupported_mass_matrix_exception(Expression const& remainder, Notes const& notes,
                                                        ListedObject const& equation) {
  std::set<Origin> const origins = deep_origin(remainder);
  boost::optional<Origin> first;
  // This is the first in the order of the set, not in the order of the expression.
  if (!origins.empty()) first = *origins.begin();
  qbf::MessageException exception(ds::UnsupportedMassMatrix());
  add_exception_causes(mapper_from(notes), {first}, exception);
  // An origin can be present and still be null; the equation is named then too.
  if (!first || first->isNull()) exception.addCause(listed_object_cause(equation));
  return exception;
}

void add_continuous_values(Terms const& terms, Values const& values, PathSet& used) {
  // Absent terms are zero and use nothing, so they are dropped before the search, which takes
  // plain expressions.
  std::vector<Expression> present;
  for (auto const& term : terms) {
    if (term) present.push_back(*term);
  }
  UsedValues collect;
  collect.propagator(transient_propagator(values));
  collect.selector(system_selector<true, Continuous>(values));
  collect(present, used);
}

}  // namespace corvanta::compiler::core
