#include "method/derivative_builders.hpp"

#include <memory>

namespace corvanta::compiler::core {
namespace {

using MatrixInfo = SparseMethodBuilder::MatrixInfo;
using RowInfo = SparseMatrixConstructor::RowInfo;

/// `values` cut into runs of rows that are all selected or all not; the latter have no expression.
SizedValues selected_runs(SizedValues const& values, JacobianMethodBuilder::Selector const& selects) {
  SizedValues runs;
  runs.reserve(values.size());
  std::size_t firstRow = 0;
  for (auto const& [value, count] : values) {
    for (std::size_t start = 0, stop = 0; start < count; start = stop) {
      bool const isSelected = selects(firstRow + start);
      do ++stop;
      while (stop < count && selects(firstRow + stop) == isSelected);

      Expression run;
      if (isSelected)
        run = stop - start == count ? value
                                    : mf::core::ArrayIndex(value, Expression(lang::core::Colon(start, stop)));
      runs.push_back({std::move(run), stop - start});
    }
    firstRow += count;
  }
  return runs;
}

MatrixInfo derivative_info(SizedValues const& values, VarSizePairs const& columns,
                           mf::core::ExpressionType const& types,
                           mf::core::IdDifferentiator const& differentiator,
                           JacobianMethodBuilder::Selector const& selects) {
  if (columns.empty() || values.empty()) {
    return {values.size(), columns, [values](std::size_t i) { return RowInfo{.size = values[i].second}; }};
  }
  qbf::SequenceSet<mf::core::Var> variables;
  for (auto const& column : columns) variables.insert(column.first);
  // Shared, because a copy would be as large as the columns and would forget what it has differentiated.
  auto const differentiate = std::make_shared<mf::core::Differentiate>();
  differentiate->expressionType(types);
  differentiate->idDifferentiator(differentiator);
  differentiate->vars(std::move(variables));

  SizedValues const runs = selected_runs(values, selects);
  return {runs.size(), columns, [runs, differentiate](std::size_t i) {
            RowInfo row{.size = runs[i].second};
            if (!runs[i].first.empty()) {
              row.entries = (*differentiate)(runs[i].first);
              differentiate->simplifyDerivatives(row.entries);
            }
            return row;
          }};
}

SizedValues values_of_dependency(boost::any const&, DependencyValues const& dependencies) {
  return boost::any_cast<SizedValues>(dependencies.at(0));
}

}  // namespace

JacobianMethodBuilder::JacobianMethodBuilder(SizedValuesFcn values, PairsFcn pairs, ExpressionTypeFcn types,
                                             DifferentiatorFcn differentiator, SelectorFcn selector,
                                             SparseComposition composition)
    : SparseMethodBuilder(
          [=](boost::any const& context, DependencyValues const& dependencies) {
            return derivative_info(values(context, dependencies), pairs(context), types(context),
                                   differentiator(context), selector(context));
          },
          std::move(composition), lang::core::type::Id::real) {}

JacobianMethodBuilder::SelectorFcn JacobianMethodBuilder::defaultSelector() {
  return [](boost::any const&) -> Selector { return [](std::size_t) { return true; }; };
}

RealMethodDerivativeBuilder::RealMethodDerivativeBuilder(PairsFcn pairs, ExpressionTypeFcn types,
                                                         DifferentiatorFcn differentiator,
                                                         SelectorFcn selector, SparseComposition composition)
    : JacobianMethodBuilder(values_of_dependency, std::move(pairs), std::move(types),
                            std::move(differentiator), std::move(selector), std::move(composition)) {}

SubsystemRealMatrixInfoFcn::SubsystemRealMatrixInfoFcn(
    JacobianMethodBuilder::SizedValuesFcn values, PairsFcn pairs, ExpressionTypeFcn types,
    JacobianMethodBuilder::DifferentiatorFcn differentiator, JacobianMethodBuilder::SelectorFcn selector)
    : values_(std::move(values)),
      pairs_(std::move(pairs)),
      types_(std::move(types)),
      differentiator_(std::move(differentiator)),
      selector_(std::move(selector)) {}

MatrixInfo SubsystemRealMatrixInfoFcn::operator()(mf::core::SubsystemInstances const& instances,
                                                  boost::any const& context,
                                                  DependencyValues const& dependencies,
                                                  SubsystemMethodInfos const& infos) const {
  return derivative_info(values_(context, dependencies), pairs_(instances, infos), types_(context),
                         differentiator_(context), selector_(context));
}

}  // namespace corvanta::compiler::core
