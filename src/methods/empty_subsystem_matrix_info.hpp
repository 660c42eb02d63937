#pragma once

#include <functional>

#include "registry/context_functions.hpp"

namespace corvanta::compiler::core {

/// The row function of a matrix that has the shape of `rows` and no entries.
inline SparseMatrixConstructor::RowFcn empty_rows(SizedValues rows) {
  return [rows = std::move(rows)](std::size_t i) { return RowInfo{{}, rows[i].second}; };
}

/// The `SubsystemMatrixInfoFcn` of a method whose rows have no entries in the columns of any instance.
struct EmptySubsystemMatrixInfo {
  MatrixInfo operator()(mf::core::SubsystemInstances const&, BuildContext const& context,
                        DependencyValues const& dependencies, SubsystemMethodInfos const&) const {
    SizedValues const values = rows(context, dependencies);
    return {values.size(), {}, empty_rows(values)};
  }

  std::function<SizedValues(BuildContext const&, DependencyValues const&)> rows;
};

}  // namespace corvanta::compiler::core
