#include "solver/ida_driver.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include <ida/ida.h>

#include "solver/dense.hpp"

namespace example {

using namespace dense;

namespace {

/// What IDA's callbacks share. They solve  0 = f - M x'.
struct Problem {
  explicit Problem(Evaluator& evaluator) : evaluator(evaluator) {}
  virtual ~Problem() = default;

  /// Puts the time and the states into the inputs.
  virtual void moveTo(double t, Vector x) {
    evaluator.time() = t;
    std::ranges::copy(x, evaluator.states().begin());
  }

  /// Moves to (t, x) and runs `step`. An exception must not cross IDA, so it waits in `failure`.
  template <class Step>
  static int at(void* self, double t, N_Vector x, Step step) {
    Problem& problem = *static_cast<Problem*>(self);
    try {
      problem.moveTo(t, view(x));
      step(problem.evaluator);
      return 0;
    } catch (...) {
      problem.failure = std::current_exception();
      return -1;
    }
  }

  static int residual(double t, N_Vector x, N_Vector slope, N_Vector result, void* self) {
    return at(self, t, x, [&](Evaluator& e) { residual_of(e, view(slope), view(result)); });
  }

  static int jacobian(double t, double cj, N_Vector x, N_Vector slope, N_Vector, SUNMatrix result, void* self,
                      N_Vector, N_Vector, N_Vector) {
    return at(self, t, x, [&](Evaluator& e) { residual_jacobian(e, cj, view(slope), view(result)); });
  }

  static void noteMessage(int, char const*, char const*, char* text, void* self) {
    static_cast<Problem*>(self)->message = text;
  }

  Evaluator& evaluator;
  std::exception_ptr failure;
  std::string message;  ///< The last thing that IDA had to say.
};

/// What DELAY_SIGNAL gave after each step, from which the delayed values are read. Each restart begins a new
/// stretch, and a value is interpolated within one stretch only: where two meet, the signal may have a kink.
class SignalHistory {
 public:
  void beginStretch() { stretches_.push_back(times_.size()); }
  void record(double time, std::span<double const> signal) {
    times_.push_back(time);
    values_.insert(values_.end(), signal.begin(), signal.end());
  }

  /// Element `i` of the signal at `time`, from the cubic through the four points of its stretch nearest to
  /// it.
  double at(double time, std::size_t i) const {
    std::size_t const width = values_.size() / times_.size();
    auto const after = static_cast<std::size_t>(std::ranges::upper_bound(times_, time) - times_.begin());
    std::size_t const point = after == 0 ? 0 : after - 1;
    auto const stretch = std::ranges::upper_bound(stretches_, point) - 1;
    std::size_t const first = *stretch, end = stretch + 1 == stretches_.end() ? times_.size() : stretch[1];
    std::size_t const low =
        std::clamp(after < 2 ? 0 : after - 2, first, std::max(first, end - std::min(end, 4UL)));
    std::size_t const high = std::min(low + 4, end);
    double value = 0;
    for (std::size_t j = low; j < high; ++j) {
      double weight = 1;
      for (std::size_t k = low; k < high; ++k) {
        if (k != j) weight *= (time - times_[k]) / (times_[j] - times_[k]);
      }
      value += weight * values_[j * width + i];
    }
    return value;
  }

 private:
  std::vector<double> times_;
  std::vector<double> values_;  ///< Point by point.
  std::vector<std::size_t> stretches_;
};

double const infinity = std::numeric_limits<double>::infinity();

/// The distance from |t| to the next double: one unit in the last place of t.
double ulp(double t) { return std::nextafter(std::abs(t), infinity) - std::abs(t); }

/// Whether something at `moment` is due at `time`: at or before it, to within a few units in the last place.
/// An offset plus k periods need not land on the double that the start or a stop of the solver is.
bool due(double moment, double time) { return moment <= time + 4 * ulp(time); }

/// Events closer together than this, relative to the time, come at once; this many of them in a row mean that
/// time stands still.
constexpr double atOnceRelative = 1e-10;
constexpr int mostEventsAtOnce = 20;
/// Gaps between events shrink steadily where this many ratios of one gap to the one before agree with the
/// last to this fraction of it.
constexpr std::size_t fewestSteadyRatios = 3;
constexpr double steadyRatio = 0.1;
/// A move past a root that has to go further than this, relative to the time, finds a crossing that keeps its
/// sign.
constexpr double furthestPastARoot = 1e-8;

/// Where the events at `times` accumulate, if the gaps between them shrink steadily and the rest of them
/// would fall within `fraction` of the span from the start of that shrinking to its end. The end lies where
/// the gaps would sum to, as a geometric series.
std::optional<double> accumulation_point(std::vector<double> const& times, double fraction) {
  if (times.size() < fewestSteadyRatios + 2) return {};
  auto const gap = [&](std::size_t k) { return times[k + 1] - times[k]; };
  std::size_t const last = times.size() - 2;
  double const ratio = gap(last) / gap(last - 1);
  if (!(ratio > 0 && ratio < 1)) return {};
  std::size_t first = last;
  while (first > 0 && gap(first - 1) > 0 &&
         std::abs(gap(first) / gap(first - 1) - ratio) <= steadyRatio * ratio)
    --first;
  if (last - first < fewestSteadyRatios) return {};
  double const point = times.back() + gap(last) * ratio / (1 - ratio);
  if (point - times.back() > fraction * (point - times[first])) return {};
  return point;
}

/// The new values of discrete values from the two slots of their updates: the first slot whose flag holds,
/// and slot 1 where neither does. A plain update has the same value in both slots and false flags.
template <class T>
std::vector<T> take_updates(std::span<T> first, std::span<bool> firstFlags, std::span<T> second,
                            std::span<bool> secondFlags) {
  std::vector<T> values(first.begin(), first.end());
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (secondFlags[i] && !firstFlags[i]) values[i] = second[i];
  }
  return values;
}

/// The hits of one sample time: at offset + k period for k = 0, 1, ..., or, where the period is not positive,
/// at the offset alone; those before the start never come.
class Sample {
 public:
  Sample(double offset, double period, double start) : offset_(offset), period_(period) {
    if (period <= 0) {
      count_ = due(start, offset) ? 0 : infinity;
      return;
    }
    count_ = std::max(0.0, std::ceil((start - offset) / period));
    // The quotient may put a hit at the start one unit in the last place after it.
    if (count_ > 0 && due(start, offset + (count_ - 1) * period)) count_ -= 1;
  }

  double next() const { return count_ == infinity ? infinity : offset_ + count_ * period_; }

  /// Whether a hit is due at `time`; if so, the next is that after `time`.
  bool take(double time) {
    if (!due(next(), time)) return false;
    if (period_ <= 0) count_ = infinity;
    while (due(next(), time)) count_ += 1;
    return true;
  }

 private:
  double offset_;
  double period_;
  double count_;  ///< Of the next hit, from 0; infinity where none comes.
};

/// The direction in which a crossing went from `before` to `after`, if its type, `direction` as IDA takes it,
/// allows it: 1 from negative to not negative, -1 from positive to not positive, else 0.
int direction_across(int direction, double before, double after) {
  if (direction >= 0 && before < 0 && after >= 0) return 1;
  if (direction <= 0 && before > 0 && after <= 0) return -1;
  return 0;
}

}  // namespace

/// IDA's callbacks of a simulation also fill the delayed values.
class Simulation::Run : Problem {
 public:
  Run(Evaluator& evaluator, IdaSettings const& settings)
      : Problem(evaluator),
        workspace_(checked_size(evaluator)),
        states_(evaluator.states().begin(), evaluator.states().end()),
        slope_(states_.size()),
        x_(workspace_.wrap(states_)),
        xDot_(workspace_.wrap(slope_)),
        time_(evaluator.time()),
        startTime_(time_),
        relativeTolerance_(settings.relativeTolerance),
        delays_(evaluator.delayTimes()) {
    if (!evaluator.started()) {
      throw std::logic_error(
          "The evaluator has not been started: call its `start` before a simulation, which sets the "
          "parameters, the discrete values and the initial values of the states.");
    }
    if (!solver_) throw std::bad_alloc();
    TvDynamicSystem const& system = evaluator.system();
    for (auto const& crossing :
         std::span(system.zeroCrossingElements, system.counts.numZeroCrossingElements)) {
      directions_.push_back(crossing.zcType == TV_ZC_RISING ? 1 : crossing.zcType == TV_ZC_FALLING ? -1 : 0);
    }
    std::span<double const> const offsets = evaluator.call(TV_DS_METHOD_SAMPLE_OFFSET).reals();
    std::span<double const> const periods = evaluator.call(TV_DS_METHOD_SAMPLE_PERIOD).reals();
    for (std::size_t i = 0; i < offsets.size(); ++i) samples_.emplace_back(offsets[i], periods[i], time_);
    for (double const delay : delays_) {
      if (!(delay > 0))
        throw std::invalid_argument("A delay time is not positive: " + std::to_string(delay) + ".");
      breakpoints_.insert(time_ + delay);
    }

    configure(settings);
    if (system.counts.numIcrElements > 0) {
      solve_initial_equations(evaluator);
      std::ranges::copy(evaluator.states(), states_.begin());
    }
    restart();
    check_initial_ranges(evaluator);
    evaluator.checkAsserts(AssertClass::initial);
    if (hitsDue()) event();
  }

  void advance(double endTime) {
    while (time_ < endTime) {
      double const stop = std::min({endTime, nextHit(), nextBreakpoint()});
      check(IDASetStopTime(ida(), stop), "IDASetStopTime");
      int const flag = IDASolve(ida(), stop, &time_, x_.get(), xDot_.get(), IDA_ONE_STEP);
      if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
      if (flag < 0) throw std::runtime_error("The solver gave up. " + message);
      load(time_);
      record();
      evaluator.checkAsserts(AssertClass::dynamic);
      if (flag == IDA_ROOT_RETURN) {
        crossing();
      } else if (flag == IDA_TSTOP_RETURN && hitsDue()) {
        event();
      } else if (flag == IDA_TSTOP_RETURN && time_ == nextBreakpoint()) {
        restart();
      }
    }
    load(time_);
  }

  std::vector<double> eventTimes;

 private:
  struct FreeSolver {
    void operator()(void* memory) const { IDAFree(&memory); }
  };
  using OwnedVector = decltype(std::declval<Workspace const&>().wrap({}));

  void* ida() const { return solver_.get(); }

  /// Sets IDA up for the system: its callbacks, tolerances, the differential states and the crossings.
  void configure(IdaSettings const& settings) {
    // The last point of the history must lie no later than a delay before the end of the step.
    double maxStep = settings.maxStep;
    for (double const delay : delays_) maxStep = maxStep > 0 ? std::min(maxStep, delay) : delay;
    std::vector<double> differential(states_.size());
    QbSparsityPattern const& mass = mass_matrix(evaluator).pattern;
    for (std::size_t j = 0; j < differential.size(); ++j) differential[j] = mass.jc[j + 1] > mass.jc[j];
    auto const id = workspace_.wrap(differential);
    check(IDASetErrHandlerFn(ida(), noteMessage, static_cast<Problem*>(this)), "IDASetErrHandlerFn");
    check(IDAInit(ida(), residual, time_, x_.get(), xDot_.get()), "IDAInit");
    check(IDASetUserData(ida(), static_cast<Problem*>(this)), "IDASetUserData");
    check(IDASStolerances(ida(), settings.relativeTolerance, settings.absoluteTolerance), "IDASStolerances");
    check(IDASetLinearSolver(ida(), workspace_.linearSolver(), workspace_.matrix()), "IDASetLinearSolver");
    check(IDASetJacFn(ida(), jacobian), "IDASetJacFn");
    check(IDASetMaxStep(ida(), maxStep), "IDASetMaxStep");
    check(IDASetMaxNumSteps(ida(), -1), "IDASetMaxNumSteps");
    check(IDASetId(ida(), id.get()), "IDASetId");
    if (!directions_.empty()) {
      check(IDARootInit(ida(), static_cast<int>(directions_.size()), Run::crossings), "IDARootInit");
      check(IDASetRootDirection(ida(), directions_.data()), "IDASetRootDirection");
    }
  }

  /// Puts the time, the states and the delayed values at `time` into the inputs.
  void load(double time) { load(time, states_); }
  void load(double time, std::span<double const> states) {
    evaluator.time() = time;
    std::ranges::copy(states, evaluator.states().begin());
    std::span<double> const delayed = evaluator.reals(TV_DS_INPUT_DELAYED);
    std::vector<double> past;
    for (std::size_t i = 0; i < delayed.size(); ++i) {
      if (time - delays_[i] >= startTime_) {
        delayed[i] = history_.at(time - delays_[i], i);
        continue;
      }
      if (past.empty()) past = evaluator.history(time);
      delayed[i] = past[i];
    }
  }

  void record() {
    if (!delays_.empty()) history_.record(time_, evaluator.call(TV_DS_METHOD_DELAY_SIGNAL).reals());
  }

  double nextHit() const {
    double next = infinity;
    for (Sample const& sample : samples_) next = std::min(next, sample.next());
    return next;
  }

  double nextBreakpoint() const { return breakpoints_.empty() ? infinity : *breakpoints_.begin(); }

  bool hitsDue() const {
    return std::ranges::any_of(samples_, [&](Sample const& sample) { return due(sample.next(), time_); });
  }

  /// Moves from a root to just past it, where each crossing that was found has strictly its new sign, then
  /// takes the event there. At the root itself a relation may hold with equality and so keep its old value.
  /// IDA reports the crossings that it found; one that the move takes across too is found as well.
  void crossing() {
    std::vector<int> found(directions_.size());
    check(IDAGetRootInfo(ida(), found.data()), "IDAGetRootInfo");
    double const root = time_;
    std::vector<double> const atRoot = states_;
    std::span<double const> const zc = evaluator.call(TV_DS_METHOD_ZC).reals();
    std::vector<double> const before(zc.begin(), zc.end());
    for (double past = ulp(root);; past *= 2) {
      if (past > furthestPastARoot * std::max(1.0, std::abs(root)))
        throw std::runtime_error("A zero crossing keeps its sign past its root at t = " + number_text(root) +
                                 ".");
      time_ = root + past;
      for (std::size_t j = 0; j < states_.size(); ++j) states_[j] = atRoot[j] + past * slope_[j];
      load(time_);
      std::span<double const> const values = evaluator.call(TV_DS_METHOD_ZC).reals();
      bool passed = true;
      for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i] == 0) found[i] = direction_across(directions_[i], before[i], values[i]);
        passed &= found[i] * values[i] > 0 || found[i] == 0;
      }
      if (passed) break;
    }
    event();
  }

  /// Takes the hits due now, settles the modes, takes every update once and settles the modes on the new
  /// discrete values, then goes on from consistent algebraic states.
  void event() {
    throwWhereEventsAccumulate();
    eventTimes.push_back(time_);
    load(time_);
    std::span<std::int32_t> const hits = evaluator.integers(TV_DS_INPUT_SAMPLE_HITS);
    for (std::size_t i = 0; i < samples_.size(); ++i) hits[i] = samples_[i].take(time_);
    evaluator.updateModes();
    std::vector const reals = take_updates(evaluator.call(TV_DS_METHOD_UPDATE1_REAL).reals(),
                                           evaluator.call(TV_DS_METHOD_UPDATE1_REAL_FLAG).flags(),
                                           evaluator.call(TV_DS_METHOD_UPDATE2_REAL).reals(),
                                           evaluator.call(TV_DS_METHOD_UPDATE2_REAL_FLAG).flags());
    std::vector const integers = take_updates(evaluator.call(TV_DS_METHOD_UPDATE1_NON_REAL).integers(),
                                              evaluator.call(TV_DS_METHOD_UPDATE1_NON_REAL_FLAG).flags(),
                                              evaluator.call(TV_DS_METHOD_UPDATE2_NON_REAL).integers(),
                                              evaluator.call(TV_DS_METHOD_UPDATE2_NON_REAL_FLAG).flags());
    std::ranges::copy(reals, evaluator.reals(TV_DS_INPUT_REAL_DISCRETES).begin());
    std::ranges::copy(integers, evaluator.integers(TV_DS_INPUT_NON_REAL_DISCRETES).begin());
    evaluator.updateModes();
    std::ranges::fill(hits, 0);
    for (double const delay : delays_) breakpoints_.insert(time_ + delay);
    restart();
  }

  /// Events that come at once, such as those of a crossing that an event leaves at its root (a floor watched
  /// in both directions), or whose gaps shrink toward a point in time (a ball that bounces ever lower), have
  /// no end that a simulation could step over. The gaps are left to shrink until the rest of them would fall
  /// within the square root of the relative tolerance, as a fraction of the time that they took so far: about
  /// where a ball's flights become as low as the tolerance can tell.
  void throwWhereEventsAccumulate() {
    bool const atOnce =
        !eventTimes.empty() && time_ - eventTimes.back() < atOnceRelative * std::max(1.0, std::abs(time_));
    eventsAtOnce_ = atOnce ? eventsAtOnce_ + 1 : 0;
    std::vector<double> times = eventTimes;
    times.push_back(time_);
    std::optional<double> const point =
        eventsAtOnce_ == mostEventsAtOnce ? time_ : accumulation_point(times, std::sqrt(relativeTolerance_));
    if (point) {
      throw std::runtime_error(
          "The events accumulate at t = " + number_text(*point) +
          ": they come ever closer together, and never past it. The model must change what "
          "it does before that time.");
    }
  }

  /// Begins a new step from the time and the differential states as they are, solving for the algebraic
  /// states, and again wherever the modes and caches that rest on them change. At a breakpoint of a delay,
  /// the next one lies a delay later.
  void restart() {
    while (nextBreakpoint() <= time_) {
      double const reached = nextBreakpoint();
      breakpoints_.erase(breakpoints_.begin());
      for (double const delay : delays_) breakpoints_.insert(reached + delay);
    }
    TvCounts const& counts = evaluator.system().counts;
    for (std::size_t round = 0;; ++round) {
      if (round > counts.inputSize1 + counts.inputSize8 + counts.inputSize9) {
        throw std::runtime_error(
            "The modes do not settle on the algebraic states at t = " + number_text(time_) + ".");
      }
      check(IDAReInit(ida(), time_, x_.get(), xDot_.get()), "IDAReInit");
      double const ahead = time_ + 1e-3 * std::max(1.0, std::abs(time_));
      int const flag = IDACalcIC(ida(), IDA_YA_YDP_INIT, ahead);
      if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
      if (flag < 0) throw std::runtime_error("No consistent algebraic states were found. " + message);
      check(IDAGetConsistentIC(ida(), x_.get(), xDot_.get()), "IDAGetConsistentIC");
      load(time_);
      if (!evaluator.updateModes()) break;
    }
    // IDA leaves the slopes of the algebraic states as they were, and its first steps would stumble over
    // them.
    std::ranges::copy(consistent_slope(evaluator), slope_.begin());
    check(IDAReInit(ida(), time_, x_.get(), xDot_.get()), "IDAReInit");
    history_.beginStretch();
    record();
  }

  void moveTo(double t, Vector x) override { load(t, x); }

  static int crossings(double t, N_Vector x, N_Vector, double* values, void* self) {
    return at(self, t, x, [&](Evaluator& e) { std::ranges::copy(e.call(TV_DS_METHOD_ZC).reals(), values); });
  }

  Workspace workspace_;
  std::vector<double> states_;  ///< Where the solver left them, or where an event moved them.
  std::vector<double> slope_;
  OwnedVector x_, xDot_;
  std::unique_ptr<void, FreeSolver> solver_{IDACreate(workspace_.context())};
  double time_;
  double startTime_;
  double relativeTolerance_;
  std::vector<double> delays_;  ///< Of each delayed value, as they were at the start.
  /// Of each zero crossing, as IDA takes them: 1 rising, -1 falling, 0 either.
  std::vector<int> directions_;
  std::vector<Sample> samples_;
  std::set<double> breakpoints_;
  int eventsAtOnce_ = 0;  ///< Events, each of which came at once after the one before.
  SignalHistory history_;
};

Simulation::Simulation(Evaluator& evaluator, IdaSettings const& settings)
    : run_(std::make_unique<Run>(evaluator, settings)) {}

Simulation::~Simulation() = default;

void Simulation::advance(double endTime) { run_->advance(endTime); }

std::vector<double> const& Simulation::eventTimes() const { return run_->eventTimes; }

IdaStatistics integrate(Evaluator& evaluator, double endTime, IdaSettings const& settings) {
  std::vector<double> slope = consistent_slope(evaluator);
  std::vector<double> states(evaluator.states().begin(), evaluator.states().end());
  Problem problem{evaluator};

  Workspace const workspace(states.size());
  auto const x = workspace.wrap(states);
  auto const xDot = workspace.wrap(slope);
  auto const solver = own(IDACreate(workspace.context()), [](void* memory) { IDAFree(&memory); });
  void* const ida = solver.get();
  long const noLimit = -1;
  check(IDASetErrHandlerFn(ida, Problem::noteMessage, &problem), "IDASetErrHandlerFn");
  check(IDAInit(ida, Problem::residual, evaluator.time(), x.get(), xDot.get()), "IDAInit");
  check(IDASetUserData(ida, &problem), "IDASetUserData");
  check(IDASStolerances(ida, settings.relativeTolerance, settings.absoluteTolerance), "IDASStolerances");
  check(IDASetLinearSolver(ida, workspace.linearSolver(), workspace.matrix()), "IDASetLinearSolver");
  check(IDASetJacFn(ida, Problem::jacobian), "IDASetJacFn");
  check(IDASetMaxStep(ida, settings.maxStep), "IDASetMaxStep");
  check(IDASetMaxNumSteps(ida, noLimit), "IDASetMaxNumSteps");
  check(IDASetStopTime(ida, endTime), "IDASetStopTime");

  double reached = 0;
  int const flag = IDASolve(ida, endTime, &reached, x.get(), xDot.get(), IDA_NORMAL);
  if (problem.failure) std::rethrow_exception(problem.failure);
  if (flag < 0) throw std::runtime_error("The solver gave up. " + problem.message);
  evaluator.time() = reached;
  std::ranges::copy(states, evaluator.states().begin());

  IdaStatistics statistics;
  check(IDAGetNumSteps(ida, &statistics.steps), "IDAGetNumSteps");
  check(IDAGetNumJacEvals(ida, &statistics.jacobians), "IDAGetNumJacEvals");
  return statistics;
}

double correct_digits(std::span<double const> values, std::span<double const> reference) {
  double worst = std::numeric_limits<double>::epsilon();
  for (std::size_t i = 0; i < reference.size(); ++i) {
    if (std::isnan(values[i])) return 0;
    worst = std::max(worst, std::abs((values[i] - reference[i]) / reference[i]));
  }
  return -std::log10(worst);
}

}  // namespace example
