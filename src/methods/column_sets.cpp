/*
 * Unites sets by reference to their parts, and lists their members by a walk that meets each part
 * once.
 */
#include "methods/column_sets.hpp"

#include <algorithm>
#include <utility>

namespace corvanta::compiler::core {

// Node 0 is the empty set and node `c + 1` is column `c`.
ColumnSets::ColumnSets(std::size_t columnCount) : columnCount_(columnCount), nodes_(columnCount + 1) {}

bool ColumnSets::isNew(Set set) { return set != none && std::exchange(nodes_[set].visit, pass_) != pass_; }

ColumnSets::Set ColumnSets::unite(std::span<Set const> parts) {
  ++pass_;
  Node node{.first = parts_.size()};
  for (Set const part : parts) {
    if (!isNew(part)) continue;
    parts_.push_back(part);
    node.work = std::max(node.work, nodes_[part].work);
    node.known = std::max(node.known, nodes_[part].known);
  }
  node.end = parts_.size();
  // Empty and repeated parts are dropped, so fewer than two may remain; then no node is made.
  if (node.end - node.first < 2) {
    Set const only = node.end == node.first ? none : parts_.back();
    parts_.resize(node.first);
    return only;
  }

  node.work += node.end - node.first;
  auto const set = static_cast<Set>(nodes_.size());
  nodes_.push_back(node);
  // Waiting for a multiple of what is known spreads the cost of writing out over the unions since last time.
  constexpr std::size_t shortWay = 8;
  // Adding one column at a time gives a work of 2, 4, 6, 8 and 10. The fifth union exceeds 8 and
  // is written out with its 6 columns.
  if (node.work > 2 * node.known + shortWay) writeOut(set);
  return set;
}

void ColumnSets::writeOut(Set set) {
  // The walk reads the parts that the `resize` below discards. Those are the last in `parts_`, so
  // no other set loses any.
  std::vector<std::uint32_t> const members = columns(set);
  Node& node = nodes_[set];
  parts_.resize(node.first);
  for (std::uint32_t const column : members) parts_.push_back(single(column));
  node.end = parts_.size();
  node.work = node.known = members.size();
}

std::vector<std::uint32_t> ColumnSets::columns(Set set) {
  ++pass_;
  std::vector<std::uint32_t> members;
  std::vector<Set> open;
  auto const meet = [&](Set part) {
    if (isNew(part)) part <= columnCount_ ? members.push_back(part - 1) : open.push_back(part);
  };
  meet(set);
  while (!open.empty()) {
    Node const& node = nodes_[open.back()];
    open.pop_back();
    for (std::size_t i = node.first; i < node.end; ++i) meet(parts_[i]);
  }
  return members;
}

}  // namespace corvanta::compiler::core
