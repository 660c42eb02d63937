#pragma once

#include "mf/memo.hpp"
#include "mf/search.hpp"
#include "mf/secondary.hpp"
#include "mf/typing.hpp"

namespace mf::core {

/// Splits an expression into the terms without leaves, the leaves times coefficients, and the rest.
///
/// The leaf test is asked about atoms only (paths, `Dot` and time), and before an intermediate is followed.
/// The coefficient test is asked about operands of the input that hold no leaf.
///
/// It sees through sums, differences, negation, products and quotients with a coefficient, matrix products,
/// transposes, indexing, concatenation, reshaping, replication, summing, `ToArray`, `Extract`, conversions to
/// double, Joins, and conditionals whose predicate is a coefficient. Every part has the type of the input and
/// keeps the tags around it. One object serves one thread, and splits what its inputs share only once.
class ExtractAffineTerm {
 public:
  /// An absent part is zero, and the present ones add up to the input.
  struct Output {
    boost::optional<Expression> offset;
    boost::optional<Expression> linear;
    boost::optional<Expression> remainder;
  };

  /// An extractor that follows no intermediate.
  ExtractAffineTerm(ExpressionType types, ExpressionTest coefficientTest, ExpressionTest leafTest);

  /// An absent input gives three absent parts.
  Output operator()(boost::optional<Expression> const& input) const;

 private:
  friend ExtractAffineTerm system_extractor(Values const&, ExpressionType const&, ExpressionTest,
                                            ExpressionTest, SecondaryVariableFactory&, bool, bool);
  class Walker;

  ExpressionType types_;
  ExpressionTest coefficientTest_;
  ExpressionTest leafTest_;
  boost::optional<Values> values_;
  SecondaryVariableFactory* factory_ = nullptr;
  Memo<Walker> walker_;
};

/// An extractor that follows the intermediates of `values`. One that falls wholly into one part stays a
/// reference to itself. The pieces of one that splits are written in its place if `inlinePieces` is set, and
/// else named by `factory`, which must outlive the extractor. The last flag has no effect.
ExtractAffineTerm system_extractor(Values const& values, ExpressionType const& types,
                                   ExpressionTest coefficientTest, ExpressionTest leafTest,
                                   SecondaryVariableFactory& factory, bool inlinePieces, bool);

}  // namespace mf::core
