/*
 * Builds sparse methods in two steps: `construct_matrix` lays out the system's own blocks, and the
 * composition, which also gets the dependencies and the subsystems' infos, turns that matrix into
 * the final one with its intermediates. The pattern leaves both as a tuple, for dependents, and as
 * a record. `SparseMethodPatternBuilder` makes a method out of such a tuple.
 */
#include "method/sparse_builders.hpp"

namespace corvanta::compiler::core {

SparseMethodBuilder::SparseMethodBuilder(MatrixInfoFcn matrixInfo, SparseComposition composition,
                                         lang::core::type::Id elementType)
    : matrixInfo_(std::move(matrixInfo)), composition_(std::move(composition)), elementType_(elementType) {}

MethodBuildResult SparseMethodBuilder::operator()(boost::any const& context,
                                                  DependencyValues const& dependencies,
                                                  SubsystemMethodInfos const& infos) const {
  auto const own = construct_matrix(matrixInfo_(context, dependencies), elementType_);
  auto const [matrix, intermediates] = composition_(own, context, dependencies, infos);
  SparseMatrixPOD pattern = from(matrix.pattern);
  // The tuple carries no element type and its record says real, so the type must be set here.
  pattern.type = elementType_;
  return {matrix.value, matrix.pattern, intermediates, std::move(pattern)};
}

SparseMatrixConstructor::SparseMatrix construct_matrix(SparseMethodBuilder::MatrixInfo const& info,
                                                       lang::core::type::Id elementType) {
  // The columns and the row function must be set before the call, which reads both.
  SparseMatrixConstructor construct(elementType);
  construct.varSizePairs(info.columns);
  construct.rowFcn(info.rowFcn);
  return construct(info.rows);
}

MethodBuildResult SparseMethodPatternBuilder::operator()(boost::any const&,
                                                         DependencyValues const& dependencies,
                                                         SubsystemMethodInfos const&) const {
  // The first dependency must hold a `lang::core::Tuple`; the cast throws for anything else.
  return {.value = lang::core::Constant(boost::any_cast<lang::core::Tuple const&>(dependencies.at(0)))};
}

}  // namespace corvanta::compiler::core
