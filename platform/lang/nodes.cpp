/*
 * Checks a range when it is built and maps reductions to operators.
 */
#include "lang/nodes.hpp"

#include "lang/messages.hpp"

namespace lang::core {

InvalidExpressions1::InvalidExpressions1() : Cloneable(messages::InvalidExpressions1()) {}

Colon::Colon(std::uint64_t start, std::uint64_t step, std::uint64_t stop)
    : start(start), step(step), stop(stop) {
  // `count()` divides by the step.
  if (step == 0) throw qbf::MessageException(messages::ZeroStep(start, stop));
}

op::Id operator_of(Reduction reduction) {
  // Listed in the numeric order of `Reduction`; `at` throws for a value past the end.
  constexpr std::array operators{op::Id::sum,        op::Id::product, op::Id::logicalOr,
                                 op::Id::logicalAnd, op::Id::min,     op::Id::max};
  return operators.at(static_cast<std::size_t>(reduction));
}

}  // namespace lang::core
