/*
 * Builds random expression trees of a requested type by recursion on a depth. The call operator
 * picks a leaf, an earlier result, an elementwise node or a structural node, and the last two call
 * it again for their operands with one level less. Earlier results are kept across calls, so
 * separate expressions from one generator can share nodes. The sequence of draws decides the
 * outcome, so a draw that is added or moved changes what a seed yields.
 */
#include "support/smooth_expressions.hpp"

namespace test {

using namespace mf::core;
using lang::core::matrix_type;
using lang::core::Reduction;
using lang::core::Type;

// Every draw has a statement of its own: the order of a call's arguments is the compiler's choice.

Type SmoothExpressions::type() {
  if (random_.oneIn(2)) return {};
  std::size_t const rows = 1 + random_.below(3);
  return matrix_type(rows, 1 + random_.below(2));
}

Constant SmoothExpressions::constant(Type const& type) {
  std::vector<double> elements(element_count(type));
  for (double& element : elements) element = random_.between(0.5, 1.5);
  return make_constant(type, elements);
}

Expression SmoothExpressions::operator()(Type const& type, int depth) {
  if (depth == 0) return leaf(type);
  // The test for an empty list comes first because `pick` would take a remainder by zero. About
  // one node in ten is then a shared one.
  if (!made_.empty() && random_.oneIn(10)) return fitted(random_.pick(made_), type);
  Expression const e = random_.oneIn(3) ? structural(type, depth - 1) : elementwise(type, depth - 1);
  // Only nodes of depth 1 and 2 are kept for sharing, since depth 0 has already returned.
  if (depth <= 2) made_.push_back({e, type});
  return e;
}

Expression SmoothExpressions::leaf(Type const& type) {
  return atoms_.empty() || random_.oneIn(4) ? constant(type) : fitted(random_.pick(atoms_), type);
}

/// Elements of `source`, in the shape of `type`.
Expression SmoothExpressions::fitted(Typed const& source, Type const& type) {
  if (source.type == type) return source.e;
  std::vector<double> positions(element_count(type));
  // Positions count from 0 and may repeat: a 2 by 1 type draws two of the six elements of a 3 by 2
  // source.
  for (double& position : positions)
    position = static_cast<double>(random_.below(element_count(source.type)));
  return BlockIndex(source.e, make_constant(type.withBase(lang::core::type::Id::int32), positions));
}

Expression SmoothExpressions::elementwise(Type const& type, int depth) {
  Expression const a = (*this)(type, depth);
  // A scalar `b` exercises broadcasting. The result still has the requested shape, because `a`
  // always has it.
  Expression const b = (*this)(random_.oneIn(3) ? Type() : type, depth);
  switch (random_.below(12)) {
    case 0:
    case 1: return a + b;
    case 2: return a - b;
    case 3: return b - a;
    case 4: return Op(lang::core::op::Id::sum, {-a, b, 0.25});
    case 5: return constant(type) * a;
    case 6: return a / constant({});
    // The divisor lies between 0.5 and 1.5, so the quotient at most doubles `a`.
    case 7: return a * tanh(b);
    case 8: return b / (1.5 + sin(a));
    // The denominator stays between 0.5 and 2.5 and so cannot reach zero.
    case 9: return sqrt(1.0 + pow(a, 2)) - atan(b);
    // The root gets at least 1, which keeps it away from 0, where its slope is unbounded.
    case 10: return leaf({}) * a;
    default: return exp(cos(a)) + erf(b);
  }
}

Expression SmoothExpressions::structural(Type const& type, int depth) {
  std::size_t const m = type.size().m();
  std::size_t const n = type.size().n();
  auto const array = [&](std::size_t rows, std::size_t columns) {
    return (*this)(matrix_type(rows, columns), depth);
  };
  // The operands are matrices even at 1 by 1, so a scalar result has to be taken out as element 0.
  auto const shaped = [&](Expression const& e) { return type.isScalar() ? element(e, 0) : e; };
  // Without predicates the draw stops at 6 and cannot reach `select`; with them, 7 and 8 both lead
  // there.
  switch (random_.below(predicates_.empty() ? 7 : 9)) {
    case 0: return shaped(transpose(array(n, m)));
    case 1: return shaped(Reshape(array(1, m * n), type.size()));
    case 2: return shaped(Repmat(array(m, 1), {1, n}));
    // The sums reduce 2 * m * n elements to m * n, and halving turns each into a mean, so that
    // nesting does not make the values grow.
    case 3: return 0.5 * shaped(Reshape(Accum(array(m * n, 2), 2, Reduction::sum), type.size()));
    case 4: {
      Expression const right = array(2, n);
      // Each element sums two products with factors up to 1.5, so after halving it is at most 1.5
      // times the larger operand.
      return 0.5 * shaped(matmul(constant(matrix_type(m, 2)), right));
    }
    case 5: {
      Expression const top = array(1, n);
      // Of the m + 1 stacked rows the first m remain: `top` and all but the last row of the other
      // array. For m = 1 only `top` is left.
      return shaped(ArrayIndex(Concatenate({top, array(m, n)}, 0), {Colon(0, m), Colon(0, n)}));
    }
    // `Extract` counts from 1, so 2 selects the expression and not the constant.
    case 6: return Extract(Join({1.0, (*this)(type, depth)}), 2);
    default: {
      Expression const predicate = random_.pick(predicates_);
      Expression const ifTrue = (*this)(type, depth);
      return select(predicate, ifTrue, (*this)(type, depth));
    }
  }
}

}  // namespace test
