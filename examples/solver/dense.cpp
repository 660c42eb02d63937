/*
 * Assembles the dense vectors and Jacobians of M x' = f from the sparse matrices that the
 * evaluator computes at its current states, inputs and time. The helpers for products and sums
 * accumulate, so right_hand_side overwrites its output before it adds to it, while the Jacobian
 * functions add to what the caller's matrix already holds.
 */
#include "solver/dense.hpp"

#include <algorithm>
#include <cmath>

namespace example::dense {

SparseMatrix mass_matrix(Evaluator& e) { return e.matrix(TV_DS_METHOD_M, TV_DS_METHOD_M_P); }

void add_product(Vector sum, double factor, SparseMatrix const& matrix, std::span<double const> x) {
  matrix.forEach([&](std::size_t i, std::size_t j, double value) { sum[i] += factor * value * x[j]; });
}

void add(DenseMatrix sum, double factor, SparseMatrix const& matrix) {
  matrix.forEach([&](std::size_t i, std::size_t j, double value) { sum(i, j) += factor * value; });
}

// Gives F + A x + B u + C t, with the time passed as a vector of one element.
void right_hand_side(Evaluator& e, Vector f) {
  std::ranges::copy(e.call(TV_DS_METHOD_F).reals(), f.begin());
  add_product(f, 1, e.matrix(TV_DS_METHOD_A, TV_DS_METHOD_A_P), e.states());
  add_product(f, 1, e.matrix(TV_DS_METHOD_B, TV_DS_METHOD_B_P), e.inputs());
  add_product(f, 1, e.matrix(TV_DS_METHOD_C, TV_DS_METHOD_C_P), {&e.time(), 1});
}

void add_rhs_jacobian(Evaluator& e, DenseMatrix sum, double factor) {
  add(sum, factor, e.matrix(TV_DS_METHOD_A, TV_DS_METHOD_A_P));
  add(sum, factor, e.matrix(TV_DS_METHOD_DXF, TV_DS_METHOD_DXF_P));
}

// Row k of the derivative belongs to the k-th stored entry of M, whose column is the last one that
// starts at or before k. With jc = {0, 2, 3}, k = 1 falls in column 0 and k = 2 in column 1.
// upper_bound also passes over empty columns, which start where the next one does.
void add_mass_jacobian(DenseMatrix sum, double factor, QbSparsityPattern const& mass,
                       SparseMatrix const& derivative, std::span<double const> slope) {
  derivative.forEach([&](std::size_t k, std::size_t state, double value) {
    auto const column =
        std::upper_bound(mass.jc, mass.jc + mass.numColumns, static_cast<std::int32_t>(k)) - mass.jc - 1;
    sum(mass.ir[k], state) += factor * value * slope[column];
  });
}

void residual_of(Evaluator& e, std::span<double const> slope, Vector result) {
  right_hand_side(e, result);
  add_product(result, -1, mass_matrix(e), slope);
}

void residual_jacobian(Evaluator& e, double cj, std::span<double const> slope, DenseMatrix result) {
  add_rhs_jacobian(e, result, 1);
  add_mass_jacobian(result, -1, mass_matrix(e).pattern, e.matrix(TV_DS_METHOD_DXM, TV_DS_METHOD_DXM_P),
                    slope);
  // The residual contains -M times the slope, so its derivative by the slope is -M, weighted here
  // by cj.
  add(result, -cj, mass_matrix(e));
}

// Zero and positive flags pass; a negative one throws.
void check(int flag, char const* action) {
  if (flag < 0)
    throw std::runtime_error(std::string(action) + " failed with the flag " + std::to_string(flag));
}

std::size_t checked_size(Evaluator& e) {
  std::size_t const size = e.states().size();
  if (size == 0 || size != e.system().counts.numEquationElements) {
    throw std::invalid_argument("The system needs states, and one equation for each.");
  }
  return size;
}

double largest_magnitude(std::span<double const> values) {
  double largest = 0;
  for (double const value : values) largest = std::max(largest, std::abs(value));
  return largest;
}

}  // namespace example::dense
