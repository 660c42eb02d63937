/*
 * Evaluates expressions at chosen numbers and estimates derivatives from such evaluations. `set`
 * fills the table of atoms, which the evaluator consults through a callback. The differences
 * evaluate copies of the point with one element moved, so the point itself stays as it was.
 */
#include "support/point.hpp"

namespace test {

using namespace mf::core;

void Point::set(Expression const& atom, Constant value) {
  atoms[as_variable(atom).value()] = std::move(value);
}

ExpressionEvaluator Point::evaluator() const {
  ExpressionEvaluator evaluator = constant_evaluator(values, {}, defaultWarningHandleFcn(), resolver);
  // The callback owns a copy of the atoms, so a later `set` does not reach an evaluator that was
  // already made.
  evaluator.atomValueFcn([atoms = atoms](Expression const& e) -> boost::optional<Constant> {
    auto const variable = as_variable(e);
    if (!variable || atoms.count(*variable) == 0) return boost::none;
    return atoms.at(*variable);
  });
  return evaluator;
}

std::vector<double> Point::operator()(Expression const& e) const { return elements_of(evaluator()(e)); }

// Element i of column j lands at j * above.size() + i. For x * x at 2, (4.000004 - 3.999996) /
// 2e-6 gives 4. A variable without a number throws from `at`.
std::vector<double> Point::differences(Expression const& e, Var const& variable) const {
  constexpr double step = 1e-6;
  Constant const& centre = atoms.at(variable);
  auto const shifted = [&](std::size_t j, double by) {
    std::vector<double> elements = elements_of(centre);
    elements[j] += by;
    Point moved = *this;
    moved.atoms[variable] = make_constant(value_type(centre), elements);
    return moved(e);
  };
  std::vector<double> block;
  for (std::size_t j = 0; j < element_count(value_type(centre)); ++j) {
    std::vector<double> const above = shifted(j, step);
    std::vector<double> const below = shifted(j, -step);
    for (std::size_t i = 0; i < above.size(); ++i) block.push_back((above[i] - below[i]) / (2 * step));
  }
  return block;
}

}  // namespace test
