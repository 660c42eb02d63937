#pragma once

#include "registry/adapters.hpp"

namespace corvanta::compiler::core {

/// Lists the blocks of a matrix by the states so that their elements are its stored entries, in order: the
/// blocks of a state of one element one by one, and those of a wider state as one array.
struct MatrixFlattenBuilder {
  SizedValues operator()(boost::any const& context, DependencyValues const& dependencies) const;

  RowMapsFcn rows;
};

/// Builds the derivative of a mass matrix: row k belongs to its stored entry k.
class MassMatrixDerivativeBuilder {
 public:
  MassMatrixDerivativeBuilder(PairsFcn pairs, MatrixFlattenBuilder flatten, SparseComposition composition)
      : derivative_(std::move(pairs), std::move(composition)), flatten_(std::move(flatten)) {}

  MethodBuildResult operator()(boost::any const& context, DependencyValues const& dependencies,
                               SubsystemMethodInfos const& infos) const {
    return derivative_(context, {flatten_(context, dependencies)}, infos);
  }

 private:
  AdaptedRealMethodDerivativeBuilderRegular derivative_;
  MatrixFlattenBuilder flatten_;
};

/// The `SubsystemMatrixInfoFcn` of such a derivative.
struct SubsystemMassMatrixDerivativeInfoFcn : AdaptedSubsystemRealMatrixInfoFcnRegular {
  SubsystemMassMatrixDerivativeInfoFcn(RowMapsFcn rows, PairsFcn pairs)
      : AdaptedSubsystemRealMatrixInfoFcnRegular(MatrixFlattenBuilder{std::move(rows)}, std::move(pairs)) {}
};

}  // namespace corvanta::compiler::core
