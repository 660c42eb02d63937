#include "method/sparse_matrix_constructor.hpp"

#include <numeric>
#include <span>

#include <boost/numeric/conversion/cast.hpp>

#include "mf/arithmetic.hpp"
#include "mf/messages.hpp"
#include "mf/model_error.hpp"

namespace corvanta::compiler::core {
namespace {

struct Block {
  Expression value;
  std::size_t column;  ///< Among the pairs.
  std::size_t firstRow;
  std::size_t height;
};

/// Finds the place of a variable among the columns. Most matrices are empty, so it starts on first use.
class ColumnIndex {
 public:
  explicit ColumnIndex(VarSizePairs const& columns) : columns_(columns) {}

  std::size_t find(mf::core::Var const& variable) {
    if (!isBuilt_) {
      index_.reserve(columns_.size());
      for (std::size_t i = 0; i < columns_.size(); ++i) index_.insert(hash_value(columns_[i].first), i);
      isBuilt_ = true;
    }
    return index_.find(hash_value(variable), [&](std::size_t i) { return columns_[i].first == variable; });
  }

 private:
  VarSizePairs const& columns_;
  qbf::HashIndex index_;
  bool isBuilt_ = false;
};

void check_constant_block(Expression const& block, mf::core::Var const& variable, std::size_t count) {
  auto const* const constant = block.getIf<lang::core::Constant>();
  if (!constant) return;
  lang::core::Type const type = value_type(*constant);
  if (type.isTuple() || element_count(type) != count) {
    throw mf::core::ModelError(mf::core::messages::WrongType("A block of the column", variable, type,
                                                             "of " + std::to_string(count) + " elements"));
  }
}

/// The blocks, ordered by column and within a column as they were.
std::vector<Block> by_column(std::vector<Block> blocks, std::size_t columnCount) {
  if (blocks.empty()) return blocks;
  std::vector<std::size_t> next(columnCount + 1);
  for (Block const& block : blocks) ++next[block.column + 1];
  std::partial_sum(next.begin(), next.end(), next.begin());
  std::vector<Block> sorted(blocks.size());
  for (Block& block : blocks) sorted[next[block.column]++] = std::move(block);
  return sorted;
}

/// Appends the entries of the blocks of one variable. Reshaping a block also checks its element count; that
/// of a block which should have one element shows in the length of the whole.
void append_pieces(std::span<Block const> blocks, std::size_t width, SizedValues& pieces) {
  if (width == 1 || blocks.size() <= 1) {
    for (Block const& block : blocks) {
      std::size_t const count = block.height * width;
      pieces.push_back({count == 1 ? block.value : mf::core::Reshape(block.value, {count, 1}), count});
    }
    return;
  }
  // One above the other, the blocks make a dense matrix whose elements are in the order of the entries.
  Expressions stack;
  std::size_t count = 0;
  for (Block const& block : blocks) {
    stack.push_back(mf::core::Reshape(block.value, {block.height, width}));
    count += block.height * width;
  }
  pieces.push_back({mf::core::Reshape(mf::core::column(stack), {count, 1}), count});
}

void append_columns(std::span<Block const> blocks, std::size_t width, SparseMatrixPOD& pattern) {
  for (std::size_t k = 0; k < width; ++k) {
    for (Block const& block : blocks) {
      for (std::size_t i = 0; i < block.height; ++i) {
        pattern.ir.push_back(boost::numeric_cast<std::int32_t>(block.firstRow + i));
      }
    }
    pattern.jc.push_back(boost::numeric_cast<std::int32_t>(pattern.ir.size()));
  }
  pattern.columns += width;
}

}  // namespace

SparseMatrixConstructor::SparseMatrix SparseMatrixConstructor::operator()(std::size_t blockRows) const {
  SparseMatrixPOD pattern;
  ColumnIndex index(columns_);
  std::vector<Block> blocks;
  for (std::size_t i = 0; i < blockRows; ++i) {
    RowInfo row = rowFcn_(i);
    for (auto& [variable, value] : row.entries) {
      std::size_t const column = index.find(variable);
      if (column == qbf::HashIndex::npos) continue;
      std::size_t const count = row.size * columns_[column].second;
      check_constant_block(value, variable, count);
      if (count != 0) blocks.push_back({std::move(value), column, pattern.rows, row.size});
    }
    pattern.rows += row.size;
  }
  blocks = by_column(std::move(blocks), columns_.size());

  SizedValues pieces;
  pattern.jc.reserve(columns_.size() + 1);
  auto last = blocks.cbegin();
  for (std::size_t column = 0; column < columns_.size(); ++column) {
    auto const first = last;
    while (last != blocks.cend() && last->column == column) ++last;
    append_pieces({first, last}, columns_[column].second, pieces);
    append_columns({first, last}, columns_[column].second, pattern);
  }
  return {concatenate_pieces(pieces, typeId_), pieces, {from(pattern)}};
}

}  // namespace corvanta::compiler::core
