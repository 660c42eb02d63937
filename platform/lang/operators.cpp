/*
 * Describes the operators in one constant table and evaluates them on constants. `apply` checks
 * the number of operands, then asks `op::result_type` for the type of the result, which also fixes
 * how many elements to compute. The elements are filled in as doubles, either one by one through
 * the scalar formula of the table row or by a matrix routine, and `make_constant` turns them into
 * a constant of that type.
 */
#include "lang/operators.hpp"

#include <array>
#include <cmath>
#include <ostream>

#include "lang/kernels.hpp"
#include "lang/messages.hpp"
#include "qbf/exception.hpp"

namespace lang::core {
namespace op {
namespace {

/// The remainder with the sign of the divisor; `a` for a divisor of zero.
double modulus(double a, double b) {
  if (b == 0) return a;
  double const remainder = std::fmod(a, b);
  // `fmod` gives the sign of the dividend, so a nonzero remainder whose sign differs from the
  // divisor's is moved by one divisor: -1 and 3 give -1 + 3 = 2, while 5 and -3 give 2 - 3 = -1.
  return remainder != 0 && (remainder < 0) != (b < 0) ? remainder + b : remainder;
}

constexpr bool accumulating = true;
using enum Domain;

// clang-format off
#define RULE(formula) []([[maybe_unused]] double a, [[maybe_unused]] double b) -> double { return formula; }
// Rows stand in the order of `Id`, because `info` uses the id as the index; the assertion below
// the table stops the build otherwise. An accumulating row has arity 2 for a single step but
// accepts one operand or more. Matrix rows have no scalar formula, so they must not reach
// `apply_elementwise`.
constexpr std::array<Info, count> table{{
    {Id::plus,          "uplus",     1, false,        numeric,    RULE(a)},
    {Id::negation,      "uminus",    1, false,        numeric,    RULE(-a)},
    {Id::logicalNot,    "not",       1, false,        logical,    RULE(a == 0)},
    {Id::sum,           "plus",      2, accumulating, numeric,    RULE(a + b)},
    {Id::difference,    "minus",     2, false,        numeric,    RULE(a - b)},
    {Id::product,       "times",     2, accumulating, numeric,    RULE(a * b)},
    {Id::quotient,      "rdivide",   2, false,        numeric,    RULE(a / b)},
    {Id::power,         "power",     2, false,        numeric,    RULE(b == 2 ? a * a : std::pow(a, b))},
    {Id::modulus,       "mod",       2, false,        numeric,    modulus},
    {Id::less,          "lt",        2, false,        comparison, RULE(a < b)},
    {Id::lessEqual,     "le",        2, false,        comparison, RULE(a <= b)},
    {Id::greater,       "gt",        2, false,        comparison, RULE(a > b)},
    {Id::greaterEqual,  "ge",        2, false,        comparison, RULE(a >= b)},
    {Id::equal,         "eq",        2, false,        comparison, RULE(a == b)},
    {Id::notEqual,      "ne",        2, false,        comparison, RULE(a != b)},
    {Id::logicalAnd,    "and",       2, accumulating, logical,    RULE(a != 0 && b != 0)},
    {Id::logicalOr,     "or",        2, accumulating, logical,    RULE(a != 0 || b != 0)},
    {Id::inverse,       "inv",       1, false,        matrix,     nullptr},
    {Id::abs,           "abs",       1, false,        numeric,    RULE(std::fabs(a))},
    {Id::sign,          "sign",      1, false,        numeric,    RULE(a > 0 ? 1 : a < 0 ? -1 : a)},
    {Id::sqrt,          "sqrt",      1, false,        real,       RULE(std::sqrt(a))},
    {Id::exp,           "exp",       1, false,        real,       RULE(std::exp(a))},
    {Id::log,           "log",       1, false,        real,       RULE(std::log(a))},
    {Id::log10,         "log10",     1, false,        real,       RULE(std::log10(a))},
    {Id::sin,           "sin",       1, false,        real,       RULE(std::sin(a))},
    {Id::cos,           "cos",       1, false,        real,       RULE(std::cos(a))},
    {Id::tan,           "tan",       1, false,        real,       RULE(std::tan(a))},
    {Id::asin,          "asin",      1, false,        real,       RULE(std::asin(a))},
    {Id::acos,          "acos",      1, false,        real,       RULE(std::acos(a))},
    {Id::atan,          "atan",      1, false,        real,       RULE(std::atan(a))},
    {Id::atan2,         "atan2",     2, false,        real,       RULE(std::atan2(a, b))},
    {Id::sinh,          "sinh",      1, false,        real,       RULE(std::sinh(a))},
    {Id::cosh,          "cosh",      1, false,        real,       RULE(std::cosh(a))},
    {Id::tanh,          "tanh",      1, false,        real,       RULE(std::tanh(a))},
    {Id::floor,         "floor",     1, false,        numeric,    RULE(std::floor(a))},
    {Id::ceil,          "ceil",      1, false,        numeric,    RULE(std::ceil(a))},
    {Id::round,         "round",     1, false,        numeric,    RULE(std::round(a))},
    // A NaN is passed over, and of two equal numbers the first is taken.
    {Id::min,           "min",       2, false,        numeric,    RULE(b < a || std::isnan(a) ? b : a)},
    {Id::max,           "max",       2, false,        numeric,    RULE(b > a || std::isnan(a) ? b : a)},
    {Id::erf,           "erf",       1, false,        real,       RULE(std::erf(a))},
    {Id::transpose,     "transpose", 1, false,        matrix,     nullptr},
    {Id::matrixProduct, "mtimes",    2, false,        matrix,     nullptr},
}};
#undef RULE
// clang-format on

static_assert(std::all_of(table.begin(), table.end(),
                          [](Info const& row) { return &row == &table[static_cast<std::size_t>(row.id)]; }));

// Decides by the ground type alone; shapes are checked later. Transposing only moves elements, so
// it accepts every ground type, while the other matrix operators need reals.
bool takes(Info const& op, type::Id base) {
  switch (op.domain) {
    case numeric: return base != type::Id::boolean;
    case real: return base == type::Id::real;
    case comparison: return true;
    case logical: return base == type::Id::boolean;
    case matrix: return op.id == Id::transpose || base == type::Id::real;
  }
  return false;
}

// For an operator with one operand the caller passes the same type as `a` and `b`. Two scalars
// give a scalar, and more than two dimensions are refused.
std::optional<Type> matrix_result_type(Id id, Type const& a, Type const& b) {
  if (a.isScalar() && b.isScalar()) return a;
  if (a.size().size() > 2 || b.size().size() > 2) return std::nullopt;
  if (id != Id::matrixProduct) return matrix_type(a.size().n(), a.size().m(), a.base());
  // The inner extents must agree: 2 by 3 times 3 by 4 gives 2 by 4, but 2 by 3 times 2 by 3 has no
  // type.
  if (a.size().n() != b.size().m()) return std::nullopt;
  return matrix_type(a.size().m(), b.size().n());
}

// Finds the common shape of elementwise operands. A scalar yields to any array, and an array of
// one element to any other array, so a scalar, a 1 by 1 and a 3 by 2 give 3 by 2. Needs at least
// one operand.
std::optional<Type> spread_type(std::span<Type const> operands) {
  Type const* widest = &operands.front();
  for (Type const& operand : operands) {
    if (operand.isScalar()) continue;
    // An array of one element gives way even to an empty one: 1 by 1 with 0 by 3 gives 0 by 3, in
    // either order.
    if (widest->isScalar() || element_count(*widest) == 1) {
      widest = &operand;
    } else if (element_count(operand) != 1 && operand.size() != widest->size()) {
      return std::nullopt;
    }
  }
  return *widest;
}

}  // namespace

Info const& info(Id id) {
  // Keeps an id outside the enumeration from reading past the table.
  if (static_cast<std::size_t>(id) >= count) qbf::throw_bad_visit();
  return table[static_cast<std::size_t>(id)];
}

std::ostream& operator<<(std::ostream& out, Id id) { return out << info(id).name; }

void check_arity(Id id, std::size_t operandCount) {
  Info const& op = info(id);
  if (op.accumulates ? operandCount == 0 : operandCount != op.arity) throw InvalidOpArity(id, operandCount);
}

// Returns nothing for ill-typed operands rather than throwing. The list must not be empty, which
// `check_arity` ensures when `apply` calls this.
std::optional<Type> result_type(Id id, std::span<Type const> operands) {
  Info const& op = info(id);
  for (Type const& operand : operands) {
    // The tuple test comes first, so that `base()` is asked only of scalars and arrays.
    if (operand.isTuple() || operand.base() != operands.front().base()) return std::nullopt;
  }
  if (!takes(op, operands.front().base())) return std::nullopt;
  if (op.domain == matrix) return matrix_result_type(id, operands.front(), operands.back());
  std::optional<Type> const type = spread_type(operands);
  // A comparison keeps the common shape but yields booleans, whatever it compares.
  return type && op.domain == comparison ? type->withBase(type::Id::boolean) : type;
}

}  // namespace op

namespace {

// Folds the operands from left to right for each element. `result` already has its final size, and
// `base` is the ground type of the result.
void apply_elementwise(op::Info const& op, std::span<Constant const> operands, Types const& types,
                       type::Id base, std::vector<double>& result) {
  auto const element = [&](std::size_t k, std::size_t i) {
    // An operand of one element serves every position; the others have as many elements as the
    // result.
    return operands[k].element(element_count(types[k]) == 1 ? 0 : i);
  };
  for (std::size_t i = 0; i < result.size(); ++i) {
    // A binary operator starts from its first operand, so an accumulating one with a single
    // operand returns it as it is. The conversion after each step below keeps intermediate values
    // within the ground type, not just the last one.
    result[i] = op.arity == 1 ? op.scalar(element(0, i), 0) : element(0, i);
    for (std::size_t k = 1; k < operands.size(); ++k)
      result[i] = convert(op.scalar(result[i], element(k, i)), base);
  }
}

// `size` is that of the first operand, not of the result: m rows and n columns, stored by columns.
void apply_matrix(op::Id id, std::span<Constant const> operands, ArraySize const& size,
                  std::vector<double>& result) {
  std::vector<double> const a = elements_of(operands.front());
  std::size_t const m = size.m();
  std::size_t const n = size.n();
  if (id == op::Id::inverse) {
    std::vector<double> work(inverse_work_size(m, n));
    invert(a.data(), m, n, result.data(), work.data());
  } else if (id == op::Id::transpose) {
    // The result has n rows, so i / n is its column and i % n its row, which trade places in `a`.
    // For a 2 by 3 operand, i = 4 is row 1, column 1 and reads a[1 + 1 * 2] = a[3].
    for (std::size_t i = 0; i < result.size(); ++i) result[i] = a[i / n + i % n * m];
  } else {
    std::vector<double> const b = elements_of(operands.back());
    for (std::size_t i = 0; i < result.size(); ++i) {
      for (std::size_t k = 0; k < n; ++k) {
        double const term = a[i % m + k * m] * b[k + i / m * n];
        // The first term is stored rather than added to 0, which would turn a negative zero into a
        // positive one. With n = 0 the loop does not run and the element stays 0.
        result[i] = k == 0 ? term : result[i] + term;
      }
    }
  }
}

}  // namespace

InvalidOpArity::InvalidOpArity(op::Id id, std::size_t operandCount)
    : Cloneable(messages::InvalidOpArity(id, operandCount)) {}

Constant apply(op::Id id, std::span<Constant const> operands) {
  op::check_arity(id, operands.size());
  Types types(operands.size());
  std::transform(operands.begin(), operands.end(), types.begin(), value_type);
  std::optional<Type> const type = op::result_type(id, types);
  // The arity was checked before, so an absent type means that the ground types or shapes do not
  // fit.
  if (!type) throw qbf::MessageException(messages::InvalidOperands(id, Type(TupleType(types))));

  std::vector<double> result(element_count(*type));
  if (op::info(id).domain == op::Domain::matrix) {
    apply_matrix(id, operands, types.front().size(), result);
  } else {
    apply_elementwise(op::info(id), operands, types, type->base(), result);
  }
  return make_constant(*type, result);
}

Constant apply(op::Id id, Constant const& a, Constant const& b) {
  std::array const operands{a, b};
  // The qualified name keeps argument-dependent lookup from also considering `std::apply`, which
  // the `std::span` argument would bring in.
  return lang::core::apply(id, std::span(operands));
}

}  // namespace lang::core
