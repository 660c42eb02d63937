#pragma once

#include "registry/adapters.hpp"

namespace corvanta::compiler::core {

// Matrices whose blocks the build context holds ready. `Access` has the static functions `rowCount(context)`
// and `row(context, i)`. The row function refers to the context.

template <class Access>
MatrixInfo stored_matrix_info(BuildContext const& context, VarSizePairs columns) {
  return {Access::rowCount(context), std::move(columns),
          [&context](std::size_t i) { return Access::row(context, i); }};
}

/// The `MatrixInfoFcn` of the columns of one input.
template <TvDynamicSystemInputIdTag input, class Access>
struct MatrixMethod {
  MatrixInfo operator()(BuildContext const& context, DependencyValues const&) const {
    return stored_matrix_info<Access>(context, ExtractPairs<input>()(context));
  }
};

/// The `SubsystemMatrixInfoFcn` of the columns that `Extractor` gives the instances.
template <class Access, class Extractor>
struct MatrixMethodSVP {
  MatrixInfo operator()(mf::core::SubsystemInstances const& instances, BuildContext const& context,
                        DependencyValues const&, SubsystemMethodInfos const& infos) const {
    return stored_matrix_info<Access>(context, Extractor()(instances, infos));
  }
};

template <class Access>
using CoupledRows = MatrixMethodSVP<Access, SVPVarsizeExtractor>;
template <class Access>
using UncoupledRows = MatrixMethodSVP<Access, EmptyVarsizeExtractor>;

}  // namespace corvanta::compiler::core
