#pragma once

#include <span>
#include <vector>

#include "solver/evaluator.hpp"

// Integrates  M x' = A x + B u + C t + F  with SUNDIALS IDA and dense matrices. The system needs one equation
// per state and an index of at most 1. There are no events: inputs, modes and discrete values stay as they
// are.
namespace example {

struct IdaSettings {
  double relativeTolerance = 1e-8;
  double absoluteTolerance = 1e-8;
  double maxStep = 0;  ///< 0 sets no limit.
};

struct IdaStatistics {
  long steps = 0;
  long jacobians = 0;
};

/// Takes the evaluator's time and states, which must satisfy the algebraic equations, to `endTime`.
/// Throws what a method throws, and a `std::runtime_error` if the solver gives up.
IdaStatistics integrate(Evaluator& evaluator, double endTime, IdaSettings const& settings = {});

/// The x' that satisfies the equations, and keeps the algebraic ones satisfied; good to about 7 digits.
std::vector<double> consistent_slope(Evaluator& evaluator);

/// The decimal digits to which the worst component of `values` agrees with `reference`; 0 for a NaN.
double correct_digits(std::span<double const> values, std::span<double const> reference);

}  // namespace example
