#include "solver/ida_driver.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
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

/// Something at `moment` is due at `time` if it is at or before it, to within this many units in the last
/// place of the time: an offset plus k periods need not land on the double that the start or a stop of the
/// solver is. A hit and a root this close are one event, in either order.
constexpr double dueUlps = 4;
bool due(double moment, double time) { return moment <= time + dueUlps * ulp(time); }

/// IDA places a root to within this many times |t| + |h|, h its step.
constexpr double rootResolution = 100 * std::numeric_limits<double>::epsilon();
/// The first step after a restart is no longer than this, relative to the time.
constexpr double longestFirstStep = 1e-3;
/// A move past a root that has to go further than this, relative to the time, finds a crossing that keeps its
/// sign.
constexpr double furthestPastARoot = 1e-8;

/// An event as the checks for accumulating events see it.
struct EventTime {
  double root;        ///< Of the crossings, or the time of the hit, before the move past them.
  double time;        ///< Just past the root.
  double resolution;  ///< The distance within which the solver places a root.
  double firstStep;   ///< The solver's first step after the restart before.
  bool hit;           ///< Whether a sample hit is due.
};

/// Watches the events for those that no simulation can step past, from the last few of them, so that each
/// event costs the same (`IdaSettings` gives the limits).
///
/// An event comes at once where its root lies within a few of the solver's resolutions after the event
/// before: time cannot advance. A crossing that an event leaves at its root and that comes back at once goes
/// on for ever, also where it then takes longer to turn again, so the events at once are counted among the
/// recent ones.
///
/// Gaps shrink toward a point in time where the ratio of each gap to the one two before it stays steady,
/// which takes in gaps that shrink by one ratio and by another in turn. They accumulate there once the last
/// gap is as short as a few dozen of the solver's first steps: the solver can no longer see what happens in
/// between, and a bouncing ball falls through its floor.
class Accumulation {
 public:
  explicit Accumulation(IdaSettings const& settings) : settings_(settings) {}

  /// Where the events accumulate, if `event` shows it.
  std::optional<double> point(EventTime const& event) {
    bool const atOnce = count_ > 0 && !lastHit_ &&
                        event.root - times_.back() <= settings_.atOnceResolutions * event.resolution;
    lastHit_ = event.hit;
    recentAtOnce_.push_back(atOnce);
    atOnceCount_ += atOnce ? 1 : 0;
    if (recentAtOnce_.size() > 2 * static_cast<std::size_t>(settings_.eventsAtOnce)) {
      atOnceCount_ -= recentAtOnce_.front() ? 1 : 0;
      recentAtOnce_.pop_front();
    }
    std::shift_left(times_.begin(), times_.end(), 1);
    times_.back() = event.time;
    count_ += 1;
    if (atOnceCount_ >= settings_.eventsAtOnce) return event.time;
    return count_ < times_.size() ? std::nullopt : steadyPoint(event.firstStep);
  }

 private:
  std::optional<double> steadyPoint(double firstStep) {
    auto const gap = [&](std::size_t k) { return times_[k + 1] - times_[k]; };
    double const ratio = gap(3) / gap(1);
    bool const agrees =
        ratio > 0 && ratio < 1 && std::abs(ratio - ratio_) <= settings_.steadyAgreement * ratio;
    ratio_ = ratio;
    steadyInARow_ = agrees ? steadyInARow_ + 1 : 1;
    if (steadyInARow_ < settings_.steadyRatios || gap(3) > settings_.shortestGap * firstStep) return {};
    return times_.back() + (gap(2) + gap(3)) * ratio / (1 - ratio);
  }

  IdaSettings settings_;
  std::deque<bool> recentAtOnce_;
  int atOnceCount_ = 0;
  bool lastHit_ = false;
  std::array<double, 5> times_{};  ///< The last, oldest first: enough for two ratios at a lag of 2.
  std::size_t count_ = 0;
  int steadyInARow_ = 0;
  double ratio_ = 0;  ///< The last of a gap to the one two before it.
};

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
/// allows it: 1 from negative to not negative or from 0 to positive, -1 the reverse, else 0.
int direction_across(int direction, double before, double after) {
  if (direction >= 0 && (before < 0 ? after >= 0 : before == 0 && after > 0)) return 1;
  if (direction <= 0 && (before > 0 ? after <= 0 : before == 0 && after < 0)) return -1;
  return 0;
}

bool any_of(std::vector<int> const& found) {
  return std::ranges::any_of(found, [](int direction) { return direction != 0; });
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
        absoluteTolerance_(settings.absoluteTolerance),
        delays_(evaluator.delayTimes()),
        accumulation_(settings) {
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
    std::vector<int> const leaving = restart();
    check_initial_ranges(evaluator);
    evaluator.checkAsserts(AssertClass::initial);
    if (hitsDue() || any_of(leaving)) event(leaving);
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
        std::vector<int> found(directions_.size());
        check(IDAGetRootInfo(ida(), found.data()), "IDAGetRootInfo");
        event(found);
      } else if (flag == IDA_TSTOP_RETURN && hitsDue()) {
        event();
      } else if (flag == IDA_TSTOP_RETURN && time_ == nextBreakpoint()) {
        if (std::vector<int> const leaving = restart(); any_of(leaving)) event(leaving);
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
    // The algebraic states of a system of index 1 follow from the differential ones through the equations
    // that each step solves, so the error test leaves them out, though IDA's guide advises against it there.
    // Left in, their rounding may choose the order: a speed that is linear in time shows the test nothing but
    // its rounding, which after each bounce of a ball held IDA at order 1 for a dozen steps; each flight
    // landed early by 1e-8 at a tolerance of 1e-8, and the 30th bounce came 2e-5 early. Exact slopes at the
    // restart do not mend that. The cost: an algebraic state whose equation magnifies the error of the
    // differential ones carries that error.
    check(IDASetSuppressAlg(ida(), SUNTRUE), "IDASetSuppressAlg");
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

  /// The zero crossings at `past` after the time, along the slope. The inputs are left at the time.
  std::vector<double> crossingsAhead(double past) {
    std::vector<double> ahead(states_.size());
    for (std::size_t j = 0; j < ahead.size(); ++j) ahead[j] = states_[j] + past * slope_[j];
    load(time_ + past, ahead);
    std::span<double const> const zc = evaluator.call(TV_DS_METHOD_ZC).reals();
    std::vector<double> values(zc.begin(), zc.end());
    load(time_);
    return values;
  }

  /// The direction of each crossing that changes its sign between the time and `past` after it, as its type
  /// allows, else 0.
  std::vector<int> crossingsAcross(double past) {
    std::vector<double> const now = crossingsAhead(0), ahead = crossingsAhead(past);
    std::vector<int> found(now.size());
    for (std::size_t i = 0; i < found.size(); ++i)
      found[i] = direction_across(directions_[i], now[i], ahead[i]);
    return found;
  }

  /// Moves from a root to just past it, where each crossing in `found` has strictly its new sign. At the root
  /// itself a relation may hold with equality and so keep its old value. A crossing that the move takes
  /// across too is found as well.
  void movePast(std::vector<int>& found) {
    std::vector<double> const before = crossingsAhead(0);
    double const root = time_;
    std::size_t behind = 0;  // The first crossing that has not yet passed.
    for (double past = ulp(root); past <= furthestPastARoot * std::max(1.0, std::abs(root)); past *= 2) {
      std::vector<double> const values = crossingsAhead(past);
      behind = found.size();
      for (std::size_t i = found.size(); i-- > 0;) {
        if (found[i] == 0) found[i] = direction_across(directions_[i], before[i], values[i]);
        if (found[i] != 0 && found[i] * values[i] <= 0) behind = i;
      }
      if (behind < found.size()) continue;
      time_ = root + past;
      for (std::size_t j = 0; j < states_.size(); ++j) states_[j] += past * slope_[j];
      load(time_);
      return;
    }
    char const* const object = evaluator.system().zeroCrossingElements[behind].object;
    throw std::runtime_error("The zero crossing " + std::to_string(behind) +
                             (object && *object ? " (in " + std::string(object) + ")" : "") +
                             " keeps its sign, or 0, past its root at t = " + number_text(root) + ".");
  }

  /// Takes the event at the time, with the hits due and the roots of the crossings in `found`, and those that
  /// follow at once: crossings that the restart finds at their root. A hit and a root within a
  /// few units in the last place of each other are one event, whichever comes first.
  void event(std::vector<int> found = {}) {
    do {
      if (!any_of(found) && hitsDue()) found = crossingsAcross(dueUlps * ulp(time_));
      double const root = time_;
      if (any_of(found)) movePast(found);
      throwWhereEventsAccumulate(root);
      eventTimes.push_back(time_);
      takeUpdates();
      found = restart(found);
    } while (any_of(found));
  }

  /// Takes the hits due now, settles the modes, takes every update once and settles the modes on the new
  /// discrete values.
  void takeUpdates() {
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
  }

  /// Events that come at once, such as those of a crossing that an event leaves at its root (a floor watched
  /// in both directions), or whose gaps shrink toward a point in time (a ball that bounces ever lower), have
  /// no end that a simulation could step over.
  void throwWhereEventsAccumulate(double root) {
    double step = 0;
    check(IDAGetLastStep(ida(), &step), "IDAGetLastStep");
    double const resolution = rootResolution * (std::abs(root) + std::abs(step));
    double firstStep = 0;
    check(IDAGetActualInitStep(ida(), &firstStep), "IDAGetActualInitStep");
    if (std::optional<double> const point =
            accumulation_.point({root, time_, resolution, firstStep, hitsDue()})) {
      throw std::runtime_error(
          "The events accumulate at t = " + number_text(*point) +
          ": they come ever closer together, and never past it. The model must change what "
          "it does before that time.");
    }
  }

  /// Begins a new step from the time and the differential states as they are, solving for the algebraic
  /// states, and again wherever the modes and caches that rest on them change. At a breakpoint of a delay,
  /// the next one lies a delay later. Gives the crossings at their root there, but for those that the event
  /// before has just `passed`.
  std::vector<int> restart(std::vector<int> const& passed = {}) {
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
      double const ahead = time_ + longestFirstStep * std::max(1.0, std::abs(time_));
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
    check(IDASetInitStep(ida(), firstStep()), "IDASetInitStep");
    history_.beginStretch();
    record();
    return crossingsAtTheirRoot(passed);
  }

  /// The first step after a restart, as IDA chooses it where its error test sees every state: one in which
  /// the states move by half their tolerances, in the root mean square. IDA would choose it from the
  /// differential states alone, and a step that long may step over a bounce too low to see.
  double firstStep() const {
    double sum = 0;
    for (std::size_t j = 0; j < states_.size(); ++j) {
      double const move = slope_[j] / (relativeTolerance_ * std::abs(states_[j]) + absoluteTolerance_);
      sum += move * move;
    }
    double const norm = std::sqrt(sum / static_cast<double>(states_.size()));
    double const longest = longestFirstStep * std::max(1.0, std::abs(time_));
    return norm * longest > 0.5 ? 0.5 / norm : longest;
  }

  /// The crossings that a restart finds at their root, leaving it as their type allows, but for those that
  /// the event has just `passed`: those whose root lies within a few units in the last place of the time,
  /// before or after it along the slope, and those that are 0 there and leave it further on. IDA reports no
  /// root that it starts at, and one a few units after the start or none, as the rounding of a solve has it.
  std::vector<int> crossingsAtTheirRoot(std::vector<int> const& passed) {
    double const near = dueUlps * ulp(time_);
    std::vector<double> const before = crossingsAhead(-near), now = crossingsAhead(0);
    std::vector<int> found(now.size());
    double const furthest = furthestPastARoot * std::max(1.0, std::abs(time_));
    for (double past = near; past <= furthest; past *= 2) {
      std::vector<double> const ahead = crossingsAhead(past);
      bool settled = true;
      for (std::size_t i = 0; i < now.size(); ++i) {
        if (found[i] != 0 || (!passed.empty() && passed[i] != 0)) continue;
        found[i] = direction_across(directions_[i], past == near ? before[i] : now[i], ahead[i]);
        settled &= now[i] != 0 || ahead[i] != 0;
      }
      if (settled) break;
    }
    return found;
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
  double relativeTolerance_, absoluteTolerance_;
  std::vector<double> delays_;  ///< Of each delayed value, as they were at the start.
  /// Of each zero crossing, as IDA takes them: 1 rising, -1 falling, 0 either.
  std::vector<int> directions_;
  std::vector<Sample> samples_;
  std::set<double> breakpoints_;
  Accumulation accumulation_;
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
