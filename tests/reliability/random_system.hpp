#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mf/system_builder.hpp"
#include "support/compiled_methods.hpp"
#include "support/point.hpp"
#include "support/smooth_expressions.hpp"

namespace test {

/// A seeded system with arrays, intermediates, modes, parameters and a mass that depends on the states, and
/// one point of it, both as the methods take it and as the constant evaluator does.
class RandomSystem {
 public:
  using Expression = mf::core::Expression;
  using Type = lang::core::Type;

  explicit RandomSystem(std::uint64_t seed);

  /// A random expression over everything that is declared.
  Expression expression(Type const& type, int depth = 2) { return make_(type, depth); }

  mf::core::SystemBuilder model;
  Point point;
  MethodInputs inputs;  ///< Without the derived parameters.
  std::vector<double> slopes;

 private:
  std::string name(char const* stem) { return stem + std::to_string(++names_); }
  Expression place(Expression const& atom, Type const& type, TvDynamicSystemInputId input);
  void declareAtoms();
  void declareDefinitions();
  Expression massTerm(Type const& type);
  void declareEquations();

  Random random_;
  SmoothExpressions make_{random_};
  std::vector<std::pair<Expression, Type>> states_;
  int names_ = 0;
};

}  // namespace test
