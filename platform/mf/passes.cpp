/*
 * Reorders, deduplicates and sorts the entries of a system while leaving the expressions
 * themselves untouched. The bundle overloads treat the top system and each subsystem independently
 * through `for_each_system`. `ReorderDiffAlg` asks two questions of the same search through
 * intermediates, namely which equations reach a `Dot` and which variables those nodes name, and
 * then partitions both tables by the answers.
 */
#include "mf/passes.hpp"

#include <algorithm>

#include <boost/unordered/unordered_map.hpp>

#include "mf/analysis.hpp"
#include "mf/search.hpp"

namespace mf::core {
namespace {

template <class Pass>
SystemBundle for_each_system(SystemBundle bundle, Pass pass) {
  bundle.topSystem = pass(bundle.topSystem);
  for (auto& entry : bundle.subsystems) entry.second = pass(entry.second);
  return bundle;
}

/// The elements that `isFirst` accepts and then the others, each in their order.
template <class Range, class Predicate>
auto moved_to_front(Range const& range, Predicate isFirst) {
  std::vector elements(range.begin(), range.end());
  std::stable_partition(elements.begin(), elements.end(), isFirst);
  return elements;
}

// Follows intermediates as well as the residuals themselves: for a residual Dot(x) - y, where y is
// an intermediate defined as Dot(z), the result holds both x and z.
PathSet differentiated_variables(System const& system) {
  PathSet variables;
  Expressions const residuals = qbf::transformed(system.equations, std::mem_fn(&Equation::expression));
  for_each_node(residuals, intermediate_propagator(system.values), [&](Expression const& e) {
    if (auto const* const dot = e.getIf<Dot>()) variables.insert(dot->id());
  });
  return variables;
}

System without_repeated_asserts(System system) {
  boost::unordered_map<Expression, std::vector<Assert>> byPredicate;
  qbf::SharedVector<Assert> kept;
  for (Assert const& assertion : system.asserts) {
    // Comparing only with kept asserts of an equal predicate avoids scanning the whole list. A
    // different message or type still makes an assert distinct: (p, m1), (p, m2), (p, m1) leaves
    // the first two, in that order.
    std::vector<Assert>& earlier = byPredicate[assertion.pred];
    if (std::find(earlier.begin(), earlier.end(), assertion) != earlier.end()) continue;
    earlier.push_back(assertion);
    kept.push_back(assertion);
  }
  system.asserts = kept;
  return system;
}

}  // namespace

System ReorderDiffAlg::operator()(System system) const {
  // One test serves all equations, so what it remembers about a shared intermediate is reused from
  // one equation to the next.
  ExpressionTest const hasDerivative = contains_expression([](Expression const& e) { return e.is<Dot>(); },
                                                           system.values, true, ce_intermediate_propagator());
  PathSet const differentiated = differentiated_variables(system);
  auto const equations = moved_to_front(
      system.equations, [&](Equation const& equation) { return hasDerivative(equation.expression); });
  // A differentiated path whose value is not `Continuous` stays with the others. With x and y
  // qualifying, the order a, x, b, y becomes x, y, a, b.
  auto const values = moved_to_front(system.values, [&](Values::value_type const& entry) {
    return entry.second.is<Continuous>() && differentiated.count(entry.first) != 0;
  });
  system.equations = {equations.begin(), equations.end()};
  // The table is emptied first so that the entries go in by their new order; the local `values` is
  // a separate copy and survives this.
  system.values = {};
  system.values.insert(system.values.end(), values.begin(), values.end());
  return system;
}

SystemBundle ReorderDiffAlg::operator()(SystemBundle bundle, SystemBundleTransformContext const&) const {
  return for_each_system(std::move(bundle), *this);
}

SystemBundle UniqueAsserts::operator()(SystemBundle bundle, SystemBundleTransformContext const&) const {
  return for_each_system(std::move(bundle), without_repeated_asserts);
}

Values SortValues::operator()(Values const& values) const {
  Values sorted;
  sorted.reserve(values.size());
  // The indices are positions in the unsorted table.
  for (std::size_t const i : dependency_order(values)) sorted.insert(values.entry(i));
  return sorted;
}

}  // namespace mf::core
