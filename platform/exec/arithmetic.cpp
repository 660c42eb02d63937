#include "exec/arithmetic.hpp"

#include <cmath>

namespace exec::core {
namespace {

namespace op = lang::core::op;
namespace type = lang::core::type;

constexpr double signBit = -0.0;
constexpr auto allButSign = std::bit_cast<double>(~std::bit_cast<std::uint64_t>(signBit));

template <type::Id to>
double convert_to(double value, double) {
  return lang::core::convert(value, to);
}

}  // namespace

Operand Arithmetic::apply(op::Id id, Operand a, Operand b) {
  if (std::optional<double> const x = graph_.known(a)) {
    std::optional<double> const y = b.area == Area::none ? 0.0 : graph_.known(b);
    if (y) return graph_.literal(op::info(id).scalar(*x, *y));
  }
  using enum op::Id;
  switch (id) {
    case plus: return a;
    case negation: return negate(a);
    case sum: return add(a, b);
    case difference: return subtract(a, b);
    case product: return scale(Opcode::multiply, a, b);
    case quotient: return scale(Opcode::divide, a, b);
    case power: return is(b, 2.0) ? scale(Opcode::multiply, a, a) : graph_.call(op::info(id).scalar, a, b);
    case less: return truth(graph_.compute(Opcode::less, a, b));
    case lessEqual: return truth(graph_.compute(Opcode::lessEqual, a, b));
    case greater: return truth(graph_.compute(Opcode::less, b, a));
    case greaterEqual: return truth(graph_.compute(Opcode::lessEqual, b, a));
    case equal: return truth(graph_.compute(Opcode::equal, a, b));
    case notEqual: return truth(graph_.compute(Opcode::notEqual, a, b));
    case logicalNot: return truth(graph_.compute(Opcode::equal, a, graph_.literal(0.0)));
    case logicalAnd: return logical(Opcode::bitAnd, a, b);
    case logicalOr: return logical(Opcode::bitOr, a, b);
    case abs: return graph_.compute(Opcode::bitAnd, a, graph_.literal(allButSign));
    case sqrt: return graph_.compute(Opcode::sqrt, a);
    case min: return secondIf(graph_.compute(Opcode::less, b, a), a, b);
    case max: return secondIf(graph_.compute(Opcode::less, a, b), a, b);
    default: return graph_.call(op::info(id).scalar, a, b);
  }
}

Operand Arithmetic::convert(Operand a, type::Id to) {
  if (to == type::Id::real) return a;
  if (std::optional<double> const x = graph_.known(a)) return graph_.literal(lang::core::convert(*x, to));
  if (to == type::Id::boolean) return truth(mask(a));
  return graph_.call(to == type::Id::int32 ? convert_to<type::Id::int32> : convert_to<type::Id::uint32>, a);
}

Operand Arithmetic::select(Operand predicate, Operand ifTrue, Operand ifFalse) {
  if (std::optional<double> const p = graph_.known(predicate)) return *p != 0 ? ifTrue : ifFalse;
  return ifTrue == ifFalse ? ifTrue : blend(mask(predicate), ifTrue, ifFalse);
}

bool Arithmetic::is(Operand a, double value) const {
  std::optional<double> const x = graph_.known(a);
  return x == value && std::signbit(*x) == std::signbit(value);
}

Operand Arithmetic::mask(Operand predicate) {
  // Only a mask is ever joined with the bits of 1.0.
  Step const* const step = graph_.stepOf(predicate, Opcode::bitAnd);
  if (step && is(step->b, 1.0)) return step->a;
  return graph_.compute(Opcode::notEqual, predicate, graph_.literal(0.0));
}

Operand Arithmetic::truth(Operand mask) { return graph_.compute(Opcode::bitAnd, mask, graph_.literal(1.0)); }

Operand Arithmetic::blend(Operand mask, Operand ifSet, Operand ifClear) {
  if (is(ifSet, 0.0)) return graph_.compute(Opcode::bitAndNot, mask, ifClear);
  Operand const set = graph_.compute(Opcode::bitAnd, mask, ifSet);
  if (is(ifClear, 0.0)) return set;
  return graph_.compute(Opcode::bitOr, set, graph_.compute(Opcode::bitAndNot, mask, ifClear));
}

/// The x of which `a` is -x.
std::optional<Operand> Arithmetic::negated(Operand a) const {
  Step const* const step = graph_.stepOf(a, Opcode::bitXor);
  return step ? std::optional(step->a) : std::nullopt;
}

Operand Arithmetic::negate(Operand a) {
  if (std::optional<double> const x = graph_.known(a)) return graph_.literal(-*x);
  if (std::optional<Operand> const x = negated(a)) return *x;
  return graph_.compute(Opcode::bitXor, a, graph_.literal(signBit));
}

// Adding 0.0 is no identity, since it turns -0.0 into 0.0.
Operand Arithmetic::add(Operand a, Operand b) {
  if (is(a, -0.0)) return b;
  if (is(b, -0.0)) return a;
  if (std::optional<Operand> const y = negated(b)) return subtract(a, *y);
  if (std::optional<Operand> const x = negated(a)) return subtract(b, *x);
  return graph_.compute(Opcode::add, a, b);
}

Operand Arithmetic::subtract(Operand a, Operand b) {
  if (is(b, 0.0)) return a;
  if (std::optional<Operand> const y = negated(b)) return add(a, *y);
  return graph_.compute(Opcode::subtract, a, b);
}

/// A product or a quotient. Signs move outwards, where a sum may take them up, or into a constant factor.
Operand Arithmetic::scale(Opcode opcode, Operand a, Operand b) {
  if (opcode == Opcode::multiply && graph_.known(a)) std::swap(a, b);
  if (is(b, 1.0)) return a;
  if (is(b, -1.0)) return negate(a);
  std::optional<Operand> const x = negated(a);
  std::optional<Operand> const y = negated(b);
  if (x && graph_.known(b)) return graph_.compute(opcode, *x, negate(b));
  // A division costs more than a negation, and both signs of a reciprocal are often wanted.
  if (graph_.known(a).value_or(0.0) < 0) return negate(scale(opcode, negate(a), b));
  Operand const result = graph_.compute(opcode, x.value_or(a), y.value_or(b));
  return x.has_value() == y.has_value() ? result : negate(result);
}

Operand Arithmetic::logical(Opcode opcode, Operand a, Operand b) {
  if (graph_.known(a)) std::swap(a, b);
  if (std::optional<double> const y = graph_.known(b)) return (*y != 0) == (opcode == Opcode::bitAnd) ? a : b;
  Operand const first = mask(a);
  return truth(graph_.compute(opcode, first, mask(b)));
}

/// `b` where the mask is set or `a` is NaN, and else `a`.
Operand Arithmetic::secondIf(Operand mask, Operand a, Operand b) {
  return blend(graph_.compute(Opcode::bitOr, mask, graph_.compute(Opcode::notEqual, a, a)), b, a);
}

}  // namespace exec::core
