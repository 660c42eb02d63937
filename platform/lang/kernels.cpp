#include "lang/kernels.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <Eigen/Core>
#include <Eigen/Jacobi>

// Eigen's decompositions allocate, and compiled code must not; so these two work in the caller's memory.
namespace lang::core {
namespace {

using Matrix = Eigen::Map<Eigen::MatrixXd>;
using Index = Eigen::Index;
constexpr double epsilon = std::numeric_limits<double>::epsilon();

/// Gauss-Jordan elimination by columns, with partial pivoting. Destroys `a`.
void invert_square(Matrix a, Matrix result) {
  result.setIdentity();
  for (Index k = 0; k < a.rows(); ++k) {
    Index best = 0;
    a.row(k).tail(a.cols() - k).cwiseAbs().maxCoeff(&best);
    a.col(k).swap(a.col(k + best));
    result.col(k).swap(result.col(k + best));
    double const pivot = a(k, k);
    a.col(k) /= pivot;
    result.col(k) /= pivot;
    for (Index j = 0; j < a.cols(); ++j) {
      double const factor = a(k, j);
      if (j == k) continue;
      a.col(j) -= factor * a.col(k);
      result.col(j) -= factor * result.col(k);
    }
  }
}

/// Sums in a fixed order, so that the result does not depend on the alignment of the memory.
double column_product(Matrix const& a, Index p, Index q) {
  double sum = 0;
  for (Index i = 0; i < a.rows(); ++i) sum += a(i, p) * a(i, q);
  return sum;
}

/// Rotates the columns of `a` until they are orthogonal, and gathers the rotations in `v`.
void orthogonalize(Matrix a, Matrix v) {
  constexpr int maxSweeps = 60;
  v.setIdentity();
  bool rotated = true;
  for (int sweep = 0; rotated && sweep < maxSweeps; ++sweep) {
    rotated = false;
    for (Index q = 1; q < a.cols(); ++q) {
      for (Index p = 0; p < q; ++p) {
        double const pp = column_product(a, p, p);
        double const pq = column_product(a, p, q);
        double const qq = column_product(a, q, q);
        Eigen::JacobiRotation<double> rotation;
        if (std::fabs(pq) <= epsilon * std::sqrt(pp * qq) || !rotation.makeJacobi(pp, pq, qq)) continue;
        a.applyOnTheRight(p, q, rotation);
        v.applyOnTheRight(p, q, rotation);
        rotated = true;
      }
    }
  }
}

/// The pseudo-inverse of a matrix with more rows than columns, by its singular values. Destroys `a`.
template <class Result>
void pseudo_invert(Matrix a, Matrix v, Result result) {
  result.setConstant(a.allFinite() ? 0.0 : std::numeric_limits<double>::quiet_NaN());
  double const scale = a.cwiseAbs().maxCoeff();  // Keeps the squares within range.
  if (!a.allFinite() || scale == 0) return;
  a /= scale;
  orthogonalize(a, v);
  double largest = 0;
  for (Index k = 0; k < a.cols(); ++k) largest = std::max(largest, column_product(a, k, k));
  double const negligible = largest * std::pow(epsilon * static_cast<double>(a.rows()), 2);
  for (Index k = 0; k < a.cols(); ++k) {
    double const square = column_product(a, k, k);
    if (square <= negligible) continue;
    for (Index j = 0; j < a.rows(); ++j) result.col(j) += a(j, k) / square / scale * v.col(k);
  }
}

/// The cell of the grid that serves the query, and the blend of the values at its two ends.
class Cell {
 public:
  explicit Cell(LookupAxis const& axis) : axis_(axis) {
    // Written out, since a grid that is not ascending must give a number rather than undefined behaviour.
    for (std::size_t last = axis.size - 1; last - first_ > 1;) {
      std::size_t const middle = (first_ + last) / 2;
      (axis.query < axis.grid[middle] ? last : first_) = middle;
    }
  }

  std::size_t first() const { return first_; }
  double blend(double below, double above) const {
    double const slope = (above - below) / (axis_.grid[first_ + 1] - axis_.grid[first_]);
    return axis_.slope ? slope : below + slope * (axis_.query - axis_.grid[first_]);
  }

 private:
  LookupAxis const& axis_;
  std::size_t first_ = 0;
};

}  // namespace

std::size_t inverse_work_size(std::size_t rows, std::size_t columns) { return 2 * rows * columns; }

void invert(double const* matrix, std::size_t rows, std::size_t columns, double* result,
            double* work) noexcept {
  if (rows * columns == 0) return;
  auto const m = static_cast<Index>(rows);
  auto const n = static_cast<Index>(columns);
  Eigen::Map<Eigen::MatrixXd const> const input(matrix, m, n);
  Matrix output(result, n, m);
  Matrix tall(work, std::max(m, n), std::min(m, n));
  Matrix const rotations(work + m * n, tall.cols(), tall.cols());
  if (m < n) {
    tall = input.transpose();
    return pseudo_invert(tall, rotations, output.transpose());
  }
  tall = input;
  m == n ? invert_square(tall, output) : pseudo_invert(tall, rotations, output);
}

double lookup(LookupAxis const& axis, double const* values) noexcept {
  Cell const cell(axis);
  return cell.blend(values[cell.first()], values[cell.first() + 1]);
}

double lookup(LookupAxis const& rows, LookupAxis const& columns, double const* values) noexcept {
  Cell const cell(columns);
  double const* const column = values + cell.first() * rows.size;
  return cell.blend(lookup(rows, column), lookup(rows, column + rows.size));
}

}  // namespace lang::core
