#pragma once

#include <cstdint>
#include <vector>

#include "lang/constant.hpp"

namespace corvanta::compiler::core {

/// The places of the stored entries of a matrix, column by column, and the type of those entries.
struct SparseMatrixPOD {
  std::size_t columns = 0;
  std::size_t rows = 0;
  std::vector<std::int32_t> jc{0};  ///< Where each column starts among the entries, and then their number.
  std::vector<std::int32_t> ir;     ///< The row of each entry; ascending within a column.
  lang::core::type::Id type = lang::core::type::Id::real;

  friend bool operator==(SparseMatrixPOD const&, SparseMatrixPOD const&) = default;
};

/// The members of the pattern's tuple: the columns and the rows as uint32 scalars, then `jc` and `ir` as
/// int32 columns.
lang::core::Constants from(SparseMatrixPOD const& pattern);

/// The record of such a tuple, which has no element type and so gives real.
/// Throws `qbf::UnexpectedIndex` for any other tuple.
SparseMatrixPOD from(lang::core::Tuple const& pattern);

}  // namespace corvanta::compiler::core
