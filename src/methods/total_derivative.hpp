#pragma once

#include <functional>

#include "registry/context_functions.hpp"

namespace corvanta::compiler::core {

/// The matrix with a block of ones wherever a value depends on a column, directly or through intermediates
/// and modes. With `modeDependenciesOnly`, only what lies within the expression of a mode counts.
/// Throws `qbf::BadGet` for the column of time.
MatrixInfo build_total_derivative_matrix_info(VarSizePairs const& columns,
                                              BuildContext::ExpressionData const& modes,
                                              IntermediateValues const& intermediates,
                                              SizedValues const& values, bool modeDependenciesOnly);

/// Builds a method whose value is the pattern of that matrix.
struct TotalDerivativeBuilder {
  MethodBuildResult operator()(boost::any const& context, DependencyValues const& dependencies,
                               SubsystemMethodInfos const& infos) const;

  SizedValuesFcn values;
  PairsFcn pairs;
  bool modeDependenciesOnly;
  SparseComposition composition;
};

/// The `SubsystemMatrixInfoFcn` of such a method by the states.
struct TotalDerivativeSubsystemMatrixInfo {
  MatrixInfo operator()(mf::core::SubsystemInstances const& instances, BuildContext const& context,
                        DependencyValues const& dependencies, SubsystemMethodInfos const& infos) const;

  bool modeDependenciesOnly;
  std::function<VarSizePairs(mf::core::SubsystemInstances const&, SubsystemMethodInfos const&)> pairs;
  std::function<SizedValues(BuildContext const&, DependencyValues const&)> values;
};

}  // namespace corvanta::compiler::core
