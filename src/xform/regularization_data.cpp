/*
 * Turns the decomposed observables into constant matrix blocks. Each observable is converted to SI
 * units and flattened to a column, its linear part is differentiated by time, states, inputs and
 * subsystem values, and the results are evaluated to constants. Outside a scalable build these
 * rows are then multiplied by their own transposed state blocks and summed per state. The rows are
 * last taken apart into the parallel vectors of the result, so their order fixes the index that
 * all five share.
 */
#include "xform/regularization_data.hpp"

#include <algorithm>

#include "mf/arithmetic.hpp"
#include "mf/evaluate.hpp"
#include "mf/search.hpp"
#include "xform/decompose_system.hpp"
#include "xform/decomposed_terms.hpp"
#include "xform/term_tests.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;

namespace {

/// One block row of all four matrices.
struct Row {
  std::size_t size = 0;
  // Blocks are keyed by the variable they belong to; the constant column has no variable of its
  // own and borrows time as its key.
  Derivatives x, u, t, one;
};

/// The terms of every decomposed observable, as columns in SI base units.
std::vector<ObservableTerms> converted_observables(System const& system, unit_manager::Parser& parser,
                                                   ExpressionType const& types) {
  // The column shape gives every observable one block row per scalar, so a 2×3 observable becomes
  // 6×1.
  auto const asColumn = [&](Expression const& e) { return Reshape(e, {element_count(types(e)), 1}); };
  std::vector<ObservableTerms> converted;
  for (auto const& [path, observable] : system.observables) {
    if (!observable.flags.has(ObservableFlag::decomposed)) continue;
    auto [offset, linear] = observable_terms(observable);
    unit_manager::UnitConversion const conversion = parser.parse(observable.unit).getFundamentalConversion();
    if (!conversion.identity()) {
      linear = conversion.linear() * linear;
      // The factor applies to the offset too, the shift just once. With factor 2 and shift 5, y =
      // 3x + 4 becomes 6x in the linear part and 5 + 2·4 = 13 in the offset.
      offset = conversion.offset() + conversion.linear() * offset;
    }
    converted.push_back({asColumn(offset), asColumn(linear)});
  }
  return converted;
}

/// Time, and the states, inputs and subsystem values that the linear terms use.
VarSet column_variables(std::vector<ObservableTerms> const& observables, Values const& values) {
  UsedValues collect;
  collect.propagator(intermediate_propagator(values));
  collect.selector(system_selector<true, Continuous, Input>(values));
  PathSet used;
  Expressions const terms = qbf::transformed(observables, [](ObservableTerms const& y) { return y.linear; });
  collect({terms.begin(), terms.end()}, used);
  // Time is a column even if no linear term uses it, since the collected paths cannot contain it.
  VarSet variables{Time()};
  for (GeneralValuePath const& path : used) variables.emplace(path);
  return variables;
}

/// The row of one observable.
Row regularization_blocks(ObservableTerms const& y, Differentiate const& differentiate,
                          ExpressionEvaluator const& evaluate, Values const& values) {
  // The size comes from the type and not from the blocks, so it is right even for an observable
  // without any.
  Row row{.size = element_count(differentiate.expressionType()(y.linear))};
  for (auto const& [variable, block] : simplified_derivatives(differentiate, y.linear)) {
    Expression const column = id(variable);
    // What is neither time nor an input of the system is a state or a subsystem value, as
    // column_variables selects nothing else.
    Derivatives& matrix = column.is<Time>() ? row.t : named_value<Input>(values, column) ? row.u : row.x;
    matrix.emplace(variable, evaluate(block));
  }
  row.one.emplace(Time(), evaluate(y.offset));
  return row;
}

/// Adds `transposed` times each of `blocks` to the sum under the same variable.
void accumulate_products(Derivatives& sums, Constant const& transposed, Derivatives const& blocks) {
  using lang::core::op::Id;
  for (auto const& [variable, block] : blocks) {
    Constant const term = apply(Id::matrixProduct, transposed, block.get<Constant>());
    Expression& sum = sums[variable];
    // A variable met for the first time has an empty expression in the map, which the first
    // product replaces; no zero matrix of the right shape is needed.
    sum = sum.empty() ? term : apply(Id::sum, term, sum.get<Constant>());
  }
}

/// Per state, the sum over the observables of its transposed block times their row.
std::vector<Row> state_rows(std::vector<Row> const& observableRows, VarSizePairs const& statePairs) {
  boost::unordered_map<Var, Row> sums;
  for (Row const& y : observableRows) {
    // One observable with A = [2 3] for states a and b and B = [5] adds 4, 6 and 10 to the row of
    // a, and 6, 9 and 15 to that of b.
    for (auto const& [state, block] : y.x) {
      Constant const transposed =
          lang::core::apply(lang::core::op::Id::transpose, {&block.get<Constant>(), 1});
      Row& sum = sums[state];
      for (auto const matrix : {&Row::x, &Row::u, &Row::t, &Row::one}) {
        accumulate_products(sum.*matrix, transposed, y.*matrix);
      }
    }
  }
  std::vector<Row> rows;
  rows.reserve(statePairs.size());
  for (auto const& [state, size] : statePairs) {
    auto const sum = sums.find(state);
    // A state that no observable uses still gets a row without blocks, which keeps the result
    // aligned with statePairs. Sums under a variable that has no pair there are dropped.
    rows.push_back(sum == sums.end() ? Row() : std::move(sum->second));
    // The sums were made by the map with size 0, so the size is set here for found and empty rows
    // alike.
    rows.back().size = size;
  }
  return rows;
}

}  // namespace

RegularizationData::RegularizationData(System const& system, unit_manager::Context const& unitContext,
                                       IdDifferentiator const& idDifferentiator,
                                       Values const& secondaryValues, VarSizePairs const& statePairs,
                                       ExpressionType const& types, ExternalFunctionResolver const& resolver,
                                       bool isScalableBuild) {
  auto const isSlf = [](Equation const& equation) { return hasFlag(equation.flags, slf_flag_id()); };
  std::vector<Row> rows;
  if (isScalableBuild || std::ranges::any_of(system.equations, isSlf)) {
    auto const observables = converted_observables(system, *unitContext.createParser(), types);
    Values values = system.values;
    // The derivatives may refer to these values, so the evaluator and the selection of columns
    // must know them too.
    for (auto const& entry : secondaryValues) values.insert(entry);
    Differentiate differentiate;
    differentiate.expressionType(types);
    differentiate.idDifferentiator(idDifferentiator);
    differentiate.vars(column_variables(observables, values));
    auto const evaluate = constant_evaluator(values, system.notes, defaultWarningHandleFcn(), resolver);
    for (auto const& y : observables)
      rows.push_back(regularization_blocks(y, differentiate, evaluate, values));
  }
  // If no equation carried the flag, rows is empty here and still becomes one row per state, with
  // its size and no blocks.
  if (!isScalableBuild) rows = state_rows(rows, statePairs);

  for (Row& row : rows) {
    qx.push_back(std::move(row.x));
    qu.push_back(std::move(row.u));
    qt.push_back(std::move(row.t));
    q1.push_back(std::move(row.one));
    rowSizes.push_back(row.size);
  }
}

}  // namespace corvanta::compiler::core
