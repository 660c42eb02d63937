/*
 * Derives an order of the values from the order in which a tabulation settles them.
 */
#include "mf/analysis.hpp"

#include <variant>

namespace mf::core {

std::vector<std::size_t> dependency_order(Values const& values) {
  using Nothing = std::monostate;
  std::vector<std::size_t> order;
  order.reserve(values.size());
  tabulate<Nothing>(
      values, [&](std::size_t i) { return typing_expression(values.entry(i).second); },
      [&](std::size_t i, Nothing const*) {
        // A value is settled after those that its expression uses, so they are already in the
        // list.
        order.push_back(i);
        return Nothing();
      },
      [](Expression const&, std::span<Nothing const>) { return Nothing(); });
  return order;
}

}  // namespace mf::core
