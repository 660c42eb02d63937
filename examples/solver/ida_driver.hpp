#pragma once

#include <memory>
#include <span>
#include <vector>

#include "solver/evaluator.hpp"
#include "solver/start.hpp"

// Integrates  M x' = A x + B u + C t + F  with SUNDIALS IDA and dense matrices. The system needs one equation
// per state and an index of at most 1. `integrate` knows no events: inputs, modes and discrete values stay as
// they are. `Simulation` takes a system across its zero crossings, sample hits and delays.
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

/// Takes a system through time as docs/methods.md, "The order of the calls", tells an engine to: it solves
/// the start with the initial equations, stops at each zero crossing in the direction of its type and at each
/// sample hit to take the updates, and restarts where a delay carries a kink of the past into the present. It
/// checks the initial asserts at the start and the dynamic ones after each step. The inputs u stay as they
/// are.
///
/// The evaluator must have been started; it must outlive the simulation, and is left at the time reached.
/// What a method throws passes through. A `std::runtime_error` says that the solver gave up, that the start
/// has no solution, that an assert failed or that the events accumulate, and names the culprit and the time.
class Simulation {
 public:
  /// Begins at the evaluator's time with its states as they stand, after solving the initial equations and
  /// for the algebraic states. A sample hit due at the start fires here.
  explicit Simulation(Evaluator& evaluator, IdaSettings const& settings = {});
  ~Simulation();

  /// Goes on to `endTime`, through the events on the way.
  void advance(double endTime);
  /// The times of the events so far, zero crossings and sample hits, in order.
  std::vector<double> const& eventTimes() const;

 private:
  class Run;
  std::unique_ptr<Run> run_;
};

/// The decimal digits to which the worst component of `values` agrees with `reference`; 0 for a NaN.
double correct_digits(std::span<double const> values, std::span<double const> reference);

}  // namespace example
