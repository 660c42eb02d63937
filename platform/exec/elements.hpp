#pragma once

#include <memory>
#include <vector>

#include "exec/program.hpp"

namespace exec::core {

/// The elements of a scalar or an array. Copies share them; neighbours in memory take no room at all.
class Elements {
 public:
  Elements() = default;
  /// `count` neighbours in memory, or any one operand.
  Elements(Operand first, std::size_t count = 1) : first_(first), count_(count) {}
  explicit Elements(std::vector<Operand> operands) : count_(operands.size()) {
    if (operands.empty()) return;
    first_ = operands.front();
    std::size_t run = 1;
    while (run < count_ && first_.isInArray() && operands[run] == first_ + run) ++run;
    if (run < count_) list_ = std::make_shared<List>(List{std::move(operands)});
  }

  /// The elements `element(0)` to `element(count - 1)`, which it asks for in that order.
  template <class F>
  static Elements generate(std::size_t count, F element) {
    if (count == 1) return Elements(element(0));
    std::vector<Operand> operands(count);
    for (std::size_t i = 0; i < count; ++i) operands[i] = element(i);
    return Elements(std::move(operands));
  }

  std::size_t size() const { return count_; }
  Operand operator[](std::size_t i) const { return list_ ? list_->operands[i] : first_ + i; }
  /// Element `i` of a larger array, over which a single element is spread.
  Operand spread(std::size_t i) const { return count_ == 1 ? first_ : (*this)[i]; }
  /// Whether they lie in memory, one after the other.
  bool isContiguous() const { return !list_ && first_.isInArray(); }

 private:
  friend class Graph;
  struct List {
    std::vector<Operand> operands;
    Operand gathered;  ///< Where the graph has laid them out, if it has.
  };

  Operand first_;
  std::size_t count_ = 0;
  std::shared_ptr<List> list_;
};

}  // namespace exec::core
