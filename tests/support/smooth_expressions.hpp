#pragma once

#include <vector>

#include "mf/arithmetic.hpp"
#include "support/random.hpp"

namespace test {

/// Makes random real expressions that stay smooth and of moderate size while their atoms are near 1, so that
/// differences can check their derivatives. About half of the nodes are linear, and some are shared.
class SmoothExpressions {
 public:
  using Expression = mf::core::Expression;
  using Type = lang::core::Type;

  explicit SmoothExpressions(Random& random) : random_(random) {}

  /// Lets later expressions use a real atom, or a boolean scalar that does not move with any atom.
  void addAtom(Expression atom, Type type) { atoms_.push_back({std::move(atom), std::move(type)}); }
  void addPredicate(Expression predicate) { predicates_.push_back(std::move(predicate)); }

  /// A scalar, or a matrix of up to 3 by 2.
  Type type();
  /// Numbers between 0.5 and 1.5.
  lang::core::Constant constant(Type const& type);
  Expression operator()(Type const& type, int depth);

 private:
  struct Typed {
    Expression e;
    Type type;
  };

  Expression leaf(Type const& type);
  Expression elementwise(Type const& type, int depth);
  Expression structural(Type const& type, int depth);
  Expression fitted(Typed const& source, Type const& type);

  Random& random_;
  std::vector<Typed> atoms_;
  std::vector<Typed> made_;
  std::vector<Expression> predicates_;
};

}  // namespace test
