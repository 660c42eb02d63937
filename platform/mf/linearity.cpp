/*
 * Sorts nodes by kind to say which operands can be split into sums and handled term by term, with
 * an empty range for kinds that do not distribute over sums.
 */
#include "mf/linearity.hpp"

namespace mf::core {

OperandRange linear_operands(Expression const& e) {
  using lang::core::op::Id;
  using enum ExpressionKind;
  OperandRange const all{0, e.operands().size()};
  OperandRange const first{0, 1};
  switch (e.id()) {
    case op:
      switch (e.get<Op>().id) {
        case Id::plus:
        case Id::negation:
        case Id::sum:
        case Id::difference:
        case Id::transpose: return all;
        // Only the numerator: (x + y) / b is x / b + y / b, but b / (x + y) does not split.
        case Id::quotient: return first;
        default: return {};
      }
    case accum: return e.get<Accum>().kind == lang::core::Reduction::sum ? all : OperandRange();
    case conditional:
    // Operand 0 is the predicate, which is held, so the range covers the two branches, 1 and 2.
    case arrayConditional: return {1, all.stop};
    // Operand 0 is the indexed array; the indices after it are held.
    case blockIndex:
    case arrayIndex:
    case scalarIndex: return first;
    case extract:
    case concatenate:
    case join:
    case reshape:
    case repmat:
    case conversion:
    case toArray:
    case tag: return all;
    default: return {};
  }
}

}  // namespace mf::core
