/*
 * Turns entries given in any order into compressed columns. The builder checks and collects them,
 * and `finish` sorts a copy, merges duplicates and sums the column counts into starts, leaving the
 * builder's entries as they were.
 */
#include "math/sparse_matrix.hpp"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>
#include <tuple>

#include <boost/numeric/conversion/cast.hpp>

namespace math::core {

SparseMatrix::SparseMatrix(std::size_t rows, std::size_t columns, std::size_t capacity)
    : rows_(rows), jc_(columns + 1) {
  ir_.reserve(capacity);
  values_.reserve(capacity);
}

void SparseMatrixBuilder::operator()(std::size_t rows, std::size_t columns) {
  rows_ = rows;
  columns_ = columns;
  entries_.clear();
}

void SparseMatrixBuilder::operator()(std::size_t row, std::size_t column, double value) {
  if (row >= rows_ || column >= columns_) {
    throw std::out_of_range("The entry (" + std::to_string(row) + ", " + std::to_string(column) +
                            ") lies outside the matrix.");
  }
  entries_.push_back({row, column, value});
}

SparseMatrix SparseMatrixBuilder::finish() const {
  auto const precedes = [](Entry const& a, Entry const& b) {
    return std::tie(a.column, a.row) < std::tie(b.column, b.row);
  };
  std::vector<Entry> sorted = entries_;
  // A stable sort adds duplicates in the order they were given, which can matter to rounding.
  std::stable_sort(sorted.begin(), sorted.end(), precedes);

  SparseMatrix matrix(rows_, columns_, sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // In sorted order, an entry that its forerunner does not precede has the same place.
    if (i > 0 && !precedes(sorted[i - 1], sorted[i])) {
      matrix.values_.back() += sorted[i].value;
    } else {
      ++matrix.jc_[sorted[i].column + 1];
      matrix.ir_.push_back(boost::numeric_cast<std::int32_t>(sorted[i].row));
      matrix.values_.push_back(sorted[i].value);
    }
  }
  // Entries in columns 0, 0 and 2 of three give counts 0, 2, 0, 1, and so starts 0, 2, 2, 3.
  std::partial_sum(matrix.jc_.begin(), matrix.jc_.end(), matrix.jc_.begin());
  return matrix;
}

}  // namespace math::core
