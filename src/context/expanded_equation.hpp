#pragma once

#include <memory>
#include <set>

#include "context/mass_coefficients.hpp"

namespace corvanta::compiler::core {

/// What `ExpandedEquation` holds; see its accessors.
struct ExpandedEquationData {
  lang::core::ArraySize size;
  mf::core::Expression expression;
  MassCoefficients massCoefficients;
  mf::core::Derivatives aCoefficients;
  mf::core::Expression fExpression;
  mf::core::Derivatives dxfCoefficients;
  mf::core::Flags flags;
  std::set<mf::core::Origin> origins;
  bool isSlf = false;
  bool isSwitchedLinear = false;
};

/// One equation as a block row of M·x' = A·x + B·u + C·t + F. Copies share it.
///
/// With derivative terms, the other terms have moved to the right and so changed their sign; without any,
/// the right-hand side is the residual as it was written. Every expression and block is an array.
class ExpandedEquation {
 public:
  explicit ExpandedEquation(ExpandedEquationData data)
      : data_(std::make_shared<ExpandedEquationData const>(std::move(data))) {}

  lang::core::ArraySize const& size() const { return data_->size; }
  /// The whole residual.
  mf::core::Expression const& expression() const { return data_->expression; }
  MassCoefficients const& massCoefficients() const { return data_->massCoefficients; }
  /// The blocks of A, B and C.
  mf::core::Derivatives const& aCoefficients() const { return data_->aCoefficients; }
  mf::core::Expression const& fExpression() const { return data_->fExpression; }
  /// The derivatives of F by the states, real discrete values, inputs, time and subsystem values.
  mf::core::Derivatives const& dxfCoefficients() const { return data_->dxfCoefficients; }
  mf::core::Flags const& flags() const { return data_->flags; }
  std::set<mf::core::Origin> const& origins() const { return data_->origins; }
  bool isSlf() const { return data_->isSlf; }
  bool isSwitchedLinear() const { return data_->isSwitchedLinear; }

 private:
  std::shared_ptr<ExpandedEquationData const> data_;
};

/// What the expansions of all equations of a system share. It serves one thread.
struct ExpandedEquationBuilderData {
  ExpandedEquationBuilderData(ValuePathSet const& statePaths, mf::core::VarSet const& variables,
                              mf::core::ExpressionType const& types,
                              mf::core::IdDifferentiator const& idDifferentiator);

  mf::core::ExpressionType expressionType;
  mf::core::Differentiate differentiator;
  mf::core::Differentiate derivativeDifferentiator;
};

/// Throws `qbf::BadGet` unless the equation is a Join, and a `ModelError` if that has fewer than three terms.
ExpandedEquation expand_equation(ExpandedEquationBuilderData const& builder,
                                 mf::core::Equation const& equation);

}  // namespace corvanta::compiler::core
