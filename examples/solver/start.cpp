#include "solver/start.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "solver/dense.hpp"

namespace example {

using namespace dense;

namespace {

/// Solves  (M - h df/dx) x' = f + h df/dt  in the rows with mass and  df/dx x' = -df/dt  in the others;
/// nothing where that is singular. With h = 0 these are the equation itself and the time derivative of each
/// algebraic one, and x' is as exact as the linear solve.
std::optional<std::vector<double>> slope_of_rows(Evaluator& e, double h) {
  std::size_t const size = checked_size(e);
  SparseMatrix const mass = mass_matrix(e);
  std::vector<bool> massless(size, true);
  mass.forEach([&](std::size_t i, std::size_t, double value) { massless[i] = massless[i] && value == 0; });

  Workspace const workspace(size);
  DenseMatrix const matrix = view(workspace.matrix());
  add_rhs_jacobian(e, matrix, 1);
  for (std::size_t j = 0; j < size; ++j) {
    for (std::size_t i = 0; i < size; ++i) matrix(i, j) *= massless[i] ? 1 : -h;
  }
  add(matrix, 1, mass);
  std::vector<double> slope(size), rate(size);
  right_hand_side(e, slope);
  add_product(rate, 1, e.matrix(TV_DS_METHOD_C, TV_DS_METHOD_C_P), std::vector{1.0});
  add_product(rate, 1, e.matrix(TV_DS_METHOD_DTF, TV_DS_METHOD_DTF_P), std::vector{1.0});
  for (std::size_t i = 0; i < size; ++i) slope[i] = massless[i] ? -rate[i] : slope[i] + h * rate[i];

  if (SUNLinSolSetup(workspace.linearSolver(), workspace.matrix()) != 0) return {};
  auto const x = workspace.wrap(slope);
  check(SUNLinSolSolve(workspace.linearSolver(), workspace.matrix(), x.get(), x.get(), 0), "SUNLinSolSolve");
  return slope;
}

}  // namespace

// Exact slopes matter at a restart: IDA's first steps take them as they are. With the slope of a bouncing
// ball's height off by 1.5e-7, as a step of time h of 1.5e-8 in every row left it, its bounces came three
// times as far from their times at a tolerance of 1e-12.
std::vector<double> consistent_slope(Evaluator& e) {
  if (std::optional<std::vector<double>> slope = slope_of_rows(e, 0)) return *std::move(slope);
  // A combination of rows with mass that has none leaves x' open. A tiny step of time h brings in that
  // combination's algebraic equation, to an error of the size of h.
  double const stiffness =
      std::max(largest_magnitude(e.matrix(TV_DS_METHOD_A, TV_DS_METHOD_A_P).entries),
               largest_magnitude(e.matrix(TV_DS_METHOD_DXF, TV_DS_METHOD_DXF_P).entries));
  double const mass = largest_magnitude(mass_matrix(e).entries);
  double const timeScale = mass > 0 && stiffness > 0 ? mass / stiffness : 1;
  double const h = std::sqrt(std::numeric_limits<double>::epsilon()) * timeScale;
  if (std::optional<std::vector<double>> slope = slope_of_rows(e, h)) return *std::move(slope);
  throw std::runtime_error("The equations do not determine the slope of every state.");
}

namespace {

/// Newton's method on the start ends after this many steps, or at a step smaller than this relative to what
/// it moves, which leaves the start as good as doubles allow.
constexpr int mostStartIterations = 50;
constexpr double settledStep = 1e-12;

/// The unknowns of the start, which the equations and the initial equations determine together: the value of
/// each state that may move, then, for each state, its slope if it is differential and else its value.
struct StartUnknowns {
  StartUnknowns(Evaluator& e, std::vector<bool> const& held) {
    QbSparsityPattern const& mass = mass_matrix(e).pattern;
    for (std::size_t j = 0; j < held.size(); ++j) {
      differential.push_back(mass.jc[j + 1] > mass.jc[j]);
      if (differential.back() && !held[j]) moving.push_back(j);
    }
  }

  std::vector<bool> differential;
  std::vector<std::size_t> moving;
};

/// The residuals of  0 = f - M x'  and then of  0 = ICRM x' + ICR, with their derivatives by x and by x', all
/// at the inputs as they are.
struct StartEquations {
  StartEquations(Evaluator& e, std::span<double const> slope)
      : size(slope.size() + e.system().counts.numIcrElements),
        residuals(size),
        byValue(size * slope.size()),
        bySlope(size * slope.size()) {
    std::size_t const n = slope.size();
    residual_of(e, slope, {residuals.data(), n});
    std::ranges::copy(e.call(TV_DS_METHOD_ICR).reals(), residuals.begin() + n);
    SparseMatrix const icrm = e.matrix(TV_DS_METHOD_ICRM, TV_DS_METHOD_ICRM_P);
    add_product({residuals.data() + n, size - n}, 1, icrm, slope);

    residual_jacobian(e, 0, slope, {byValue.data(), size});
    DenseMatrix const initialByValue{byValue.data() + n, size};
    add(initialByValue, 1, e.matrix(TV_DS_METHOD_DXICR, TV_DS_METHOD_DXICR_P));
    add_mass_jacobian(initialByValue, 1, icrm.pattern, e.matrix(TV_DS_METHOD_DXICRM, TV_DS_METHOD_DXICRM_P),
                      slope);
    add({bySlope.data(), size}, -1, mass_matrix(e));
    add({bySlope.data() + n, size}, 1, icrm);
  }

  std::size_t size;  ///< Of the equations and the initial equations.
  std::vector<double> residuals;
  std::vector<double> byValue, bySlope;  ///< size × n, column by column.
};

/// The Newton step of the unknowns that moves the moving states the least: with J = [Jm Jo] the derivatives
/// by the moving values and by the other unknowns, it minimises |dm|^2 / 2 subject to J d = -r, whose
/// conditions are
///
///     dm + Jm' l = 0,   Jo' l = 0,   Jm dm + Jo do = -r.
///
/// Where no initial equation asks for a move, dm is 0 and this is Newton's method on the algebraic states.
/// Nothing where the conditions are singular.
std::optional<std::vector<double>> start_step(StartEquations& equations, StartUnknowns const& unknowns) {
  std::size_t const n = unknowns.differential.size(), m = unknowns.moving.size(), rows = equations.size;
  std::size_t const size = m + n + rows;
  Workspace const workspace(size);
  DenseMatrix const matrix = view(workspace.matrix());
  DenseMatrix const byValue{equations.byValue.data(), rows};
  DenseMatrix const bySlope{equations.bySlope.data(), rows};
  auto const place = [&](std::size_t row, std::size_t column, double value) {
    matrix(m + n + row, column) = value;
    matrix(column, m + n + row) = value;
  };
  for (std::size_t a = 0; a < m; ++a) {
    matrix(a, a) = 1;
    for (std::size_t row = 0; row < rows; ++row) place(row, a, byValue(row, unknowns.moving[a]));
  }
  for (std::size_t j = 0; j < n; ++j) {
    DenseMatrix const by = unknowns.differential[j] ? bySlope : byValue;
    for (std::size_t row = 0; row < rows; ++row) place(row, m + j, by(row, j));
  }
  std::vector<double> step(size);
  for (std::size_t row = 0; row < rows; ++row) step[m + n + row] = -equations.residuals[row];
  if (SUNLinSolSetup(workspace.linearSolver(), workspace.matrix()) != 0) return {};
  auto const x = workspace.wrap(step);
  check(SUNLinSolSolve(workspace.linearSolver(), workspace.matrix(), x.get(), x.get(), 0), "SUNLinSolSolve");
  step.resize(m + n);
  return step;
}

/// The text that names row `row` of the start's equations.
std::string start_equation_name(Evaluator& e, std::size_t row) {
  std::size_t const n = e.states().size();
  if (row < n) return "equation " + std::to_string(row);
  TvIcrRecord const& record = e.system().icrElements[row - n];
  std::string name = "initial equation " + std::to_string(row - n);
  return record.object && *record.object ? name + " (in " + record.object + ")" : name;
}

std::string state_name(Evaluator& e, std::size_t j) {
  TvVariableRecord const& record = e.system().variableElements[j];
  return std::string(record.path) +
         (record.rows * record.cols > 1 ? "(" + std::to_string(record.element) + ")" : "");
}

/// Why the conditions of the least move are singular: the states held at a bound of their range cannot
/// move, or else the initial equations ask more than the states that may move can give, or one thing twice.
std::string undetermined_start_text(Evaluator& e, std::vector<bool> const& held, std::span<double const> lows,
                                    std::span<double const> highs) {
  std::string bounds;
  for (std::size_t j = 0; j < held.size(); ++j) {
    double const value = e.states()[j];
    if (!held[j] || (value != lows[j] && value != highs[j])) continue;
    bounds += (bounds.empty() ? " with " : " and ") + state_name(e, j) + " at " + number_text(value);
  }
  if (!bounds.empty()) return "The initial equations cannot be met within the initial ranges:" + bounds + ".";
  return "The equations and the initial equations do not determine the start: they ask more than the "
         "differential states whose initial values are not required can give, or ask one thing twice.";
}

}  // namespace

void solve_initial_equations(Evaluator& e) {
  std::size_t const n = checked_size(e);
  std::span<double const> const lows = e.call(TV_DS_METHOD_X_RANGE_MIN).reals();
  std::span<double const> const highs = e.call(TV_DS_METHOD_X_RANGE_MAX).reals();
  std::vector<bool> held(n);
  for (std::size_t j = 0; j < n; ++j) held[j] = e.system().variableElements[j].initMode == TV_INIT_REQUIRED;
  std::vector<double> slope = consistent_slope(e);
  std::span<double> const x = e.states();
  for (int iteration = 0; iteration < mostStartIterations; ++iteration) {
    StartUnknowns const unknowns(e, held);
    StartEquations equations(e, slope);
    std::optional<std::vector<double>> const step = start_step(equations, unknowns);
    if (!step) throw std::runtime_error(undetermined_start_text(e, held, lows, highs));
    double largest = 0;
    auto const move = [&](double& value, double change) {
      largest = std::max(largest, std::abs(change) / (1 + std::abs(value)));
      value += change;
    };
    std::size_t const m = unknowns.moving.size();
    for (std::size_t a = 0; a < m; ++a) {
      std::size_t const j = unknowns.moving[a];
      move(x[j], (*step)[a]);
      if (x[j] < lows[j] || x[j] > highs[j]) {
        x[j] = std::clamp(x[j], lows[j], highs[j]);
        held[j] = true;
      }
    }
    for (std::size_t j = 0; j < n; ++j) move(unknowns.differential[j] ? slope[j] : x[j], (*step)[m + j]);
    if (largest < settledStep && !e.updateModes()) return;
  }
  std::vector<double> const residuals = StartEquations(e, slope).residuals;
  auto const worst = std::ranges::max_element(residuals, {}, [](double r) { return std::abs(r); });
  throw std::runtime_error("The start has no solution that Newton's method finds: " +
                           start_equation_name(e, worst - residuals.begin()) + " keeps a residual of " +
                           number_text(*worst) + ".");
}

void check_initial_ranges(Evaluator& e) {
  std::span<double const> const lows = e.call(TV_DS_METHOD_X_RANGE_MIN).reals();
  std::span<double const> const highs = e.call(TV_DS_METHOD_X_RANGE_MAX).reals();
  for (std::size_t j = 0; j < lows.size(); ++j) {
    double const value = e.states()[j];
    if (value >= lows[j] && value <= highs[j]) continue;
    throw std::runtime_error("The state " + state_name(e, j) + " starts at " + number_text(value) +
                             ", outside its initial range [" + number_text(lows[j]) + ", " +
                             number_text(highs[j]) + "].");
  }
}

}  // namespace example
