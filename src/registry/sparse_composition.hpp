#pragma once

#include "registry/context_functions.hpp"

namespace corvanta::compiler::core {

/// Extends the matrix `base` by the same method of each subsystem instance, whose rows go below all others.
///
/// With `sharesColumn`, all matrices have the one column of time. Otherwise each instance brings its own
/// columns, and `subsystemMatrixInfo` gives the entries that the rows of `base` have in them.
/// Throws `std::out_of_range` if `infos` lacks a subsystem or the pattern of its method.
CompostionResult<SparseMatrixConstructor::SparseMatrix> compose_sparse_subsystem_method(
    qbf::ZtId const& methodName, SparseMatrixConstructor::SparseMatrix const& base,
    SubsystemMatrixInfoFcn const& subsystemMatrixInfo, BuildContext const& context,
    DependencyValues const& dependencies, SubsystemMethodInfos const& infos, bool sharesColumn,
    lang::core::type::Id elementType);

/// The `SparseComposition` of one method.
struct DsSparseMethodComposition {
  CompostionResult<SparseMatrixConstructor::SparseMatrix> operator()(
      SparseMatrixConstructor::SparseMatrix const& base, boost::any const& context,
      DependencyValues const& dependencies, SubsystemMethodInfos const& infos) const {
    return compose_sparse_subsystem_method(method_name(id), base, subsystemMatrixInfo, build_context(context),
                                           dependencies, infos, sharesColumn, elementType);
  }

  TvDsMethodIdTag id;
  SubsystemMatrixInfoFcn subsystemMatrixInfo;
  bool sharesColumn = false;
  lang::core::type::Id elementType = lang::core::type::Id::real;
};

/// The rows of a derivative: the values of the real method that it depends on.
/// Throws `boost::bad_any_cast` if it depends on anything else.
inline SizedValues first_dependency_value(BuildContext const&, DependencyValues const& dependencies) {
  return boost::any_cast<SizedValues>(dependencies.at(0));
}

}  // namespace corvanta::compiler::core
