#include "solver/ida_driver.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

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
  /// Moves to (t, x) and runs `step`. An exception must not cross IDA, so it waits in `failure`.
  template <class Step>
  static int at(void* self, double t, N_Vector x, Step step) {
    Problem& problem = *static_cast<Problem*>(self);
    try {
      problem.evaluator.time() = t;
      std::ranges::copy(view(x), problem.evaluator.states().begin());
      step(problem.evaluator);
      return 0;
    } catch (...) {
      problem.failure = std::current_exception();
      return -1;
    }
  }

  static int residual(double t, N_Vector x, N_Vector slope, N_Vector result, void* self) {
    return at(self, t, x, [&](Evaluator& e) {
      right_hand_side(e, view(result));
      add_product(view(result), -1, mass_matrix(e), view(slope));
    });
  }

  /// d residual / dx + cj * d residual / dx', into a matrix that IDA has cleared.
  static int jacobian(double t, double cj, N_Vector x, N_Vector slope, N_Vector, SUNMatrix result, void* self,
                      N_Vector, N_Vector, N_Vector) {
    return at(self, t, x, [&](Evaluator& e) {
      add_rhs_jacobian(e, view(result), 1);
      subtract_mass_jacobian(e, view(result), view(slope));
      add(view(result), -cj, mass_matrix(e));
    });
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

}  // namespace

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
