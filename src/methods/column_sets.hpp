#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace corvanta::compiler::core {

/// Sets of the columns of a matrix, which are cheap both to unite and to list.
///
/// Writing every union out would be quadratic in a long sum of different columns; never doing so would make
/// many rows walk the same long chain for a few columns. So a union only refers to its parts, until the way
/// through them has grown much longer than the lists at its end.
class ColumnSets {
 public:
  using Set = std::uint32_t;
  static constexpr Set none = 0;
  static Set single(std::size_t column) { return static_cast<Set>(column + 1); }

  explicit ColumnSets(std::size_t columnCount);

  Set unite(std::span<Set const> parts);
  /// The members, in no particular order.
  std::vector<std::uint32_t> columns(Set set);

 private:
  struct Node {
    std::size_t first = 0;  ///< Its parts are `parts_` from here ...
    std::size_t end = 0;    ///< ... to here.
    std::size_t work = 0;   ///< The number of parts met on the longest way down.
    std::size_t known = 0;  ///< The longest list of columns below it, so it has at least as many members.
    std::size_t visit = 0;  ///< The last pass that met it.
  };

  /// Whether the current pass meets `set` for the first time.
  bool isNew(Set set);
  void writeOut(Set set);

  std::size_t columnCount_;
  std::vector<Node> nodes_;  ///< By set: the empty one, the single columns, and then the unions.
  std::vector<Set> parts_;
  std::size_t pass_ = 0;
};

}  // namespace corvanta::compiler::core
