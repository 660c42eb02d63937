#pragma once

#include <vector>

#include "solver/evaluator.hpp"

// What an engine does before its first step, and at each restart: slopes and states that satisfy the
// equations.
namespace example {

/// The x' that satisfies the equations, and keeps the algebraic ones satisfied: the slope of an algebraic
/// state is that of its equation's derivative by time. Where some combination of equations with mass has
/// none, it is good to about 7 digits.
std::vector<double> consistent_slope(Evaluator& evaluator);

/// Solves the equations together with the initial equations, and settles the modes and caches on the result.
/// The states that the initial equations must move are the differential ones whose initial value is not
/// required; each Newton step moves them the least, in the sum of the squares, and holds one that would leave
/// its initial range at its bound. Throws a `std::runtime_error` that names the equation with the largest
/// residual where that finds no solution.
void solve_initial_equations(Evaluator& evaluator);

/// Throws a `std::runtime_error` that names a state that lies outside its initial range.
void check_initial_ranges(Evaluator& evaluator);

}  // namespace example
