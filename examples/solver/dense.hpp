#pragma once

#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include "solver/evaluator.hpp"

// The residual  f - M x'  of a compiled system and its derivatives, gathered from the sparse methods into
// dense matrices, and the SUNDIALS objects that solve systems of linear equations with them.
namespace example::dense {

using Vector = std::span<double>;

/// A matrix, column by column. A view of some rows of a larger one starts at its first row, with the rows of
/// the whole.
struct DenseMatrix {
  double& operator()(std::size_t row, std::size_t column) const { return data[column * rows + row]; }

  double* data;
  std::size_t rows;
};

SparseMatrix mass_matrix(Evaluator& e);

/// sum += factor * matrix * x
void add_product(Vector sum, double factor, SparseMatrix const& matrix, std::span<double const> x);
/// sum += factor * matrix
void add(DenseMatrix sum, double factor, SparseMatrix const& matrix);

/// f = A x + B u + C t + F
void right_hand_side(Evaluator& e, Vector f);
/// sum += factor * df/dx
void add_rhs_jacobian(Evaluator& e, DenseMatrix sum, double factor);
/// sum += factor * d(mass slope)/dx, where row k of `derivative` belongs to stored entry k of `mass`.
void add_mass_jacobian(DenseMatrix sum, double factor, QbSparsityPattern const& mass,
                       SparseMatrix const& derivative, std::span<double const> slope);
/// result = f - M x'
void residual_of(Evaluator& e, std::span<double const> slope, Vector result);
/// d residual / dx + cj * d residual / dx', added into `result`, which the caller clears first.
void residual_jacobian(Evaluator& e, double cj, std::span<double const> slope, DenseMatrix result);

/// The number of states, which must be that of the equations, and more than none.
std::size_t checked_size(Evaluator& e);
double largest_magnitude(std::span<double const> values);

/// Owns what a SUNDIALS constructor returned.
template <class T, class Destroy>
auto own(T* object, Destroy destroy) {
  if (!object) throw std::bad_alloc();
  return std::unique_ptr<T, Destroy>(object, destroy);
}

/// Throws a `std::runtime_error` that names `action` if `flag` says that it failed.
void check(int flag, char const* action);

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

inline Vector view(N_Vector v) { return {N_VGetArrayPointer(v), static_cast<std::size_t>(N_VGetLength(v))}; }
inline DenseMatrix view(SUNMatrix m) {
  return {SUNDenseMatrix_Data(m), static_cast<std::size_t>(SUNDenseMatrix_Rows(m))};
}

}  // namespace example::dense
