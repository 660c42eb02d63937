/*
 * Turns lists of mass matrix blocks into matrix descriptions for a system and for its instances.
 * Both use one row function and differ in their columns: the states for the system, none for the
 * instances.
 */
#include "methods/mass_matrix_info.hpp"

namespace corvanta::compiler::core {
namespace {

struct RowFcn {
  RowInfo operator()(std::size_t i) const {
    auto const& [blocks, size] = rows[i];
    RowInfo row{{}, size};
    // Blocks arrive keyed by path, while a `RowInfo` is keyed by variable. A row without blocks
    // still keeps its size.
    for (auto const& [path, block] : blocks) row.entries.emplace(mf::core::Var(path), block);
    return row;
  }

  // Held by value, so the row function does not depend on the list it was made from.
  RowMaps rows;
};

MatrixInfo matrix_info(RowMaps const& rows, VarSizePairs columns) {
  return {rows.size(), std::move(columns), RowFcn{rows}};
}

}  // namespace

MatrixInfo MassMatrixInfo::operator()(BuildContext const& context,
                                      DependencyValues const& dependencies) const {
  return matrix_info(rows(context, dependencies), context.inputInfo(TV_DS_INPUT_STATES).pairs());
}

MatrixInfo EmptySubsystemMassMatrixInfo::operator()(mf::core::SubsystemInstances const&,
                                                    BuildContext const& context,
                                                    DependencyValues const& dependencies,
                                                    SubsystemMethodInfos const&) const {
  return matrix_info(rows(context, dependencies), {});
}

}  // namespace corvanta::compiler::core
