#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace math::core {

/// A real matrix in compressed columns; rows ascend within a column.
class SparseMatrix {
 public:
  /// A matrix of zeros, with room for `capacity` entries.
  SparseMatrix(std::size_t rows, std::size_t columns, std::size_t capacity);

  std::size_t rows() const { return rows_; }
  std::size_t columns() const { return jc_.size() - 1; }
  /// Where each column starts among the entries, and then their number.
  std::vector<std::int32_t> const& jc() const { return jc_; }
  /// The row and the value of each entry.
  std::vector<std::int32_t> const& ir() const { return ir_; }
  std::vector<double> const& values() const { return values_; }

 private:
  friend class SparseMatrixBuilder;

  std::size_t rows_;
  std::vector<std::int32_t> jc_;
  std::vector<std::int32_t> ir_;
  std::vector<double> values_;
};

/// Collects the entries of a matrix in any order. Entries at one place are added.
class SparseMatrixBuilder {
 public:
  /// Starts a matrix of this size.
  void operator()(std::size_t rows, std::size_t columns);
  /// Throws `std::out_of_range` for a place outside the matrix.
  void operator()(std::size_t row, std::size_t column, double value);

  SparseMatrix finish() const;

 private:
  struct Entry {
    std::size_t row, column;
    double value;
  };

  std::size_t rows_ = 0;
  std::size_t columns_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace math::core
