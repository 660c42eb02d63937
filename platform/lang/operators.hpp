#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

#include "lang/constant.hpp"
#include "lang/type.hpp"

namespace lang::core {

namespace op {

enum class Id : std::uint8_t {
  // clang-format off
  plus, negation, logicalNot, sum, difference, product, quotient, power, modulus,
  less, lessEqual, greater, greaterEqual, equal, notEqual, logicalAnd, logicalOr, inverse,
  abs, sign, sqrt, exp, log, log10, sin, cos, tan, asin, acos, atan, atan2, sinh, cosh, tanh,
  floor, ceil, round, min, max, erf, transpose, matrixProduct
  // clang-format on
};
inline constexpr std::size_t count = static_cast<std::size_t>(Id::matrixProduct) + 1;

/// What an operator takes and gives. The operands of one node always share a ground type.
enum class Domain : std::uint8_t {
  numeric,     ///< int32, uint32 or double, to the same type. Integer results go through `convert`.
  real,        ///< double to double.
  comparison,  ///< Any ground type to boolean.
  logical,     ///< boolean to boolean.
  matrix       ///< Not element by element: `inverse` and `matrixProduct` of doubles, `transpose` of anything.
};

/// Everything about one operator but its derivative.
struct Info {
  Id id;
  std::string_view name;
  std::size_t arity;
  /// Takes one operand or more, and combines them from the left, converting after each step.
  bool accumulates;
  Domain domain;
  /// The rule for one element, with booleans as 0.0 and 1.0; unary operators ignore the second argument.
  /// It neither throws nor allocates, so compiled code may call it. Null in the matrix domain.
  double (*scalar)(double, double);
};

/// Throws the `std::logic_error` "bad visit" for a number that is no operator.
Info const& info(Id id);

/// Writes the operator's name, which is one identifier.
std::ostream& operator<<(std::ostream& out, Id id);

/// Throws `InvalidOpArity` unless the operator takes `operandCount` operands.
void check_arity(Id id, std::size_t operandCount);

/// The type of the result, or nothing if the operands do not fit. Element-wise operators spread operands of
/// one element, and give an array if any operand is one. A matrix operator takes a scalar as 1 by 1.
std::optional<Type> result_type(Id id, std::span<Type const> operands);

}  // namespace op

class InvalidOpArity : public qbf::Cloneable<InvalidOpArity, qbf::MessageException> {
 public:
  InvalidOpArity(op::Id id, std::size_t operandCount);
};

/// The operator applied to constants. Element (i, j) of a matrix product is the products added from the
/// first to the last. Throws if the operands do not fit.
Constant apply(op::Id id, std::span<Constant const> operands);
Constant apply(op::Id id, Constant const& a, Constant const& b);

}  // namespace lang::core
