#pragma once

#include "context/build_context.hpp"
#include "method/sparse_builders.hpp"

namespace corvanta::compiler::core {

// What methods are made of: functions that read the build context of one system.

using MatrixInfo = SparseMethodBuilder::MatrixInfo;
using RowInfo = SparseMatrixConstructor::RowInfo;

/// The block rows of a matrix by the states: the blocks under the paths of states, and the number of rows.
using RowMaps = qbf::SharedVector<std::pair<boost::unordered_map<ValuePath, Expression>, std::size_t>>;

/// The values of a dense method.
using ValuesFcn = boost::function<Expressions(BuildContext const&, DependencyValues const&)>;
/// Values with their element counts, as the block rows of a matrix.
using SizedValuesFcn = boost::function<SizedValues(BuildContext const&, DependencyValues const&)>;
using RowMapsFcn = boost::function<RowMaps(BuildContext const&, DependencyValues const&)>;
/// The columns of a matrix.
using PairsFcn = boost::function<VarSizePairs(BuildContext const&)>;
/// The matrix of a system's own rows and columns.
using MatrixInfoFcn = boost::function<MatrixInfo(BuildContext const&, DependencyValues const&)>;

/// The matrix of a system's own rows and the columns of its instances: their interface variables in order, or
/// none for a method whose columns are not states. It serves all instances at once, since a pass over the
/// rows for each would be quadratic.
using SubsystemMatrixInfoFcn =
    boost::function<MatrixInfo(mf::core::SubsystemInstances const& instances, BuildContext const&,
                               DependencyValues const&, SubsystemMethodInfos const&)>;

/// The context that a builder was handed. Throws `boost::bad_any_cast` if it is anything else.
inline BuildContext const& build_context(boost::any const& context) {
  return boost::any_cast<BuildContext const&>(context);
}

/// The columns of a derivative by one input.
template <TvDynamicSystemInputIdTag input>
struct ExtractPairs {
  VarSizePairs operator()(BuildContext const& context) const { return context.inputInfo(input).pairs(); }
};

}  // namespace corvanta::compiler::core
