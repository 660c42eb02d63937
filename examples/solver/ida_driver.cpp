#include "solver/ida_driver.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include <ida/ida.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

namespace example {
namespace {

using Vector = std::span<double>;

/// A square matrix, column by column.
struct DenseMatrix {
  double& operator()(std::size_t row, std::size_t column) const { return data[column * size + row]; }

  double* data;
  std::size_t size;
};

SparseMatrix mass_matrix(Evaluator& e) { return e.matrix(TV_DS_METHOD_M, TV_DS_METHOD_M_P); }

/// sum += factor * matrix * x
void add_product(Vector sum, double factor, SparseMatrix const& matrix, std::span<double const> x) {
  matrix.forEach([&](std::size_t i, std::size_t j, double value) { sum[i] += factor * value * x[j]; });
}

/// sum += factor * matrix
void add(DenseMatrix sum, double factor, SparseMatrix const& matrix) {
  matrix.forEach([&](std::size_t i, std::size_t j, double value) { sum(i, j) += factor * value; });
}

/// f = A x + B u + C t + F
void right_hand_side(Evaluator& e, Vector f) {
  std::ranges::copy(e.call(TV_DS_METHOD_F).reals(), f.begin());
  add_product(f, 1, e.matrix(TV_DS_METHOD_A, TV_DS_METHOD_A_P), e.states());
  add_product(f, 1, e.matrix(TV_DS_METHOD_B, TV_DS_METHOD_B_P), e.inputs());
  add_product(f, 1, e.matrix(TV_DS_METHOD_C, TV_DS_METHOD_C_P), {&e.time(), 1});
}

/// sum += factor * df/dx
void add_rhs_jacobian(Evaluator& e, DenseMatrix sum, double factor) {
  add(sum, factor, e.matrix(TV_DS_METHOD_A, TV_DS_METHOD_A_P));
  add(sum, factor, e.matrix(TV_DS_METHOD_DXF, TV_DS_METHOD_DXF_P));
}

/// sum -= d(M slope)/dx
void subtract_mass_jacobian(Evaluator& e, DenseMatrix sum, Vector slope) {
  QbSparsityPattern const& m = mass_matrix(e).pattern;
  // Row k of DXM belongs to stored entry k of M.
  e.matrix(TV_DS_METHOD_DXM, TV_DS_METHOD_DXM_P).forEach([&](std::size_t k, std::size_t state, double value) {
    auto const column = std::upper_bound(m.jc, m.jc + m.numColumns, static_cast<std::int32_t>(k)) - m.jc - 1;
    sum(m.ir[k], state) -= value * slope[column];
  });
}

/// result = f - M x'
void residual_of(Evaluator& e, Vector slope, Vector result) {
  right_hand_side(e, result);
  add_product(result, -1, mass_matrix(e), slope);
}

/// d residual / dx + cj * d residual / dx', into a matrix that IDA has cleared.
void residual_jacobian(Evaluator& e, double cj, Vector slope, DenseMatrix result) {
  add_rhs_jacobian(e, result, 1);
  subtract_mass_jacobian(e, result, slope);
  add(result, -cj, mass_matrix(e));
}

/// Owns what a SUNDIALS constructor returned.
template <class T, class Destroy>
auto own(T* object, Destroy destroy) {
  if (!object) throw std::bad_alloc();
  return std::unique_ptr<T, Destroy>(object, destroy);
}

void check(int flag, char const* action) {
  if (flag < 0)
    throw std::runtime_error(std::string(action) + " failed with the flag " + std::to_string(flag));
}

/// The SUNDIALS objects for systems of linear equations of one size.
class Workspace {
 public:
  explicit Workspace(std::size_t size) : size_(size) {}

  SUNContext context() const { return context_.get(); }
  SUNMatrix matrix() const { return matrix_.get(); }
  SUNLinearSolver linearSolver() const { return linearSolver_.get(); }
  /// A SUNDIALS vector that views `elements`.
  auto wrap(Vector elements) const {
    return own(N_VMake_Serial(size_, elements.data(), context()), N_VDestroy);
  }

 private:
  static SUNContext makeContext() {
    SUNContext context = nullptr;
    check(SUNContext_Create(nullptr, &context), "SUNContext_Create");
    return context;
  }
  template <class Pointer>
  using Shared = std::shared_ptr<std::remove_pointer_t<Pointer>>;

  sunindextype size_;
  Shared<SUNContext> context_ = own(makeContext(), [](SUNContext c) { SUNContext_Free(&c); });
  Shared<N_Vector> prototype_ = own(N_VNew_Serial(size_, context()), N_VDestroy);
  Shared<SUNMatrix> matrix_ = own(SUNDenseMatrix(size_, size_, context()), SUNMatDestroy);
  Shared<SUNLinearSolver> linearSolver_ =
      own(SUNLinSol_Dense(prototype_.get(), matrix(), context()), SUNLinSolFree);
};

Vector view(N_Vector v) { return {N_VGetArrayPointer(v), static_cast<std::size_t>(N_VGetLength(v))}; }
DenseMatrix view(SUNMatrix m) {
  return {SUNDenseMatrix_Data(m), static_cast<std::size_t>(SUNDenseMatrix_Rows(m))};
}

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

double largest_magnitude(std::span<double const> values) {
  double largest = 0;
  for (double const value : values) largest = std::max(largest, std::abs(value));
  return largest;
}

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

/// Events closer together than this, relative to the time, come at once; this many of them in a row mean that
/// time stands still.
constexpr double atOnceRelative = 1e-10;
constexpr int mostEventsAtOnce = 100;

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
        delays_(evaluator.delayTimes()) {
    if (!solver_) throw std::bad_alloc();
    TvDynamicSystem const& system = evaluator.system();
    for (auto const& crossing :
         std::span(system.zeroCrossingElements, system.counts.numZeroCrossingElements)) {
      directions_.push_back(crossing.zcType == TV_ZC_RISING ? 1 : crossing.zcType == TV_ZC_FALLING ? -1 : 0);
    }
    std::span<double const> const offsets = evaluator.call(TV_DS_METHOD_SAMPLE_OFFSET).reals();
    std::span<double const> const periods = evaluator.call(TV_DS_METHOD_SAMPLE_PERIOD).reals();
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      // A hit at the start time fires at the start.
      double const due =
          offsets[i] >= time_ || periods[i] <= 0 ? 0 : std::ceil((time_ - offsets[i]) / periods[i]);
      samples_.push_back({offsets[i], periods[i], due});
    }
    for (double const delay : delays_) {
      if (!(delay > 0))
        throw std::invalid_argument("A delay time is not positive: " + std::to_string(delay) + ".");
      breakpoints_.insert(time_ + delay);
    }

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
    restart();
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
  struct Sample {
    double offset;
    double period;
    double count;  ///< Of the next hit, from 0.
    double next() const {
      return period > 0 || count == 0 ? offset + count * period : std::numeric_limits<double>::infinity();
    }
  };

  struct FreeSolver {
    void operator()(void* memory) const { IDAFree(&memory); }
  };
  using OwnedVector = decltype(std::declval<Workspace const&>().wrap({}));

  static std::size_t checked_size(Evaluator& e) {
    std::size_t const size = e.states().size();
    if (size == 0 || size != e.system().counts.numEquationElements) {
      throw std::invalid_argument("The system needs states, and one equation for each.");
    }
    return size;
  }

  void* ida() const { return solver_.get(); }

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
    double next = std::numeric_limits<double>::infinity();
    for (Sample const& sample : samples_) next = std::min(next, sample.next());
    return next;
  }

  double nextBreakpoint() const {
    return breakpoints_.empty() ? std::numeric_limits<double>::infinity() : *breakpoints_.begin();
  }

  /// Sets input 7 for the sample hits due now, and tells whether there are any.
  bool hitsDue() {
    std::span<std::int32_t> const hits = evaluator.integers(TV_DS_INPUT_SAMPLE_HITS);
    bool any = false;
    for (std::size_t i = 0; i < samples_.size(); ++i) {
      hits[i] = samples_[i].next() <= time_;
      if (hits[i]) samples_[i].count += 1;
      any |= hits[i] != 0;
    }
    return any;
  }

  /// Moves from a root to just past it, where each crossing that was found has its new sign, then takes the
  /// event there. At the root itself a relation may hold with equality and so keep its old value.
  void crossing() {
    std::vector<int> found(directions_.size());
    check(IDAGetRootInfo(ida(), found.data()), "IDAGetRootInfo");
    double const root = time_;
    std::vector<double> const atRoot = states_;
    double const smallest = std::numeric_limits<double>::epsilon() * std::max(1.0, std::abs(root));
    for (double past = smallest;; past *= 2) {
      time_ = root + past;
      for (std::size_t j = 0; j < states_.size(); ++j) states_[j] = atRoot[j] + past * slope_[j];
      load(time_);
      std::span<double const> const values = evaluator.call(TV_DS_METHOD_ZC).reals();
      bool passed = true;
      for (std::size_t i = 0; i < found.size(); ++i) passed &= found[i] == 0 || found[i] * values[i] > 0;
      if (passed) break;
      if (past > 1e6 * smallest) throw std::runtime_error("A zero crossing keeps its sign past its root.");
    }
    event();
  }

  /// Settles the modes, takes every update once and settles the modes on the new discrete values, then goes
  /// on from consistent algebraic states.
  void event() {
    // A crossing that an event leaves at its root, such as a floor that is watched in both directions, would
    // bring the next event at once, and time would stand still.
    bool const atOnce =
        !eventTimes.empty() && time_ - eventTimes.back() < atOnceRelative * std::max(1.0, std::abs(time_));
    eventsAtOnce_ = atOnce ? eventsAtOnce_ + 1 : 0;
    if (eventsAtOnce_ == mostEventsAtOnce) {
      throw std::runtime_error("The events follow each other without end at t = " + std::to_string(time_) +
                               ".");
    }
    eventTimes.push_back(time_);
    load(time_);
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
    std::ranges::fill(evaluator.integers(TV_DS_INPUT_SAMPLE_HITS), 0);
    for (double const delay : delays_) breakpoints_.insert(time_ + delay);
    restart();
  }

  /// Begins a new step from the time and the differential states as they are, solving for the algebraic
  /// states. At a breakpoint of a delay, the next one lies a delay later.
  void restart() {
    while (nextBreakpoint() <= time_) {
      double const reached = nextBreakpoint();
      breakpoints_.erase(breakpoints_.begin());
      for (double const delay : delays_) breakpoints_.insert(reached + delay);
    }
    check(IDAReInit(ida(), time_, x_.get(), xDot_.get()), "IDAReInit");
    double const ahead = time_ + 1e-3 * std::max(1.0, std::abs(time_));
    int const flag = IDACalcIC(ida(), IDA_YA_YDP_INIT, ahead);
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
    if (flag < 0) throw std::runtime_error("No consistent algebraic states were found. " + message);
    check(IDAGetConsistentIC(ida(), x_.get(), xDot_.get()), "IDAGetConsistentIC");
    load(time_);
    evaluator.updateModes();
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

// Solves (M - h df/dx) x' = f + h df/dt for a tiny h. Where M has rank this is M x' = f. In a combination of
// rows that has no mass, f is zero, and what remains is the time derivative of that algebraic equation.
std::vector<double> consistent_slope(Evaluator& e) {
  std::size_t const size = e.states().size();
  if (size == 0 || size != e.system().counts.numEquationElements) {
    throw std::invalid_argument("The system needs states, and one equation for each.");
  }
  Workspace const workspace(size);
  DenseMatrix const matrix = view(workspace.matrix());
  add_rhs_jacobian(e, matrix, 1);
  double const stiffness = largest_magnitude({matrix.data, size * size});
  double const mass = largest_magnitude(mass_matrix(e).entries);
  double const timeScale = mass > 0 && stiffness > 0 ? mass / stiffness : 1;
  double const h = std::sqrt(std::numeric_limits<double>::epsilon()) * timeScale;
  for (double& entry : Vector(matrix.data, size * size)) entry *= -h;
  add(matrix, 1, mass_matrix(e));

  std::vector<double> slope(size);
  right_hand_side(e, slope);
  add_product(slope, 1, e.matrix(TV_DS_METHOD_C, TV_DS_METHOD_C_P), {&h, 1});
  add_product(slope, 1, e.matrix(TV_DS_METHOD_DTF, TV_DS_METHOD_DTF_P), {&h, 1});

  if (SUNLinSolSetup(workspace.linearSolver(), workspace.matrix()) != 0) {
    throw std::runtime_error("The equations do not determine the slope of every state.");
  }
  auto const x = workspace.wrap(slope);
  check(SUNLinSolSolve(workspace.linearSolver(), workspace.matrix(), x.get(), x.get(), 0), "SUNLinSolSolve");
  return slope;
}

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
