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
  /// In `Simulation`, IDA's error test takes them to the differential states alone.
  double relativeTolerance = 1e-8;
  double absoluteTolerance = 1e-8;
  double maxStep = 0;  ///< 0 sets no limit.

  // Where events accumulate, no simulation can step past them, and `Simulation` stops with an error that
  // names the time. These settings say where; they are not used by `integrate`.

  /// Events come at once where the root of one lies within this many of the solver's resolutions after the
  /// event before: IDA places a root to within 100 units of rounding of |t| + |h|, h its step, so 8 of them
  /// are 1.8e-13 at t = 1 and 3e-4 at t = 1.7e9.
  double atOnceResolutions = 8;
  /// This many events at once among the last twice as many stop the simulation. An event right after a
  /// sample hit is not counted: a hit may set off one more event at once at every hit.
  int eventsAtOnce = 5;
  /// Gaps between events shrink toward a point in time where this many ratios in a row, each of a gap to the
  /// one two before it, lie below 1 and agree with the one before to `steadyAgreement` of their value.
  int steadyRatios = 3;
  double steadyAgreement = 0.1;
  /// Such gaps stop the simulation, at the point that they shrink toward, once the last is no longer than
  /// this many of the solver's first steps after a restart. A ball that bounces ever lower falls through its
  /// floor where the solver steps over a flight: at 30 first steps, at some restitution from 0.2 to 0.95 and
  /// some tolerance from 1e-6 to 1e-12, and at none of them before 50.
  double shortestGap = 100;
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
/// The evaluator must have been started, or a `std::logic_error` says so; it must outlive the simulation, and
/// is left at the time reached.
/// What a method throws passes through. A `std::runtime_error` says what went wrong: where the start has no
/// solution, the equation or the state at fault; where an assert fails, the assert and the time; where the
/// events accumulate, the time; where a zero crossing keeps its sign past its root, the crossing and the
/// time; where the modes do not settle on the algebraic states, the time; where IDA gives up, its own
/// message.
class Simulation {
 public:
  /// Begins at the evaluator's time with its states as they stand, after solving the initial equations and
  /// for the algebraic states. A sample hit due at the start fires here, and so does a zero crossing that is
  /// 0 there and leaves it in a direction that its type allows.
  explicit Simulation(Evaluator& evaluator, IdaSettings const& settings = {});
  ~Simulation();

  /// Goes on to `endTime`, through the events on the way. An event at `endTime`, or within a few units in
  /// the last place of it, is taken before it returns, and the time reached may then lie just past `endTime`.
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
