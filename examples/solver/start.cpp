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
/// A step is halved, at most this many times, until it lowers the sum of the squares of the residuals by at
/// least this fraction of what the straight line of Newton's method promises (Armijo's condition).
constexpr int mostHalvings = 30;
constexpr double sufficientDecrease = 1e-4;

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

  /// The column of `StartPattern` that unknown k is: the value of a state j, or n + j for its slope.
  std::size_t patternColumn(std::size_t k) const {
    if (k < moving.size()) return moving[k];
    std::size_t const j = k - moving.size();
    return differential[j] ? differential.size() + j : j;
  }

  std::vector<bool> differential;
  std::vector<std::size_t> moving;
};

/// The residuals of  0 = f - M x'  and then of  0 = ICRM x' + ICR, at the inputs as they are.
std::vector<double> start_residuals(Evaluator& e, std::span<double const> slope) {
  std::size_t const n = slope.size();
  std::vector<double> residuals(n + e.system().counts.numIcrElements);
  residual_of(e, slope, {residuals.data(), n});
  std::ranges::copy(e.call(TV_DS_METHOD_ICR).reals(), residuals.begin() + n);
  add_product({residuals.data() + n, residuals.size() - n}, 1,
              e.matrix(TV_DS_METHOD_ICRM, TV_DS_METHOD_ICRM_P), slope);
  return residuals;
}

double sum_of_squares(std::span<double const> values) {
  double sum = 0;
  for (double const value : values) sum += value * value;
  return sum;
}

/// The residuals of the start, with their derivatives by x and by x', all at the inputs as they are.
struct StartEquations {
  StartEquations(Evaluator& e, std::span<double const> slope)
      : residuals(start_residuals(e, slope)),
        size(residuals.size()),
        byValue(size * slope.size()),
        bySlope(size * slope.size()) {
    std::size_t const n = slope.size();
    residual_jacobian(e, 0, slope, {byValue.data(), size});
    DenseMatrix const initialByValue{byValue.data() + n, size};
    SparseMatrix const icrm = e.matrix(TV_DS_METHOD_ICRM, TV_DS_METHOD_ICRM_P);
    add(initialByValue, 1, e.matrix(TV_DS_METHOD_DXICR, TV_DS_METHOD_DXICR_P));
    add_mass_jacobian(initialByValue, 1, icrm.pattern, e.matrix(TV_DS_METHOD_DXICRM, TV_DS_METHOD_DXICRM_P),
                      slope);
    add({bySlope.data(), size}, -1, mass_matrix(e));
    add({bySlope.data() + n, size}, 1, icrm);
  }

  std::vector<double> residuals;
  std::size_t size;                      ///< Of the equations and the initial equations.
  std::vector<double> byValue, bySlope;  ///< size × n, column by column.
};

/// The Newton step of the unknowns that moves the moving states the least: with J = [Jm Jo] the derivatives
/// by the moving values and by the other unknowns, it minimises |dm|^2 / 2 subject to J d = -r, whose
/// conditions are
///
///     dm + Jm' l = 0,   Jo' l = 0,   Jm dm + Jo do = -r.
///
/// Where no initial equation asks for a move, dm is 0 and this is Newton's method on the algebraic states.
/// Nothing where the conditions are singular: where J has dependent rows or Jo dependent columns.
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

/// Holds each moving state that lies at a bound of its initial range and that `step` would take out of it;
/// tells whether there was one. The step must then be found again without them, so that the others make up
/// for them.
bool hold_at_bounds(std::span<double const> x, std::vector<double> const& step, StartUnknowns const& unknowns,
                    std::span<double const> lows, std::span<double const> highs, std::vector<bool>& held) {
  bool any = false;
  for (std::size_t a = 0; a < unknowns.moving.size(); ++a) {
    std::size_t const j = unknowns.moving[a];
    if ((x[j] <= lows[j] && step[a] < 0) || (x[j] >= highs[j] && step[a] > 0)) held[j] = any = true;
  }
  return any;
}

enum class Outcome { settled, moved, stuck };

/// Takes `step` from the unknowns as they are, or the first part of it, halving, that meets Armijo's
/// condition on the sum of the squares of the residuals; each moving state stops at a bound of its initial
/// range. Settled where the whole step moves nothing by more than `settledStep` relative to its size, and
/// stuck, back where it began, where no part of the step helps.
Outcome take_step(Evaluator& e, std::vector<double>& slope, StartEquations const& equations,
                  StartUnknowns const& unknowns, std::vector<double> const& step,
                  std::span<double const> lows, std::span<double const> highs) {
  std::span<double> const x = e.states();
  std::vector<double> const fromX(x.begin(), x.end()), fromSlope = slope;
  std::size_t const m = unknowns.moving.size();
  double const before = sum_of_squares(equations.residuals);
  double part = 1;
  for (int halving = 0; halving <= mostHalvings; ++halving, part /= 2) {
    double largest = 0;
    auto const move = [&](double& value, double from, double to) {
      value = to;
      largest = std::max(largest, std::abs(to - from) / (1 + std::abs(from)));
    };
    for (std::size_t a = 0; a < m; ++a) {
      std::size_t const j = unknowns.moving[a];
      move(x[j], fromX[j], std::clamp(fromX[j] + part * step[a], lows[j], highs[j]));
    }
    for (std::size_t j = 0; j < slope.size(); ++j) {
      double& value = unknowns.differential[j] ? slope[j] : x[j];
      double const from = unknowns.differential[j] ? fromSlope[j] : fromX[j];
      move(value, from, from + part * step[m + j]);
    }
    // At a root the residuals are rounding, which a step as small as this need not lower.
    if (part == 1 && largest < settledStep) return Outcome::settled;
    if (sum_of_squares(start_residuals(e, slope)) <= (1 - 2 * sufficientDecrease * part) * before)
      return Outcome::moved;
  }
  std::ranges::copy(fromX, x.begin());
  slope = fromSlope;
  return Outcome::stuck;
}

/// Where the derivatives of StartEquations may be other than 0 at any point: the entries that the patterns
/// of the methods that they come from store, whatever their values. Columns 0 to n - 1 are by the values of
/// the states, n to 2n - 1 by their slopes.
struct StartPattern {
  explicit StartPattern(Evaluator& e) : rows(e.states().size() + e.system().counts.numIcrElements) {
    std::size_t const n = e.states().size();
    entries.resize(rows * 2 * n);
    auto const mark = [&](std::size_t firstRow, std::size_t firstColumn, SparseMatrix const& matrix) {
      matrix.forEach([&](std::size_t i, std::size_t j, double) {
        entries[(firstColumn + j) * rows + firstRow + i] = true;
      });
    };
    // A derivative of a mass matrix has a row for each stored entry of that matrix.
    auto const markMass = [&](std::size_t firstRow, QbSparsityPattern const& mass,
                              SparseMatrix const& derivative) {
      derivative.forEach(
          [&](std::size_t k, std::size_t j, double) { entries[j * rows + firstRow + mass.ir[k]] = true; });
    };
    SparseMatrix const icrm = e.matrix(TV_DS_METHOD_ICRM, TV_DS_METHOD_ICRM_P);
    mark(0, 0, e.matrix(TV_DS_METHOD_A, TV_DS_METHOD_A_P));
    mark(0, 0, e.matrix(TV_DS_METHOD_DXF, TV_DS_METHOD_DXF_P));
    markMass(0, mass_matrix(e).pattern, e.matrix(TV_DS_METHOD_DXM, TV_DS_METHOD_DXM_P));
    mark(0, n, mass_matrix(e));
    mark(n, 0, e.matrix(TV_DS_METHOD_DXICR, TV_DS_METHOD_DXICR_P));
    markMass(n, icrm.pattern, e.matrix(TV_DS_METHOD_DXICRM, TV_DS_METHOD_DXICRM_P));
    mark(n, n, icrm);
  }

  bool operator()(std::size_t row, std::size_t column) const { return entries[column * rows + row]; }

  std::size_t rows;
  std::vector<bool> entries;
};

/// The first row that a largest matching of rows to columns, each through an entry that `entry(row, column)`
/// says may be other than 0, leaves without a column. Such a row asks, with others, more than their columns
/// can give, at any point; none is left where the entries allow a solution. Each row in turn looks for a free
/// column breadth first, through the columns that other rows hold, and the rows along the path that it finds
/// move on by one column.
template <class Entry>
std::optional<std::size_t> row_left_over(std::size_t rows, std::size_t columns, Entry entry) {
  std::size_t const none = std::max(rows, columns);
  std::vector<std::size_t> rowOf(columns, none);  ///< The row that holds each column.
  for (std::size_t row = 0; row < rows; ++row) {
    std::vector<std::size_t> reachedBy(columns, none);  // The row from which the search reached a column.
    std::vector<std::size_t> enteredAt(rows, none);     // The column through which it reached a row.
    std::vector<std::size_t> queue{row};
    std::size_t free = none;
    for (std::size_t next = 0; next < queue.size() && free == none; ++next) {
      std::size_t const from = queue[next];
      for (std::size_t column = 0; column < columns && free == none; ++column) {
        if (reachedBy[column] != none || !entry(from, column)) continue;
        reachedBy[column] = from;
        if (rowOf[column] == none) {
          free = column;
        } else {
          enteredAt[rowOf[column]] = column;
          queue.push_back(rowOf[column]);
        }
      }
    }
    if (free == none) return row;
    for (std::size_t column = free; column != none;) {
      std::size_t const taker = reachedBy[column];
      std::size_t const left = enteredAt[taker];
      rowOf[column] = taker;
      column = left;
    }
  }
  return {};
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

/// " with x at 1 and y at 2", of the states `which` picks; empty if it picks none.
template <class Which>
std::string states_text(Evaluator& e, Which which) {
  std::string text;
  for (std::size_t j = 0; j < e.states().size(); ++j) {
    if (which(j))
      text += (text.empty() ? " with " : " and ") + state_name(e, j) + " at " + number_text(e.states()[j]);
  }
  return text;
}

/// Why the conditions of the least move are singular, with only the required states held. Where the patterns
/// leave an equation over or an unknown free, that is so at any point. Otherwise the derivatives have no
/// inverse at the point that Newton's method has reached, and that point and the equation with the largest
/// residual are named.
std::string singular_start_text(Evaluator& e, StartUnknowns const& unknowns,
                                std::span<double const> residuals) {
  StartPattern const pattern(e);
  std::size_t const n = unknowns.differential.size(), size = unknowns.moving.size() + n;
  std::string const undetermined =
      "The equations and the initial equations do not determine the start, whatever the states: ";
  auto const entry = [&](std::size_t row, std::size_t k) { return pattern(row, unknowns.patternColumn(k)); };
  if (std::optional<std::size_t> const row = row_left_over(residuals.size(), size, entry)) {
    return undetermined + start_equation_name(e, *row) +
           " asks, with others, more than the differential states whose initial values are not required can "
           "give, or one thing twice.";
  }
  auto const byColumn = [&](std::size_t j, std::size_t row) {
    return entry(row, unknowns.moving.size() + j);
  };
  if (std::optional<std::size_t> const j = row_left_over(n, residuals.size(), byColumn)) {
    return undetermined + "nothing fixes the " + (unknowns.differential[*j] ? "slope" : "value") + " of " +
           state_name(e, *j) + ".";
  }
  auto const worst = static_cast<std::size_t>(
      std::ranges::max_element(residuals, {}, [](double r) { return std::abs(r); }) - residuals.begin());
  std::string const at = states_text(e, [&](std::size_t j) { return pattern(worst, j); });
  return "The start is singular" + (at.empty() ? " where Newton's method has come" : at) +
         ": the derivatives of the equations and the initial equations by what they determine have no "
         "inverse there, and " +
         start_equation_name(e, worst) + " keeps the largest residual, " + number_text(residuals[worst]) +
         ".";
}

/// " with x at 1", of the states that the initial ranges hold at a bound.
std::string bounds_text(Evaluator& e, std::vector<bool> const& held, std::vector<bool> const& required) {
  return "The initial equations cannot be met within the initial ranges:" +
         states_text(e, [&](std::size_t j) { return held[j] && !required[j]; }) + ".";
}

}  // namespace

void solve_initial_equations(Evaluator& e) {
  std::size_t const n = checked_size(e);
  std::span<double const> const lows = e.call(TV_DS_METHOD_X_RANGE_MIN).reals();
  std::span<double const> const highs = e.call(TV_DS_METHOD_X_RANGE_MAX).reals();
  std::vector<bool> required(n);
  for (std::size_t j = 0; j < n; ++j)
    required[j] = e.system().variableElements[j].initMode == TV_INIT_REQUIRED;
  std::vector<double> slope = consistent_slope(e);
  for (int iteration = 0; iteration < mostStartIterations; ++iteration) {
    StartEquations equations(e, slope);
    std::vector<bool> held = required;
    StartUnknowns unknowns(e, held);
    std::optional<std::vector<double>> step = start_step(equations, unknowns);
    if (!step) throw std::runtime_error(singular_start_text(e, unknowns, equations.residuals));
    // Each step lets go of the bounds that held states before; it holds those that it would pass again.
    while (hold_at_bounds(e.states(), *step, unknowns, lows, highs, held)) {
      unknowns = StartUnknowns(e, held);
      step = start_step(equations, unknowns);
      if (!step) throw std::runtime_error(bounds_text(e, held, required));
    }
    Outcome const outcome = take_step(e, slope, equations, unknowns, *step, lows, highs);
    if (outcome == Outcome::stuck) break;
    if (outcome == Outcome::settled && !e.updateModes()) return;
  }
  std::vector<double> const residuals = start_residuals(e, slope);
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
