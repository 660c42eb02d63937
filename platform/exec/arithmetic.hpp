#pragma once

#include "exec/graph.hpp"
#include "lang/operators.hpp"

namespace exec::core {

/// Writes the operations of the expression language into a graph, one element at a time.
///
/// Booleans are 0.0 and 1.0. It folds constants and drops what changes nothing, but no result differs in any
/// bit from that of `lang::core::op::Info::scalar`, save the sign and the payload of a NaN.
class Arithmetic {
 public:
  explicit Arithmetic(Graph& graph) : graph_(graph) {}

  /// An operator that works element by element. The result is not yet converted to an integer type.
  Operand apply(lang::core::op::Id id, Operand a, Operand b = {});
  /// As `lang::core::convert`.
  Operand convert(Operand a, lang::core::type::Id to);
  /// Nothing of the operand that is not picked gets into the result.
  Operand select(Operand predicate, Operand ifTrue, Operand ifFalse);

 private:
  bool is(Operand a, double value) const;
  Operand mask(Operand predicate);
  Operand truth(Operand mask);
  Operand blend(Operand mask, Operand ifSet, Operand ifClear);

  std::optional<Operand> negated(Operand a) const;
  Operand negate(Operand a);
  Operand add(Operand a, Operand b);
  Operand subtract(Operand a, Operand b);
  Operand scale(Opcode opcode, Operand a, Operand b);
  Operand logical(Opcode opcode, Operand a, Operand b);
  Operand secondIf(Operand mask, Operand a, Operand b);

  Graph& graph_;
};

}  // namespace exec::core
