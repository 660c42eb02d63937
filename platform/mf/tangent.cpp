/*
 * Builds, for one operand of a node, a function that turns a tangent of that operand into its
 * share of the node's tangent. tangent_rule chooses by the kind of node: operators mostly multiply
 * by a partial derivative, reductions sum weighted or selected elements, lookups call their slope,
 * and the rest is differentiated numerically. What does not depend on the tangent is built along
 * with the rule, so that applying it to many tangents shares that work. Rules keep copies of what
 * they need and may outlive the TypedNode, which holds only references. An empty result means
 * zero.
 */
#include "mf/tangent.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "mf/arithmetic.hpp"
#include "mf/simplify.hpp"
#include "qbf/exception.hpp"
#include "qbf/numeric.hpp"

namespace mf::core {
namespace {

using lang::core::ArraySize;
using lang::core::Reduction;
using lang::core::Type;
using Id = lang::core::op::Id;

// Null for anything but a constant that holds a single double, so constant arrays do not count.
// The pointer leads into `e` and must not outlive it.
double const* scalar_literal(Expression const& e) {
  return e.is<Constant>() ? std::get_if<double>(&e.get<Constant>().value()) : nullptr;
}

Expression const* negated_operand(Expression const& e) {
  auto const* const node = e.getIf<Op>();
  return node && node->id == Id::negation ? &node->operands[0] : nullptr;
}

// Takes an existing sign away instead of stacking a second one: the negation of -x is x.
Expression negated(Expression const& e) {
  if (double const* const value = scalar_literal(e)) return -*value;
  Expression const* const operand = negated_operand(e);
  return operand ? *operand : fold_node(-e);
}

/// The product, with its sign outside: derivatives that differ only in sign then share their work.
Expression times(Expression const& a, Expression const& b) {
  double const* const x = scalar_literal(a);
  double const* const y = scalar_literal(b);
  if (x && y) return *x * *y;
  // With a lone literal moved to the front, the tests below need to look only at `x`. For -3 and
  // -y, the sign of -3 comes out first, then that of -y, and the two cancel to 3 * y.
  if (y) return times(b, a);
  if (x && *x < 0) return negated(times(-*x, b));
  if (x && *x == 1) return b;
  if (Expression const* const operand = negated_operand(b)) return negated(fold_node(a * *operand));
  return fold_node(a * b);
}

/// A conditional that works element by element on operands of `type`.
Expression choose(Type const& type, Expression const& predicate, Expression const& a, Expression const& b) {
  return type.isScalar() ? select(predicate, a, b) : ArrayConditional(predicate, a, b);
}

/// `f` of the real parts of the operands, member by member if they are tuples; other members are zero.
template <class F>
Expression map_members(Type const& type, std::span<Expression const> operands, F const& f) {
  // Members that are not real still get zeros, so that the result keeps the full tuple type.
  if (!type.isTuple()) return type.isReal() ? f(operands) : zeros(type);
  std::vector<Expression> members;
  for (Type const& member : type.members()) {
    auto const extract = [&](Expression const& tuple) -> Expression {
      // Positions in a tuple count from 1. While a member is being worked on, `members` holds just
      // those before it, so its size plus one is the position.
      return Extract(tuple, members.size() + 1);
    };
    members.push_back(map_members(member, qbf::transformed(operands, extract), f));
  }
  return members.empty() ? zeros(type) : Join(members);
}

/// The rules of the nodes that work element by element.
class Elementwise {
 public:
  Elementwise(TypedNode const& node, std::size_t k)
      : type_(node.type), spreads_(node.operandTypes[k] != node.type) {}

  /// The tangent times the partial derivative.
  TangentRule by(Expression const& partial) const {
    Expression const factor = as_tangent(partial);
    // A partial derivative that folds to zero ends here, so the rule yields empty tangents without
    // building a product.
    if (factor.empty()) return none();
    return [*this, factor](Expression const& t) { return times(factor, spread(t)); };
  }

  /// The same for a partial derivative that is infinite where the node is not. What does not move has no
  /// derivative there either: sqrt(max(x, 0)) is flat below zero.
  TangentRule bySingular(Expression const& partial) const {
    // Written as a negated comparison so that NaN counts as singular too: NaN < infinity is false.
    Expression const isSingular = !(abs(partial) < std::numeric_limits<double>::infinity());
    return [*this, partial, isSingular](Expression const& t) {
      Expression const product = times(partial, spread(t));
      // A literal tangent cannot be zero, because zero tangents are dropped before they reach a
      // rule, so it needs no test. Otherwise sqrt(max(x, 0)) at x = -1 would give infinity times
      // 0, which is NaN; the conditional gives 0.
      return scalar_literal(t) ? product
                               : choose(type_, eq(spread(t), 0.0) && isSingular, zeros(type_), product);
    };
  }

  /// The tangent where the predicate holds, and zero elsewhere.
  TangentRule where(Expression const& predicate) const {
    return
        [*this, predicate](Expression const& t) { return choose(type_, predicate, spread(t), zeros(type_)); };
  }

  static TangentRule none() {
    return [](Expression const&) { return Expression(); };
  }

 private:
  // Stretches the tangent of a scalar operand to the node's array type by adding zeros. Without
  // this, a factor of 1, for which times returns the tangent itself, would leave a scalar as the
  // tangent of an array.
  Expression spread(Expression const& t) const { return spreads_ ? fold_node(t + zeros(type_)) : t; }

  Type type_;
  bool spreads_;
};

TangentRule power_rule(Elementwise const& rule, Expression const& e, std::size_t k) {
  Expression const& a = e.operands()[0];
  Expression const& b = e.operands()[1];
  // The comparisons keep 0^b and a^0 from giving zero times infinity.
  if (k == 1) return rule.bySingular(e * log(a + to_real(eq(a, 0.0))));
  double const* const n = scalar_literal(b);
  // At a = 0 and b = 0 the exponent stays 0, which gives 0 * 0^0 = 0 instead of 0 * 0^-1.
  if (!n) return rule.bySingular(b * pow(a, b - to_real(ne(b, 0.0))));
  // Here the exponent is itself the partial derivative: 1 passes the tangent on, and 0 becomes an
  // empty rule.
  if (*n == 0 || *n == 1) return rule.by(b);
  if (*n == 2) return rule.by(b * a);
  // Above 1 the remaining exponent is positive and the power is finite at a = 0. Below 1 it is
  // negative: for 0.5 the derivative contains 0^-0.5, which is infinite.
  return *n > 1 ? rule.by(b * pow(a, *n - 1)) : rule.bySingular(b * pow(a, *n - 1));
}

TangentRule inverse_rule(Expression const& inverse, ArraySize const& size) {
  Expression const a = inverse.operands()[0];
  auto const square = [=](Expression const& t) { return -matmul(matmul(inverse, t), inverse); };
  // For an invertible square matrix both gaps below are zero, so the first term is the whole
  // derivative.
  if (size.m() == size.n()) return square;
  // A pseudo-inverse also turns with the spaces that the matrix does not reach.
  Expression const left = matmul(inverse, transpose(inverse));
  Expression const right = matmul(transpose(inverse), inverse);
  Expression const rowGap = Eye{{size.m(), size.m()}} - matmul(a, inverse);
  Expression const columnGap = Eye{{size.n(), size.n()}} - matmul(inverse, a);
  return [=](Expression const& t) {
    return square(t) + matmul(matmul(left, transpose(t)), rowGap) +
           matmul(matmul(columnGap, transpose(t)), right);
  };
}

/// The node with the tangent in place of operand `k`, in which it is linear.
TangentRule substitution_rule(Expression const& e, std::size_t k) {
  // For matmul(A, B) and k = 0 this gives matmul(T, B). CentralDifferences uses it merely to
  // exchange an argument, which needs no linearity.
  return [e, k](Expression const& t) {
    std::vector<Expression> replacements(e.operands().begin(), e.operands().end());
    replacements[k] = t;
    return operands(e, replacements);
  };
}

TangentRule operator_rule(TypedNode const& node, std::size_t k) {
  Elementwise const rule(node, k);
  Expression const& e = node.e;
  // For an operator with one operand, `a` and `b` are the same expression.
  Expression const& a = e.operands().front();
  Expression const& b = e.operands().back();
  switch (e.get<Op>().id) {
    case Id::plus:
    case Id::sum: return rule.by(1.0);
    case Id::negation: return rule.by(-1.0);
    case Id::difference: return rule.by(k == 0 ? 1.0 : -1.0);
    case Id::product: return rule.by(k == 0 ? b : a);
    // Reuses the quotient `e` instead of squaring `b`: for 6 / 2, -(3 / 2) = -1.5 equals -6 / 4.
    case Id::quotient: return rule.by(k == 0 ? 1.0 / b : -(e / b));
    case Id::power: return power_rule(rule, e, k);
    // The remainder is a - n * b, so its derivative by `b` is -n. For 7 and 3 the remainder is 1,
    // and (1 - 7) / 3 = -2; rounding removes the error of the division.
    case Id::modulus: return rule.by(k == 0 ? 1.0 : round((e - a) / b));
    case Id::abs: return rule.by(sign(a));
    case Id::sqrt: return rule.bySingular(0.5 / e);
    case Id::exp: return rule.by(e);
    case Id::log: return rule.by(1.0 / a);
    case Id::log10: return rule.by(std::numbers::log10e / a);
    case Id::sin: return rule.by(cos(a));
    case Id::cos: return rule.by(-sin(a));
    case Id::tan: return rule.by(1.0 + e * e);
    // The factored form keeps its precision near a = 1 and a = -1, where 1 - a * a would lose
    // digits.
    case Id::asin: return rule.bySingular(1.0 / sqrt((1.0 - a) * (1.0 + a)));
    case Id::acos: return rule.bySingular(-1.0 / sqrt((1.0 - a) * (1.0 + a)));
    case Id::atan: return rule.by(1.0 / (1.0 + a * a));
    // At the origin this is 0 / 0, which bySingular treats as singular.
    case Id::atan2: return rule.bySingular((k == 0 ? b : -a) / (a * a + b * b));
    case Id::sinh: return rule.by(cosh(a));
    case Id::cosh: return rule.by(sinh(a));
    case Id::tanh: return rule.by(1.0 - e * e);
    case Id::min:
    // Exactly one of the two conditions holds for each element, so in a tie the first operand
    // passes on its tangent and the second adds nothing; the tangent is not counted twice.
    case Id::max: return rule.where(k == 0 ? eq(e, a) : ne(e, a));
    case Id::erf: return rule.by(2 * std::numbers::inv_sqrtpi * exp(-(a * a)));
    case Id::inverse: return inverse_rule(e, node.operandTypes[0].size());
    case Id::transpose:
    case Id::matrixProduct: return substitution_rule(e, k);
    // These are constant between their steps.
    case Id::logicalNot:
    case Id::less:
    case Id::lessEqual:
    case Id::greater:
    case Id::greaterEqual:
    case Id::equal:
    case Id::notEqual:
    case Id::logicalAnd:
    case Id::logicalOr:
    case Id::sign:
    case Id::floor:
    case Id::ceil:
    case Id::round: return Elementwise::none();
  }
  qbf::throw_invalid_visit();
}

/// For each element of `a`, the product of the others along `dimension`. Division would fail at a zero.
Expression products_of_others(Expression const& a, ArraySize const& size, std::size_t dimension) {
  // Folds the array to three dimensions with the reduced one in the middle: size 2x3x4 along
  // dimension 1, counted from 0, becomes 2, 3 and 4. The array must not be empty, as the next
  // sizes come from a division.
  std::size_t const before = size.stride(dimension);
  std::size_t const length = size(dimension);
  std::size_t const after = size.numElements() / (before * length);
  Expression const folded = Reshape(a, {before, length, after});
  auto const slice = [&](std::size_t i) -> Expression {
    return ArrayIndex(folded, {Colon(0, before), index_constant(i), Colon(0, after)});
  };
  Expression const ones = UniformArray{1.0, {before, 1, after}};
  std::vector<Expression> products(length, ones);
  // One pass multiplies what comes before each element, the next what follows it. For 2, 3, 4 the
  // first leaves 1, 2, 6, and the second turns these into 12, 8, 6.
  for (std::size_t i = 1; i < length; ++i) products[i] = products[i - 1] * slice(i - 1);
  Expression following = ones;
  for (std::size_t i = length - 1; i > 0; --i) {
    following = following * slice(i);
    products[i - 1] = products[i - 1] * following;
  }
  return Reshape(Concatenate(products, 1), size);
}

TangentRule reduction_rule(Accum const& node, Type const& operandType) {
  ArraySize const size = operandType.size();
  std::size_t const dimension = node.dimension - 1;
  auto const summed = [node](Expression const& terms) {
    return Accum(terms, node.dimension, Reduction::sum);
  };
  // Has to come before products_of_others, which divides by the extents.
  if (size.numElements() == 0) return Elementwise::none();
  if (node.kind == Reduction::product) {
    Expression const others = products_of_others(node.operand(), size, dimension);
    return [=](Expression const& t) { return summed(others * t); };
  }
  auto const kind = node.kind == Reduction::min ? lang::core::Extremum::min : lang::core::Extremum::max;
  // Repeats the position of each extremum along the reduced dimension, to compare it with every
  // element's own position. Only one position matches in each slice, so tied elements do not add
  // up their tangents.
  Expression const winners =
      Repmat(Extrema(node.operand(), node.dimension, kind), ArraySize().with(dimension, size(dimension)));
  // Positions count from 1. For size 2x3 along the second dimension the stride is 2, so the
  // elements get 1, 1, 2, 2, 3, 3.
  Constant const places = lang::core::Array<unsigned long>(
      size, [&](std::size_t i) { return i / size.stride(dimension) % size(dimension) + 1; });
  Expression const wins = eq(winners, places);
  return [=](Expression const& t) { return summed(ArrayConditional(wins, t, zeros(operandType))); };
}

/// Central differences of a call by each real element of one argument.
class CentralDifferences {
 public:
  CentralDifferences(TypedNode const& node, std::size_t k) : type_(node.type) {
    addPartials(node.e.operands()[k], node.operandTypes[k], substitution_rule(node.e, k), {});
  }

  Expression operator()(Expression const& t) const {
    std::vector<Expression> terms;
    for (Partial const& partial : partials_) {
      Expression weight = t;
      // Follows the path from the outermost tuple inwards, down to the array or scalar that holds
      // the element.
      for (std::size_t const position : partial.members) weight = Extract(weight, position);
      weight = as_tangent(element(weight, partial.element));
      if (weight.empty()) continue;
      terms.push_back(map_members(type_, {&partial.value, 1}, [&](auto part) { return weight * part[0]; }));
    }
    return terms.empty() ? Expression() : add_tangents(type_, terms);
  }

 private:
  struct Partial {
    std::vector<std::size_t> members;  ///< The way into a tuple argument.
    std::size_t element;
    Expression value;
  };

  /// `call` gives the call with another value in place of `argument`.
  void addPartials(Expression const& argument, Type const& type, TangentRule const& call,
                   std::vector<std::size_t> const& members) {
    if (type.isTuple()) return addMemberPartials(argument, type.members(), call, members);
    // Arguments that are not real add no partials. Each real element costs two copies of the call.
    for (std::size_t i = 0; type.isReal() && i < element_count(type); ++i) {
      std::vector<double> unit(element_count(type));
      unit[i] = 1;
      // This step balances the error of the formula against that of rounding.
      Expression const step = std::cbrt(qbf_get_eps()) * max(1.0, abs(element(argument, i)));
      Expression const shift = step * make_constant(type, unit);
      std::array const ends{call(argument + shift), call(argument - shift)};
      partials_.push_back(
          {members, i, map_members(type_, ends, [&](auto f) { return (f[0] - f[1]) / (2.0 * step); })});
    }
  }

  void addMemberPartials(Expression const& tuple, lang::core::Types const& types, TangentRule const& call,
                         std::vector<std::size_t> members) {
    std::vector<Expression> parts;
    while (parts.size() < types.size()) parts.push_back(Extract(tuple, parts.size() + 1));
    // Makes room for this level's position, which the loop overwrites. `members` is a copy, so the
    // caller's path stays as it was; the second member of the third member has the path 3, 2.
    members.emplace_back();
    for (std::size_t i = 0; i < types.size(); ++i) {
      members.back() = i + 1;
      TangentRule const replace = substitution_rule(Join(parts), i);
      // Rebuilds this tuple around the changed part and hands it to the enclosing call, so nested
      // tuples are put together from the inside out.
      addPartials(
          parts[i], types[i], [&](Expression const& part) { return call(replace(part)); }, members);
    }
  }

  Type type_;
  std::vector<Partial> partials_;
};

TangentRule lookup_rule(TypedNode const& node, std::size_t k) {
  Call const& call = node.e.get<Call>();
  std::size_t const axes = call.function.lookupAxes();
  // The operands are the axes, then one in which the lookup is linear, then a coordinate for each
  // axis. With two axes, k = 0 and 1 are differenced, k = 2 is substituted, and k = 4 is the
  // coordinate of axis 1.
  if (k < axes) return CentralDifferences(node, k);
  if (k == axes) return substitution_rule(node.e, k);
  std::size_t const axis = k - axes - 1;
  // A slope counts as constant along its own axis, so differentiating it again there gives
  // nothing.
  if (call.function.isSlope(axis)) return Elementwise::none();
  return Elementwise(node, k).by(Call(call.function.slope(axis), call.operands));
}

}  // namespace

TangentRule tangent_rule(TypedNode const& node, std::size_t k) {
  if (node.e.is<Op>()) return operator_rule(node, k);
  if (node.e.is<Accum>()) return reduction_rule(node.e.get<Accum>(), node.operandTypes[0]);
  if (node.e.is<Call>()) return lookup_rule(node, k);
  return CentralDifferences(node, k);
}

Expression as_tangent(Expression const& e) {
  if (e.empty()) return e;
  Expression folded = fold_node(e);
  // Only a constant is recognized as zero; an expression that merely evaluates to zero remains a
  // tangent.
  return folded.is<Constant>() && is_zero(folded.get<Constant>()) ? Expression() : std::move(folded);
}

Expression add_tangents(Type const& type, std::span<Expression const> terms) {
  if (terms.size() == 1) return terms.front();
  // Makes one sum of all terms in the given order, not nested pairs, and does so separately for
  // each member of a tuple.
  return map_members(type, terms, [](std::span<Expression const> parts) -> Expression {
    return Op(Id::sum, Operands(parts));
  });
}

}  // namespace mf::core
