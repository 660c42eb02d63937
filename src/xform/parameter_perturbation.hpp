#pragma once

#include <memory>

#include <boost/unordered/unordered_map.hpp>
#include <boost/unordered/unordered_set.hpp>

#include "mf/secondary.hpp"
#include "mf/typing.hpp"

namespace corvanta::compiler::core {

/// Makes copies of expressions in which one parameter p is moved by the step sqrt(eps)·p, for difference
/// quotients. Copies share one record, which several threads may use at once.
class ParameterPerturbation {
 public:
  /// The perturbed copy of an expression, for each perturbed parameter that it depends on.
  using Copies = boost::unordered_map<lang::core::ValuePath, mf::core::Expression>;

  /// An empty handle, which can only be copied and assigned to.
  ParameterPerturbation() = default;
  /// Names through `factory` the steps, the perturbed parameters, and the perturbed copies of the derived
  /// parameters and intermediates of `values`. `types` is the typer of `values`.
  ParameterPerturbation(boost::unordered_set<lang::core::ValuePath> const& parameters,
                        mf::core::Values const& values, mf::core::SecondaryVariableFactory& factory,
                        mf::core::ExpressionType const& types);

  /// Throws a `ModelError` if `e` uses a path that is none of the values.
  Copies operator()(mf::core::Expression const& e) const;
  /// The path of a parameter's step. Throws `std::out_of_range` for one that is not perturbed.
  mf::core::Expression step(lang::core::ValuePath const& parameter) const;
  /// The typer of the values and of what was named here.
  mf::core::ExpressionType const& expressionType() const;

 private:
  struct ParameterPerturbationImpl;
  class Walker;
  std::shared_ptr<ParameterPerturbationImpl const> impl_;
};

}  // namespace corvanta::compiler::core
