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
/// required; each Newton step moves them the least, in the sum of the squares. A state that lies at a bound
/// of its initial range and that the step would take out of it is held there for that step, so that the
/// others make up for it; a step that would take it back inside lets it go. Each step stops a state that it
/// would take past a bound at that bound, and is halved until it lowers the sum of the squares of the
/// residuals enough (Armijo's condition), so that a root within the range is found though a step passes it.
///
/// Throws a `std::runtime_error` where that finds no solution. It says that the equations and the initial
/// equations do not determine the start where their patterns show it, whatever the states, and names an
/// equation that asks too much or an unknown that nothing fixes; that the initial equations cannot be
/// met within the initial ranges, with the states held at their bounds; that the start is singular, with the
/// states that the equation with the largest residual reads and that equation; or that Newton's method finds
/// no solution, with the equation with the largest residual.
void solve_initial_equations(Evaluator& evaluator);

/// Throws a `std::runtime_error` that names a state that lies outside its initial range.
void check_initial_ranges(Evaluator& evaluator);

}  // namespace example
