#pragma once

#include <functional>

#include <boost/unordered/unordered_map.hpp>
#include <boost/unordered/unordered_set.hpp>

#include "mf/memo.hpp"
#include "mf/secondary.hpp"
#include "mf/simplify.hpp"
#include "mf/typing.hpp"

namespace mf::core {

using VarSet = boost::unordered_set<Var>;

/// The derivatives of one expression. For an expression of m elements and a variable of n, the block is a
/// real array of m by n; it is a scalar only if both are. For a tuple it is the Join of the members' blocks.
using Derivatives = boost::unordered_map<Var, Expression>;

class Differentiate;

/// Gives the derivatives of the value at a path by the variables of a `Differentiate`; others are ignored.
using IdDifferentiator = std::function<Derivatives(Differentiate const&, ValuePath const&)>;

/// Differentiates expressions by a set of variables.
///
/// Conditionals stay conditionals, so a branch that is not taken leaks no NaN. abs, min and max have finite
/// derivatives at their corners. External functions, and lookups by their grids, are differenced centrally.
/// Only what is real has a derivative. An early node raises a `ModelError`.
///
/// The derivative by one element has the same bits whatever other variables there are: a sum's derivative
/// adds up those of its operands in their order, grouped as the sum is. So the rows that a parent
/// differentiates by the states of its instances alone agree with the same rows in a system written out flat.
///
/// One object serves one thread, and differentiates what its inputs share only once; copies are independent.
class Differentiate {
 public:
  ExpressionType const& expressionType() const { return types_; }
  void expressionType(ExpressionType types);
  /// Without one, a path depends on nothing but itself.
  IdDifferentiator const& idDifferentiator() const { return idDifferentiator_; }
  void idDifferentiator(IdDifferentiator function);
  qbf::SequenceSet<Var> const& vars() const { return vars_; }
  void vars(qbf::SequenceSet<Var> variables);
  void vars(VarSet const& variables);

  /// A block for each variable that `e` may depend on.
  Derivatives operator()(Expression const& e) const;
  /// Folds the constants of each block, and drops the blocks that are zero throughout.
  void simplifyDerivatives(Derivatives& derivatives) const;

 private:
  friend class SystemIdDifferentiator;
  struct Walkers;

  ExpressionType types_;
  IdDifferentiator idDifferentiator_;
  qbf::SequenceSet<Var> vars_;
  SimplifyExpression simplify_;
  Memo<Walkers> walkers_;
};

/// The derivatives of `e`, after `simplifyDerivatives`.
inline Derivatives simplified_derivatives(Differentiate const& differentiate, Expression const& e) {
  Derivatives derivatives = differentiate(e);
  differentiate.simplifyDerivatives(derivatives);
  return derivatives;
}

/// A differentiator that knows the intermediates of `values`.
///
/// Their derivatives by `variables` are named through `factory` at once, and its typer knows those names. Its
/// id differentiator adds no value later, outlives it, and may be called from several threads; asked by a
/// variable that it was not prepared for, it differentiates the definitions inline.
/// With `simplify` the named blocks go through `simplifyDerivatives`. With `independentIntermediates`, an
/// intermediate that is one of the variables is not followed.
Differentiate system_differentiator(Values const& values, SecondaryVariableFactory& factory,
                                    VarSet const& variables, ExternalFunctionResolver const& resolver,
                                    bool simplify, bool independentIntermediates,
                                    SubsystemSymbolTyper const& typer);

}  // namespace mf::core
