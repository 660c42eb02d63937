/*
 * Splits an expression into up to three parts that add up to it: an offset free of leaves, a part
 * linear in them, and a remainder. A walker finds the `Split` of a node from those of its
 * operands: `known` settles atoms, `definition` leads from a path to what defines it, and
 * `combine` first decides which parts occur and then builds them. What counts as a leaf or a
 * coefficient comes from the owner's tests.
 */
#include "mf/extract.hpp"

#include <algorithm>
#include <bit>

#include "mf/arithmetic.hpp"
#include "mf/linearity.hpp"
#include "mf/walk.hpp"

namespace mf::core {
namespace {

using lang::core::Type;
namespace op = lang::core::op;

enum Part : unsigned { offset, linear, remainder, partCount };

constexpr unsigned bit(Part part) { return 1U << part; }

/// How one node splits. A node that falls wholly into one part is that part, and nothing is built for it.
struct Split {
  Type type;
  // A set of bits, never empty: 1 is offset, 2 linear, 4 remainder. For x + 1 with leaf x it is 3,
  // and both pieces are built; for x alone it is 2, and the node itself is the part.
  unsigned present = bit(offset);
  std::array<Expression, partCount> pieces;

  bool has(Part part) const { return (present & bit(part)) != 0; }
  bool hasLeaf() const { return present != bit(offset); }
  bool isWhole() const { return std::has_single_bit(present); }
  /// A part that is present, of the node `e`.
  Expression const& part(Part part, Expression const& e) const { return isWhole() ? e : pieces[part]; }
};

bool is_zero_literal(Expression const& e) { return e.is<Constant>() && is_zero(e.get<Constant>()); }

bool is_op(Expression const& e, op::Id id) { return e.is<Op>() && e.get<Op>().id == id; }

/// The operands whose parts pass through the node; all others must be coefficients.
OperandRange carried_operands(Expression const& e, std::span<Split const> operands) {
  // In a product the first operand with a leaf is carried; `combine` has checked that there is
  // one. In x * y with both leaves, y is not carried, which makes the whole product a remainder.
  if (!is_op(e, op::Id::product) && !is_op(e, op::Id::matrixProduct)) return linear_operands(e);
  std::size_t const factor =
      std::find_if(operands.begin(), operands.end(), std::mem_fn(&Split::hasLeaf)) - operands.begin();
  return {factor, factor + 1};
}

/// One part of a sum or a difference, without the terms that are absent. Empty if those give it its shape.
Expression sum_of_parts(Expression const& e, Type const& type, std::span<Split const> operands, Part part) {
  Few<Expression> terms;
  bool hasShape = false;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (!operands[i].has(part)) continue;
    terms.push_back(operands[i].part(part, e.operands()[i]));
    // With a vector v as leaf, the offset of v + 1 would be the scalar 1, which lacks the shape of
    // the sum. The empty result then sends `build_part` on to zeros + 1.
    hasShape = hasShape || operands[i].type == type;
  }
  if (!hasShape) return {};
  op::Id const id = e.get<Op>().id;
  if (terms.size() > 1) return Op(id, Operands(std::span<Expression const>(terms.data(), terms.size())));
  // The term left alone in a difference may be the subtracted one: the offset of x - 3 is -3.
  return id == op::Id::difference && operands[1].has(part) ? -terms.front() : terms.front();
}

Expression build_part(Expression const& e, Type const& type, std::span<Split const> operands,
                      OperandRange carried, Part part) {
  if (is_op(e, op::Id::sum) || is_op(e, op::Id::difference)) {
    if (Expression sum = sum_of_parts(e, type, operands, part); !sum.empty()) return sum;
  }
  Few<Expression> replacements(e.operands().begin(), e.operands().end());
  // Coefficients stay, and carried operands give their part, or zeros if they lack it: 2 * (x + 1)
  // has the linear part 2 * x and the offset 2 * 1.
  for (std::size_t i = carried.first; i < carried.stop; ++i) {
    replacements[i] =
        operands[i].has(part) ? operands[i].part(part, e.operands()[i]) : zeros(operands[i].type);
  }
  return mf::core::operands(e, {replacements.data(), replacements.size()});
}

}  // namespace

class ExtractAffineTerm::Walker : public Walk<Walker, Split> {
 public:
  explicit Walker(ExtractAffineTerm const& owner) : owner_(owner) {}

  std::optional<Split> known(Expression const& e) {
    if (!e.is<ValuePath>() && !e.is<SubsystemValuePath>() && !e.is<Dot>() && !e.is<Time>())
      return std::nullopt;
    bool const isLeaf = owner_.leafTest_(e);
    // The leaf test comes first, so a leaf that has a definition is not opened.
    if (!isLeaf && definition(e)) return std::nullopt;
    return Split{owner_.types_(e), bit(isLeaf ? linear : offset)};
  }

  Expression const* definition(Expression const& e) {
    return owner_.values_ ? intermediate_definition(*owner_.values_, e) : nullptr;
  }

  // Pieces that were built stay shared.
  bool isCheap(Expression const&, Split const& split) { return split.isWhole(); }

  Split combine(Expression const& e, std::span<Split> operands) {
    if (e.is<ValuePath>()) return named(std::move(operands.front()));
    Split split{node_type(owner_.types_, e, operands)};
    // Nothing is built for a node without leaves: the default `present` makes it wholly offset.
    if (std::none_of(operands.begin(), operands.end(), std::mem_fn(&Split::hasLeaf))) return split;

    // Integer arithmetic saturates, so it is not linear.
    bool const mayBeLinear = split.type.isReal() || split.type.isTuple() || e.is<Tag>();
    OperandRange const carried = mayBeLinear ? carried_operands(e, operands) : OperandRange();
    split.present = presentParts(e, operands, carried);
    for (Part const part : {offset, linear, remainder}) {
      if (!split.isWhole() && split.has(part))
        split.pieces[part] = build_part(e, split.type, operands, carried, part);
    }
    return split;
  }

 private:
  unsigned presentParts(Expression const& e, std::span<Split const> operands, OperandRange carried) const {
    unsigned present = 0;
    for (std::size_t i = 0; i < operands.size(); ++i) {
      if (!carried.contains(i) && operands[i].hasLeaf()) return bit(remainder);
      // A literal zero adds no offset, so 0 + x stays wholly linear.
      if (carried.contains(i) && !is_zero_literal(e.operands()[i])) present |= operands[i].present;
    }
    // Skipped once the answer is remainder, which the test could not change.
    for (std::size_t i = 0; i < operands.size() && present != bit(remainder); ++i) {
      if (!carried.contains(i) && !owner_.coefficientTest_(e.operands()[i])) return bit(remainder);
    }
    return present;
  }

  /// The split of an intermediate, from that of its definition.
  Split named(Split split) const {
    // A whole split has no pieces, so the path itself stands for the part. Pieces without operands
    // gain nothing from a name and stay as they are.
    for (Expression& piece : split.pieces) {
      if (!owner_.factory_ || piece.empty() || piece.operands().empty()) continue;
      piece = (*owner_.factory_)(Intermediate{std::move(piece)});
    }
    return split;
  }

  ExtractAffineTerm const& owner_;
};

ExtractAffineTerm::ExtractAffineTerm(ExpressionType types, ExpressionTest coefficientTest,
                                     ExpressionTest leafTest)
    : types_(std::move(types)),
      coefficientTest_(std::move(coefficientTest)),
      leafTest_(std::move(leafTest)) {}

ExtractAffineTerm::Output ExtractAffineTerm::operator()(boost::optional<Expression> const& input) const {
  if (!input) return {};
  Split const split = walker_.get(*this).walk(*input);
  // An absent part is none, not an expression of zeros.
  auto const get = [&](Part part) -> boost::optional<Expression> {
    if (!split.has(part)) return boost::none;
    return split.part(part, *input);
  };
  return {get(offset), get(linear), get(remainder)};
}

ExtractAffineTerm system_extractor(Values const& values, ExpressionType const& types,
                                   ExpressionTest coefficientTest, ExpressionTest leafTest,
                                   SecondaryVariableFactory& factory, bool inlinePieces, bool) {
  ExtractAffineTerm extractor(types, std::move(coefficientTest), std::move(leafTest));
  extractor.values_ = values;
  // Keeps the address, so unless pieces are inlined `factory` must outlive the extractor.
  extractor.factory_ = inlinePieces ? nullptr : &factory;
  return extractor;
}

}  // namespace mf::core
