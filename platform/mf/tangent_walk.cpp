#include "mf/tangent_walk.hpp"

#include <algorithm>

#include "mf/arithmetic.hpp"
#include "mf/linearity.hpp"
#include "mf/messages.hpp"
#include "mf/tangent.hpp"

namespace mf::core {
namespace {

using lang::core::matrix_type;
using lang::core::Type;
using Term = Tangents::Term;
using OpId = lang::core::op::Id;

void append(Tangents& tangents, Term const& like, Expression const& value) {
  if (Expression tangent = as_tangent(value); !tangent.empty()) {
    tangents.terms.push_back({like.variable, like.element, std::move(tangent)});
  }
}

/// Calls `action` with each run of neighbours of `range` that have the same key.
template <class Range, class Key, class Action>
void for_each_run(Range const& range, Key key, Action action) {
  for (std::size_t first = 0, stop = 0; first < range.size(); first = stop) {
    while (stop < range.size() && key(range[stop]) == key(range[first])) ++stop;
    action(std::span(range.data() + first, stop - first));
  }
}

/// Sorts by direction and keeps the order within each, so that sums do not depend on the sorting algorithm.
template <class Range>
void sort_by_direction(Range& range) {
  auto const isBefore = [](auto const& a, auto const& b) { return a.direction() < b.direction(); };
  if (!std::is_sorted(range.begin(), range.end(), isBefore))
    std::stable_sort(range.begin(), range.end(), isBefore);
}

/// Leaves one term for each direction, in their order.
void collect(Tangents& tangents) {
  if (tangents.terms.size() > 1 && tangents.terms.size() != tangents.collected) {
    auto terms = std::move(tangents.terms);
    tangents.terms.clear();
    sort_by_direction(terms);
    for_each_run(terms, std::mem_fn(&Term::direction), [&](std::span<Term const> run) {
      if (run.size() == 1) return tangents.terms.push_back(run.front());
      Few<Expression> values;
      for (Term const& term : run) values.push_back(term.value);
      append(tangents, run.front(), add_tangents(tangents.type, {values.data(), values.size()}));
    });
  }
  tangents.collected = tangents.terms.size();
}

/// Whether the tangent of operand `k` is a term of the node's tangent as it stands.
bool passes_unchanged(Expression const& e, std::size_t k) {
  auto const* const node = e.getIf<Op>();
  return node && (node->id == OpId::sum || (node->id == OpId::difference && k == 0));
}

/// Appends the terms of `addend`, one for each direction.
void append_collected(Tangents& sum, Tangents& addend) {
  collect(addend);
  sum.terms.insert(sum.terms.end(), addend.terms.begin(), addend.terms.end());
}

/// Adds up what each operand contributes.
///
/// In each direction, the tangent is the sum of the operands' tangents in their order, grouped as the node
/// groups them: what differentiating by that direction alone would give, whatever other directions there are.
/// The terms of one direction in a list add up from the left, so a list is collected before it follows
/// others. Since a + b is b + a to the bit, the operands before the one whose list is taken over are added up
/// on their own, and their sum then follows its terms.
Tangents sum_over_operands(TypedNode const& node, std::span<Tangents> operands) {
  auto const isUnchanged = [&](std::size_t k) {
    return passes_unchanged(node.e, k) && operands[k].type == node.type;
  };
  auto const add = [&](Tangents& sum, std::size_t k) {
    Tangents& operand = operands[k];
    if (operand.terms.empty()) return;
    if (!isUnchanged(k)) {
      collect(operand);
      TangentRule const rule = tangent_rule(node, k);
      for (Term const& term : operand.terms) append(sum, term, rule(term.value));
    } else if (sum.terms.empty()) {
      std::swap(sum, operand);
    } else {
      append_collected(sum, operand);
    }
  };

  // Taking over the longest list, and collecting it only when it has doubled, keeps long sums near linear.
  std::size_t taken = operands.size();
  for (std::size_t k = 0; k < operands.size(); ++k) {
    if (!isUnchanged(k) || operands[k].terms.empty()) continue;
    if (taken == operands.size() || operands[k].terms.size() > operands[taken].terms.size()) taken = k;
  }
  Tangents result{node.type};
  std::size_t k = 0;
  if (taken < operands.size()) {
    Tangents before{node.type};
    for (; k < taken; ++k) add(before, k);
    std::swap(result, operands[taken]);
    append_collected(result, before);
    ++k;
  }
  for (; k < operands.size(); ++k) add(result, k);
  if (result.terms.size() >= 2 * result.collected) collect(result);
  return result;
}

/// A product of any number of factors, as products of two.
Tangents product_tangents(ExpressionType const& typer, Expression const& e, std::span<Tangents> factors) {
  Expression product = e.operands().front();
  Tangents result = std::move(factors.front());
  for (std::size_t k = 1; k < factors.size(); ++k) {
    product = product * e.operands()[k];
    std::array const types{result.type, factors[k].type};
    std::array pair{std::move(result), std::move(factors[k])};
    result = sum_over_operands({product, typer.ofNode(product, types), types}, pair);
  }
  return result;
}

/// Applies a node to the tangents of the operands in which it is linear, direction by direction.
Tangents apply_to_tangents(TypedNode const& node, OperandRange linear, std::span<Tangents> operands) {
  struct Use {
    Term const* term;
    std::size_t operand;
    std::uint64_t direction() const { return term->direction(); }
  };
  Few<Use> uses;
  Few<Expression> atRest(node.e.operands().begin(), node.e.operands().end());
  for (std::size_t k = linear.first; k < linear.stop; ++k) {
    collect(operands[k]);
    for (Term const& term : operands[k].terms) uses.push_back({&term, k});
    if (linear.stop - linear.first > 1) atRest[k] = zeros(operands[k].type);
  }
  sort_by_direction(uses);
  Tangents result{node.type};
  for_each_run(uses, std::mem_fn(&Use::direction), [&](std::span<Use const> run) {
    Few<Expression> replacements = atRest;
    for (Use const& use : run) replacements[use.operand] = use.term->value;
    append(result, *run.front().term, mf::core::operands(node.e, {replacements.data(), replacements.size()}));
  });
  result.collected = result.terms.size();
  return result;
}

Expression reshaped(Expression const& e, Type const& from, Type const& to) {
  return from == to ? e : fold_node(from.isScalar() ? Expression(ToArray(e)) : Reshape(e, to.size()));
}

/// The block of a variable of `width` elements, from the tangents by those of them that have one.
Expression block_of(Type const& type, std::size_t width, bool isScalar, std::span<Term const> terms) {
  if (type.isTuple()) {
    std::vector<Expression> blocks;
    for (Type const& member : type.members()) {
      std::vector<Term> parts(terms.begin(), terms.end());
      for (Term& part : parts) part.value = Extract(part.value, blocks.size() + 1);
      blocks.push_back(block_of(member, width, isScalar, parts));
    }
    return blocks.empty() ? zeros(type) : Join(blocks);
  }
  std::size_t const height = element_count(type);
  if (!type.isReal()) return zeros(matrix_type(height, width));
  if (type.isScalar() && isScalar) return terms.front().value;
  if (width == 1) return reshaped(terms.front().value, type, matrix_type(height));
  std::vector<Expression> columns(width, zeros(matrix_type(height)));
  for (Term const& term : terms) columns[term.element] = reshaped(term.value, type, matrix_type(height));
  return Concatenate(columns, 1);
}

/// The way back: the tangent by one element.
Expression tangent_of(Type const& type, std::size_t width, bool isScalar, Expression const& block,
                      std::size_t j) {
  if (type.isTuple()) {
    std::vector<Expression> members;
    for (Type const& member : type.members()) {
      members.push_back(tangent_of(member, width, isScalar, Extract(block, members.size() + 1), j));
    }
    return members.empty() ? zeros(type) : Join(members);
  }
  if (!type.isReal()) return zeros(type);
  if (type.isScalar()) return isScalar ? block : element(block, j);
  std::size_t const height = element_count(type);
  Expression const column =
      width == 1 ? block : fold_node(ArrayIndex(block, {Colon(j * height, (j + 1) * height)}));
  return reshaped(column, matrix_type(height), type);
}

}  // namespace

Derivatives TangentWalk::derivatives(Expression const& e) {
  Tangents tangents = walk(e);
  collect(tangents);
  Derivatives blocks;
  if (!tangents.terms.empty()) blocks.reserve(tangents.terms.size());
  for_each_run(tangents.terms, std::mem_fn(&Term::variable), [&](std::span<Term const> run) {
    Shape const shape = shapeOf(run.front().variable);
    blocks.emplace(owner_.vars()[run.front().variable],
                   block_of(tangents.type, shape.count, shape.isScalar, run));
  });
  return blocks;
}

std::optional<Tangents> TangentWalk::known(Expression const& e) {
  if (is_early_node(e)) throw ModelError(messages::NotDifferentiable(e.id(), e));
  bool const isAtom = e.is<Dot>() || (e.operands().empty() && !definition(e));
  if (!isAtom) return std::nullopt;
  Tangents tangents{owner_.expressionType()(e)};
  addSeeds(e, tangents);
  if (e.is<ValuePath>() && !propagator_ && owner_.idDifferentiator()) {
    addBlocks(owner_.idDifferentiator()(owner_, e.get<ValuePath>()), tangents);
  }
  return tangents;
}

Expression const* TangentWalk::definition(Expression const& e) {
  return propagator_ && e.is<ValuePath>() ? propagator_(e.get<ValuePath>()) : calls_.body(e);
}

Tangents TangentWalk::combine(Expression const& e, std::span<Tangents> operands) {
  if (e.is<ValuePath>() || calls_.body(e)) {
    addSeeds(e, operands.front());
    return std::move(operands.front());
  }
  Few<Type> types;
  for (Tangents const& operand : operands) types.push_back(operand.type);
  std::span<Type const> const operandTypes(types.data(), types.size());
  Type const type = owner_.expressionType().ofNode(e, operandTypes);
  bool const isAtRest =
      std::all_of(operands.begin(), operands.end(), [](Tangents const& t) { return t.terms.empty(); });
  if (isAtRest || !(type.isReal() || type.isTuple())) return {type};

  if (e.is<Assertion>()) return std::move(operands.front());
  if (auto const* const node = e.getIf<Op>()) {
    if (node->id == OpId::product && operands.size() != 2)
      return product_tangents(owner_.expressionType(), e, operands);
  } else if (OperandRange const linear = linear_operands(e); !linear.empty()) {
    return apply_to_tangents({e, type, operandTypes}, linear, operands);
  }
  return sum_over_operands({e, type, operandTypes}, operands);
}

TangentWalk::Shape TangentWalk::shapeOf(std::size_t variable) {
  shapes_.resize(owner_.vars().size());
  if (!shapes_[variable].isKnown) {
    Type const type = owner_.expressionType()(id(owner_.vars()[variable]));
    shapes_[variable] = {static_cast<std::uint32_t>(element_count(type)), type.isScalar(), true};
  }
  return shapes_[variable];
}

void TangentWalk::addSeeds(Expression const& atom, Tangents& tangents) {
  boost::optional<Var> const var = tangents.type.isReal() ? as_variable(atom) : boost::none;
  if (!var) return;
  std::size_t const position = owner_.vars().position(*var);
  if (position == qbf::HashIndex::npos) return;
  auto const variable = static_cast<std::uint32_t>(position);
  if (tangents.type.isScalar()) return tangents.terms.push_back({variable, 0, one_});

  auto& seeds = arraySeeds_[variable].terms;
  while (seeds.size() < element_count(tangents.type)) {
    auto const j = static_cast<std::uint32_t>(seeds.size());
    seeds.push_back(
        {variable, j,
         Constant(lang::core::Array<double>(tangents.type.size(), [j](std::size_t i) { return i == j; }))});
  }
  tangents.terms.insert(tangents.terms.end(), seeds.begin(), seeds.end());
}

void TangentWalk::addBlocks(Derivatives const& blocks, Tangents& tangents) {
  for (auto const& [var, block] : blocks) {
    std::size_t const variable = owner_.vars().position(var);
    if (variable == qbf::HashIndex::npos) continue;
    Shape const shape = shapeOf(variable);
    for (std::uint32_t j = 0; j < shape.count; ++j) {
      append(tangents, {static_cast<std::uint32_t>(variable), j},
             tangent_of(tangents.type, shape.count, shape.isScalar, block, j));
    }
  }
}

}  // namespace mf::core
