#pragma once

#include <boost/function.hpp>
#include <boost/unordered/unordered_map.hpp>

#include "method/columns.hpp"
#include "method/sparse_pattern.hpp"
#include "method/types.hpp"

namespace corvanta::compiler::core {

/// Lays blocks of expressions out as a sparse matrix, in time that follows the rows, columns and entries.
///
/// Every element of every block is stored, zeros too, and a block is read column by column whatever its
/// shape. A block with the wrong number of elements raises a `ModelError`: at once if it is a constant, and
/// otherwise when the value of the method is typed.
class SparseMatrixConstructor {
 public:
  /// One row of blocks.
  struct RowInfo {
    /// The block under each variable. Those of variables that are no column are ignored.
    boost::unordered_map<mf::core::Var, Expression> entries;
    std::size_t size = 0;  ///< The number of scalar rows.
  };
  using RowFcn = boost::function<RowInfo(std::size_t blockRow)>;

  struct SparseMatrix {
    Expression value;           ///< The stored entries as a column; an empty constant if there are none.
    SizedValues pieces;         ///< The scalars and columns whose concatenation `value` is.
    lang::core::Tuple pattern;  ///< As `from(SparseMatrixPOD)` gives it.
  };

  /// Of blocks of this ground type.
  explicit SparseMatrixConstructor(lang::core::type::Id elementType) : typeId_(elementType) {}

  void varSizePairs(VarSizePairs columns) { columns_ = std::move(columns); }
  void rowFcn(RowFcn function) { rowFcn_ = std::move(function); }

  /// Calls the row function once for each row of blocks, in order.
  SparseMatrix operator()(std::size_t blockRows) const;

 private:
  lang::core::type::Id typeId_;
  VarSizePairs columns_;
  RowFcn rowFcn_;
};

}  // namespace corvanta::compiler::core
