#pragma once

#include "method/sparse_builders.hpp"
#include "mf/differentiate.hpp"

namespace corvanta::compiler::core {

/// Builds the derivative of a list of values by a list of variables. Blocks that are zero are left out.
class JacobianMethodBuilder : public SparseMethodBuilder {
 public:
  using SizedValuesFcn = boost::function<SizedValues(boost::any const& context, DependencyValues const&)>;
  using PairsFcn = boost::function<VarSizePairs(boost::any const& context)>;
  using DifferentiatorFcn = boost::function<mf::core::IdDifferentiator const&(boost::any const& context)>;
  /// Whether a scalar row, counted over all values, is differentiated. The other rows stay empty.
  using Selector = boost::function<bool(std::size_t row)>;
  using SelectorFcn = boost::function<Selector(boost::any const& context)>;

  JacobianMethodBuilder(SizedValuesFcn values, PairsFcn pairs, ExpressionTypeFcn types,
                        DifferentiatorFcn differentiator, SelectorFcn selector,
                        SparseComposition composition);

  /// Selects every row.
  static SelectorFcn defaultSelector();
};

/// Builds the derivative of the real method that it depends on.
class RealMethodDerivativeBuilder : public JacobianMethodBuilder {
 public:
  RealMethodDerivativeBuilder(PairsFcn pairs, ExpressionTypeFcn types, DifferentiatorFcn differentiator,
                              SelectorFcn selector, SparseComposition composition);
};

/// Describes the derivative of a system's own values by the variables of its subsystem instances.
class SubsystemRealMatrixInfoFcn {
 public:
  using PairsFcn =
      boost::function<VarSizePairs(mf::core::SubsystemInstances const&, SubsystemMethodInfos const&)>;

  SubsystemRealMatrixInfoFcn(JacobianMethodBuilder::SizedValuesFcn values, PairsFcn pairs,
                             ExpressionTypeFcn types, JacobianMethodBuilder::DifferentiatorFcn differentiator,
                             JacobianMethodBuilder::SelectorFcn selector);

  /// The result does not refer to `context`. Its row function serves one thread.
  SparseMethodBuilder::MatrixInfo operator()(mf::core::SubsystemInstances const& instances,
                                             boost::any const& context, DependencyValues const& dependencies,
                                             SubsystemMethodInfos const& infos) const;

 private:
  JacobianMethodBuilder::SizedValuesFcn values_;
  PairsFcn pairs_;
  ExpressionTypeFcn types_;
  JacobianMethodBuilder::DifferentiatorFcn differentiator_;
  JacobianMethodBuilder::SelectorFcn selector_;
};

}  // namespace corvanta::compiler::core
