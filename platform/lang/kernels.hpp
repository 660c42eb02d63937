#pragma once

#include <cstddef>

// The numerical routines that evaluators and compiled code share. Matrices are column-major.
namespace lang::core {

/// Writes the `columns` by `rows` inverse of `matrix`, or its pseudo-inverse if it is not square.
/// A singular square matrix gives infinities or NaN, and so does a matrix that holds one.
/// `work` has room for `inverse_work_size` doubles; nothing is allocated.
void invert(double const* matrix, std::size_t rows, std::size_t columns, double* result,
            double* work) noexcept;
std::size_t inverse_work_size(std::size_t rows, std::size_t columns);

/// One dimension of a table lookup.
struct LookupAxis {
  double const* grid;  ///< Strictly ascending.
  std::size_t size;    ///< At least 2.
  double query;
  bool slope;  ///< Asks for the derivative along this axis; at a grid point, that of the cell above it.
};

/// The table's value at the query point: linear between the grid points and beyond them.
double lookup(LookupAxis const& axis, double const* values) noexcept;
/// The same for a table of `rows.size` by `columns.size` values.
double lookup(LookupAxis const& rows, LookupAxis const& columns, double const* values) noexcept;

}  // namespace lang::core
