#pragma once

#include "method/method_build.hpp"
#include "method/sparse_matrix_constructor.hpp"

namespace corvanta::compiler::core {

using SparseComposition = Composition<SparseMatrixConstructor::SparseMatrix>;

/// Builds a method whose value is the stored entries of a matrix. It reports the composed pattern, and hands
/// it to its dependents as a `lang::core::Tuple`.
class SparseMethodBuilder {
 public:
  /// What a `SparseMatrixConstructor` is given.
  struct MatrixInfo {
    std::size_t rows = 0;  ///< Of blocks.
    VarSizePairs columns;
    SparseMatrixConstructor::RowFcn rowFcn;
  };
  using MatrixInfoFcn = boost::function<MatrixInfo(boost::any const& context, DependencyValues const&)>;

  SparseMethodBuilder(MatrixInfoFcn matrixInfo, SparseComposition composition,
                      lang::core::type::Id elementType);

  MethodBuildResult operator()(boost::any const& context, DependencyValues const& dependencies,
                               SubsystemMethodInfos const& infos) const;

 private:
  MatrixInfoFcn matrixInfo_;
  SparseComposition composition_;
  lang::core::type::Id elementType_;
};

/// The matrix that `info` describes.
SparseMatrixConstructor::SparseMatrix construct_matrix(SparseMethodBuilder::MatrixInfo const& info,
                                                       lang::core::type::Id elementType);

/// Builds a method whose value is the pattern of the sparse method that it depends on.
struct SparseMethodPatternBuilder {
  MethodBuildResult operator()(boost::any const& context, DependencyValues const& dependencies,
                               SubsystemMethodInfos const& infos) const;
};

}  // namespace corvanta::compiler::core
