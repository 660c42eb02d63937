/*
 * Finds on which columns each value depends, following intermediates and modes into their
 * definitions, and turns the result into a matrix of ones of which only the pattern is used. One
 * `DependencyCollector` walks all the rows and yields column indices, and `RowFcn` makes blocks
 * from these on demand. The parent's matrix and that of the subsystem instances go through the
 * same function and differ only in their columns.
 */
#include "methods/total_derivative.hpp"

#include "methods/column_sets.hpp"
#include "mf/walk.hpp"

namespace corvanta::compiler::core {
namespace {

/// The columns on which an expression depends.
struct Dependencies {
  // Always holds what `throughModes` holds, except at a column itself, where it is replaced by
  // that column.
  ColumnSets::Set all = ColumnSets::none;
  ColumnSets::Set throughModes = ColumnSets::none;
};

/// One collector serves all rows, so each intermediate and mode is walked once, however it is reached.
class DependencyCollector : public mf::core::Walk<DependencyCollector, Dependencies> {
 public:
  DependencyCollector(VarSizePairs const& columns, BuildContext::ExpressionData const& modes,
                      IntermediateValues const& intermediates)
      : modes_(modes), intermediates_(intermediates), sets_(columns.size()) {
    for (auto const& [variable, width] : columns) {
      // The position of a path in this set serves as the index into `columns` later, so the
      // columns must have distinct paths in the same order.
      columns_.insert(variable.get<mf::core::GeneralValuePathVar>().path);
    }
  }

  std::vector<std::uint32_t> columnsOf(Expression const& e, bool modeDependenciesOnly) {
    // Without columns, or without modes when only these count, the answer is empty and the walk is
    // spared.
    if (columns_.empty() || (modeDependenciesOnly && modes_.paths().empty())) return {};
    Dependencies const found = walk(e);
    return sets_.columns(modeDependenciesOnly ? found.throughModes : found.all);
  }

  // Leads the walk from a path into what it stands for. Modes are looked up before intermediates;
  // any other expression has no definition and yields null.
  Expression const* definition(Expression const& e) const {
    auto const* const path = e.getIf<ValuePath>();
    if (!path) return nullptr;
    if (modes_.position(*path)) return &modes_.expression(*path);
    auto const* const intermediate = intermediates_.lookup(*path);
    return intermediate ? &intermediate->first : nullptr;
  }

  // A result is kept only for an expression that is both heavy and shared; others are cheap to
  // walk again or are not reached twice.
  bool remembers(Expression const& e) const { return e.weight() >= mf::core::heavyWeight && e.isShared(); }

  bool isCheap(Expression const&, Dependencies const&) const { return true; }

  // Unites what the parts, or the definition, have found. With the columns x and u, a mode m
  // defined by x > 0 and the value m * u, the path m gets x in both sets; the product then has x
  // and u in `all`, but only x in `throughModes`.
  Dependencies combine(Expression const& e, std::span<Dependencies> results) {
    Dependencies found{unite(results, &Dependencies::all), unite(results, &Dependencies::throughModes)};
    if (auto const* const path = e.getIf<ValuePath>(); path && modes_.position(*path)) {
      // At a mode, everything its definition depends on becomes a dependency through modes. This
      // comes before the column test, which may replace `all`.
      found.throughModes = found.all;
    }
    if (auto const path = mf::core::as_path(e)) {
      if (std::size_t const column = columns_.position(*path); column != columns_.npos) {
        // Replaces the set instead of adding to it, since the path is the column itself.
        found.all = ColumnSets::single(column);
      }
    }
    return found;
  }

 private:
  // `parts_` is a buffer reused by each call, so it is cleared first. Empty sets are left out, and
  // if nothing remains the result is `none`.
  ColumnSets::Set unite(std::span<Dependencies const> results, ColumnSets::Set Dependencies::*member) {
    parts_.clear();
    for (Dependencies const& result : results) {
      if (result.*member != ColumnSets::none) parts_.push_back(result.*member);
    }
    return parts_.empty() ? ColumnSets::none : sets_.unite(parts_);
  }

  BuildContext::ExpressionData const& modes_;
  IntermediateValues const& intermediates_;
  qbf::SequenceSet<mf::core::GeneralValuePath> columns_;
  ColumnSets sets_;
  std::vector<ColumnSets::Set> parts_;
};

// Holds its own columns, values and findings, because the matrix info that carries it outlives the
// arguments of the function that builds it.
struct RowFcn {
  RowInfo operator()(std::size_t i) const {
    RowInfo row{{}, values[i].second};
    for (std::uint32_t const column : found[i]) {
      auto const& [variable, width] = columns[column];
      // The whole block is ones, as dependencies are known per value and not per element: a value
      // of three elements and a column of width two give a block of three by two.
      row.entries.emplace(variable, mf::core::UniformArray{1.0, {row.size, width}});
    }
    return row;
  }

  VarSizePairs columns;
  SizedValues values;
  qbf::SharedVector<std::vector<std::uint32_t>> found;  ///< The columns of each row.
};

}  // namespace

MatrixInfo build_total_derivative_matrix_info(VarSizePairs const& columns,
                                              BuildContext::ExpressionData const& modes,
                                              IntermediateValues const& intermediates,
                                              SizedValues const& values, bool modeDependenciesOnly) {
  DependencyCollector collector(columns, modes, intermediates);
  // The walks are finished here, so the row function returned below needs neither the collector
  // nor the context.
  auto const found = qbf::transformed(
      values, [&](auto const& value) { return collector.columnsOf(value.first, modeDependenciesOnly); });
  return {values.size(), columns, RowFcn{columns, values, found}};
}

MethodBuildResult TotalDerivativeBuilder::operator()(boost::any const& anyContext,
                                                     DependencyValues const& dependencies,
                                                     SubsystemMethodInfos const& infos) const {
  BuildContext const& context = build_context(anyContext);
  MatrixInfo const info =
      build_total_derivative_matrix_info(pairs(context), context.modeData(), context.intermediateValues(),
                                         values(context, dependencies), modeDependenciesOnly);
  // The composition adds the instances' entries first, so the pattern taken from its result covers
  // them too.
  auto const [matrix, intermediates] =
      composition(construct_matrix(info, lang::core::type::Id::real), anyContext, dependencies, infos);
  return {.value = lang::core::Constant(matrix.pattern),
          .intermediates = intermediates,
          .pattern = from(matrix.pattern)};
}

MatrixInfo TotalDerivativeSubsystemMatrixInfo::operator()(mf::core::SubsystemInstances const& instances,
                                                          BuildContext const& context,
                                                          DependencyValues const& dependencies,
                                                          SubsystemMethodInfos const& infos) const {
  // The rows are the parent's own values; only the columns come from the instances.
  return build_total_derivative_matrix_info(pairs(instances, infos), context.modeData(),
                                            context.intermediateValues(), values(context, dependencies),
                                            modeDependenciesOnly);
}

}  // namespace corvanta::compiler::core
