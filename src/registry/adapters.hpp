#pragma once

#include "method/dense_builders.hpp"
#include "method/derivative_builders.hpp"
#include "registry/context_functions.hpp"

namespace corvanta::compiler::core {

// The builders of the method library, made from functions of a `BuildContext`. An empty function is accepted,
// and raises `boost::bad_function_call` when the method is built.

struct AdaptedNumericMethodBuilder : NumericMethodBuilder {
  AdaptedNumericMethodBuilder(core::ValuesFcn values, lang::core::type::Id elementType,
                              mf::core::TypeSet const& accepted, DenseComposition composition);
  AdaptedNumericMethodBuilder(core::ValuesFcn values, lang::core::type::Id elementType,
                              DenseComposition composition);
};

struct AdaptedRealMethodBuilder : RealMethodBuilder {
  AdaptedRealMethodBuilder(core::ValuesFcn values, DenseComposition composition);
};

/// Differentiates every row, through all intermediates.
struct AdaptedRealMethodDerivativeBuilderRegular : RealMethodDerivativeBuilder {
  AdaptedRealMethodDerivativeBuilderRegular(core::PairsFcn pairs, SparseComposition composition);
};

/// Takes the nonlinear intermediates for independent, and differentiates the rows that are then affine.
struct AdaptedRealMethodDerivativeBuilderExtended : RealMethodDerivativeBuilder {
  AdaptedRealMethodDerivativeBuilderExtended(core::PairsFcn pairs, SparseComposition composition);
};

struct AdaptedSparseMethodBuilder : SparseMethodBuilder {
  AdaptedSparseMethodBuilder(core::MatrixInfoFcn matrixInfo, SparseComposition composition,
                             lang::core::type::Id elementType);
};

/// The `SubsystemMatrixInfoFcn` of the derivative of `values`.
struct AdaptedSubsystemRealMatrixInfoFcnRegular : SubsystemRealMatrixInfoFcn {
  AdaptedSubsystemRealMatrixInfoFcnRegular(JacobianMethodBuilder::SizedValuesFcn values, PairsFcn pairs);

  MatrixInfo operator()(mf::core::SubsystemInstances const& instances, BuildContext const& context,
                        DependencyValues const& dependencies, SubsystemMethodInfos const& infos) const;
};

/// The columns of instances in a matrix by the states: their interface variables, as the parent names them.
struct SVPVarsizeExtractor {
  /// Throws `std::out_of_range` for a subsystem that `infos` does not hold.
  VarSizePairs operator()(mf::core::SubsystemInstances const& instances,
                          SubsystemMethodInfos const& infos) const;
};

/// Their columns in any other matrix: a parent can name nothing but their states.
struct EmptyVarsizeExtractor {
  VarSizePairs operator()(mf::core::SubsystemInstances const&, SubsystemMethodInfos const&) const {
    return {};
  }
};

}  // namespace corvanta::compiler::core
