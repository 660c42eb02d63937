#pragma once

#include <cstdint>

#include "mf/differentiate.hpp"
#include "mf/search.hpp"
#include "mf/walk.hpp"

namespace mf::core {

/// The tangents of one node. There may be several terms for one direction; its tangent is their sum, taken
/// from the left.
struct Tangents {
  struct Term {
    std::uint32_t variable;  ///< The place among the differentiator's variables.
    std::uint32_t element;
    Expression value;

    std::uint64_t direction() const { return std::uint64_t{variable} << 32 | element; }
  };

  lang::core::Type type;
  boost::container::small_vector<Term, 2> terms;
  /// How many terms there were when they were last ordered by direction, one to each.
  std::size_t collected = 0;
};

/// Forward differentiation by the variables of a `Differentiate`, one direction for each of their elements.
class TangentWalk : public Walk<TangentWalk, Tangents> {
 public:
  /// With a propagator it follows definitions itself; without, it asks the owner's id differentiator.
  explicit TangentWalk(Differentiate const& owner, Propagator propagator = {})
      : owner_(owner), propagator_(std::move(propagator)) {}

  Derivatives derivatives(Expression const& e);

  std::optional<Tangents> known(Expression const& e);
  Expression const* definition(Expression const& e);
  Tangents combine(Expression const& e, std::span<Tangents> operands);
  bool isCheap(Expression const&, Tangents const& tangents) {
    return tangents.type.isScalar() && tangents.terms.size() <= Few<Expression>::static_capacity;
  }

 private:
  struct Shape {
    std::uint32_t count = 0;
    bool isScalar = false;
    bool isKnown = false;
  };

  Shape shapeOf(std::size_t variable);
  void addSeeds(Expression const& atom, Tangents& tangents);
  void addBlocks(Derivatives const& blocks, Tangents& tangents);

  Differentiate const& owner_;
  Propagator propagator_;
  InlinedCalls calls_;
  Expression const one_ = 1.0;
  std::vector<Shape> shapes_;
  boost::unordered_map<std::size_t, Tangents> arraySeeds_;
};

}  // namespace mf::core
