/*
 * Turns the block rows of a matrix with state columns into a list of values in storage order.
 * Blocks are gathered with the position of their state, sorted by it, and each run with the same
 * state is then written out. A matrix with no block under a state gives an empty list.
 */
#include "methods/matrix_flatten.hpp"

#include <algorithm>
#include <span>

#include "mf/arithmetic.hpp"

namespace corvanta::compiler::core {
namespace {

struct Block {
  std::size_t column;  ///< The place of its state among the states.
  // Points into the `RowMaps`, which has to outlive the blocks; the caller keeps it as `matrix`.
  Expression const* value;
  std::size_t height;
};

/// The blocks under states, column by column.
std::vector<Block> blocks_by_column(RowMaps const& rows, BuildContext::VariableData const& states) {
  std::vector<Block> blocks;
  for (auto const& [row, height] : rows) {
    for (auto const& [path, value] : row) {
      // A path that is not a state has no column, and its block is left out.
      if (auto const column = states.position(path)) blocks.push_back({*column, &value, height});
    }
  }
  // The sort must be stable, so that the blocks of one state stay in row order.
  std::ranges::stable_sort(blocks, {}, &Block::column);
  return blocks;
}

/// The blocks of one state, one below the other. Read column by column, that is the order of storage.
std::pair<Expression, std::size_t> stacked(std::span<Block const> blocks, std::size_t width) {
  Expressions parts;
  std::size_t count = 0;
  for (Block const& block : blocks) {
    // Heights 2 and 1 at width 3 become a 2 by 3 matrix above a 1 by 3 one, together one entry of
    // 9 elements.
    parts.push_back(mf::core::Reshape(*block.value, {block.height, width}));
    count += block.height * width;
  }
  return {mf::core::column(parts), count};
}

}  // namespace

SizedValues MatrixFlattenBuilder::operator()(boost::any const& anyContext,
                                             DependencyValues const& dependencies) const {
  BuildContext const& context = build_context(anyContext);
  RowMaps const matrix = rows(context, dependencies);
  std::vector<Block> const blocks = blocks_by_column(matrix, context.variableData());
  VarSizePairs const& states = context.inputInfo(TV_DS_INPUT_STATES).pairs();

  SizedValues entries;
  for (auto first = blocks.begin(); first != blocks.end();) {
    auto const last =
        std::find_if(first, blocks.end(), [&](Block const& b) { return b.column != first->column; });
    std::span<Block const> const column(first, last);
    // At width 1, storage order is simply block after block, so each block stays an entry of its
    // own. In a wider state the first column runs through all blocks before the second begins, so
    // the blocks have to be stacked first.
    if (std::size_t const width = states[first->column].second; width == 1) {
      for (Block const& block : column) entries.push_back({*block.value, block.height});
    } else {
      entries.push_back(stacked(column, width));
    }
    first = last;
  }
  return entries;
}

}  // namespace corvanta::compiler::core
