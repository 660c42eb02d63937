#pragma once

#include "method/columns.hpp"
#include "method/method_build.hpp"

namespace corvanta::compiler::core {

/// Gets the system's own values that have elements, each a scalar or a column of the method's element type,
/// and appends columns of that type.
using DenseComposition = Composition<Expressions>;

/// Builds a method whose value is one column: the elements of a list of values, brought into one type.
class NumericMethodBuilder {
 public:
  using ValuesFcn = boost::function<Expressions(boost::any const& context, DependencyValues const&)>;

  NumericMethodBuilder(ValuesFcn values, ExpressionTypeFcn types, lang::core::type::Id elementType,
                       mf::core::TypeSet const& accepted, DenseComposition composition);
  /// Accepts values of every ground type.
  NumericMethodBuilder(ValuesFcn values, ExpressionTypeFcn types, lang::core::type::Id elementType,
                       DenseComposition composition);

  /// Throws a `ModelError` for a value that is a tuple, or whose ground type is not accepted.
  MethodBuildResult operator()(boost::any const& context, DependencyValues const& dependencies,
                               SubsystemMethodInfos const& infos) const;

 protected:
  /// The call itself. It adds the system's own values to `arrays`, unless that is null.
  MethodBuildResult build(boost::any const& context, DependencyValues const& dependencies,
                          SubsystemMethodInfos const& infos, SizedValues* arrays) const;

 private:
  ValuesFcn values_;
  ExpressionTypeFcn types_;
  lang::core::type::Id elementType_;
  mf::core::TypeSet accepted_;
  DenseComposition composition_;
};

/// Builds a real column that can be differentiated: its dependents get the system's own values, before
/// composition and each as an array, as `SizedValues`.
class RealMethodBuilder : private NumericMethodBuilder {
 public:
  using NumericMethodBuilder::ValuesFcn;

  RealMethodBuilder(ValuesFcn values, ExpressionTypeFcn types, DenseComposition composition);

  MethodBuildResult operator()(boost::any const& context, DependencyValues const& dependencies,
                               SubsystemMethodInfos const& infos) const;
};

}  // namespace corvanta::compiler::core
