#pragma once

#include <vector>

#include "mf/differentiate.hpp"
#include "mf/evaluate.hpp"

namespace test {

/// Numbers for the atoms of a system, at which the constant evaluator works its expressions out.
struct Point {
  mf::core::Values values;
  boost::unordered_map<mf::core::Var, lang::core::Constant> atoms;
  lang::core::ExternalFunctionResolver resolver;

  /// Gives a number to a path, a `Dot` or time.
  void set(mf::core::Expression const& atom, lang::core::Constant value);

  mf::core::ExpressionEvaluator evaluator() const;
  std::vector<double> operator()(mf::core::Expression const& e) const;
  /// The derivative of `e` by central differences, column by column.
  std::vector<double> differences(mf::core::Expression const& e, mf::core::Var const& variable) const;
};

}  // namespace test
