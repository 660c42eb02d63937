#pragma once

#include "mf/nodes.hpp"

// Expressions written like the formulas that they are. Each function makes one node and folds nothing.
namespace mf::core {

#define MF_UNARY(name, enumerator) \
  inline Expression name(Expression a) { return Op(lang::core::op::Id::enumerator, {std::move(a)}); }
#define MF_BINARY(name, enumerator)                                          \
  inline Expression name(Expression a, Expression b) {                       \
    return Op(lang::core::op::Id::enumerator, {std::move(a), std::move(b)}); \
  }

// clang-format off
MF_UNARY(operator+, plus)        MF_UNARY(operator-, negation)        MF_UNARY(operator!, logicalNot)
MF_BINARY(operator+, sum)        MF_BINARY(operator-, difference)
MF_BINARY(operator*, product)    MF_BINARY(operator/, quotient)
MF_BINARY(operator<, less)       MF_BINARY(operator<=, lessEqual)     MF_BINARY(eq, equal)
MF_BINARY(operator>, greater)    MF_BINARY(operator>=, greaterEqual)  MF_BINARY(ne, notEqual)
MF_BINARY(operator&&, logicalAnd)  MF_BINARY(operator||, logicalOr)
MF_BINARY(pow, power)   MF_BINARY(mod, modulus)  MF_BINARY(min, min)   MF_BINARY(max, max)
MF_UNARY(abs, abs)      MF_UNARY(sign, sign)     MF_UNARY(sqrt, sqrt)  MF_UNARY(erf, erf)
MF_UNARY(exp, exp)      MF_UNARY(log, log)       MF_UNARY(log10, log10)
MF_UNARY(sin, sin)      MF_UNARY(cos, cos)       MF_UNARY(tan, tan)
MF_UNARY(asin, asin)    MF_UNARY(acos, acos)     MF_UNARY(atan, atan)  MF_BINARY(atan2, atan2)
MF_UNARY(sinh, sinh)    MF_UNARY(cosh, cosh)     MF_UNARY(tanh, tanh)
MF_UNARY(floor, floor)  MF_UNARY(ceil, ceil)     MF_UNARY(round, round)
MF_UNARY(inverse, inverse)  MF_UNARY(transpose, transpose)  MF_BINARY(matmul, matrixProduct)
// clang-format on

#undef MF_UNARY
#undef MF_BINARY

                                                        inline Expression dot(Expression path) {
  return Dot(std::move(path));
}

inline Expression select(Expression predicate, Expression ifTrue, Expression ifFalse) {
  return Conditional(std::move(predicate), std::move(ifTrue), std::move(ifFalse));
}

inline Expression to_real(Expression e) { return Conversion(std::move(e), lang::core::type::Id::real); }

/// A uint32 scalar.
inline Expression index_constant(std::size_t i) { return Constant(i); }

/// The scalar at a linear position of an array.
inline Expression element(Expression const& array, std::size_t i) {
  return ScalarIndex(array, index_constant(i));
}

/// The parts, one below the other.
inline Expression column(Expressions const& parts) { return Concatenate(parts, 0); }

inline Expression zeros(lang::core::Type const& type) { return lang::core::make_constant(type); }

/// `e`, of the given type, as an array: a scalar is wrapped, and anything else stays as it is.
inline Expression as_array(Expression const& e, lang::core::Type const& type) {
  return type.isScalar() ? ToArray(e) : e;
}

/// `e` with the origin `where`.
inline Expression at(Origin const& where, Expression e) { return Tag(std::move(e), where); }

}  // namespace mf::core
