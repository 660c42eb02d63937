/*
 * Converts between expressions and the paths and variables they stand for, and looks through or
 * into tags. `as_path` is the common test for both kinds of path, on which derivatives and
 * `as_variable` build. An expression that is no path or variable gives an empty result, while
 * building a derivative of one throws.
 */
#include "mf/nodes.hpp"

#include "mf/messages.hpp"

namespace mf::core {
namespace {

/// Names the expected type, as every `BadGet` does, and has the operand at fault as its cause.
class NotAPath : public qbf::Cloneable<NotAPath, qbf::BadGet> {
 public:
  explicit NotAPath(Expression const& operand) : Cloneable(typeid(ValuePath)) {
    addCause(qbf::MessageException(messages::DerivativeOfNonPath(describe(operand))));
  }

 private:
  // A long operand is named by its kind, so that a failure costs no more than the node.
  static std::string describe(Expression const& operand) {
    // A weight of 24 is still printed in full; from 25 on only the kind is named.
    constexpr std::uint32_t shortWeight = 24;
    if (operand.weight() <= shortWeight) return "'" + qbf::to_text(operand) + "'";
    return "a node of the kind " + qbf::to_text(operand.id());
  }
};

}  // namespace

// The checks read `operand()` because the parameter has been moved from by then.
Dot::Dot(Expression path) : Unary(std::move(path)) {
  if (!operand().is<SubsystemValuePath>() && !operand().is<ValuePath>()) throw NotAPath(operand());
}

// The dereference relies on the constructor, which admits only the two kinds of path that
// `as_path` recognises.
GeneralValuePath Dot::id() const { return *as_path(operand()); }

Expression to_expression(GeneralValuePath const& path) {
  return path.visit([](auto const& held) { return Expression(held); });
}

boost::optional<GeneralValuePath> as_path(Expression const& e) {
  if (auto const* const path = e.getIf<ValuePath>()) return GeneralValuePath(*path);
  if (auto const* const path = e.getIf<SubsystemValuePath>()) return GeneralValuePath(*path);
  return boost::none;
}

// The order of a derivative is dropped: the variable made from the `Dot` of x gives back x, not
// its derivative. A variable that holds no path is taken to be time.
Expression id(Var const& variable) {
  auto const* const value = variable.getIf<GeneralValuePathVar>();
  return value ? to_expression(value->path) : Time();
}

// A path has the default order and a `Dot` order 1, so x and its derivative become different
// variables over one path.
boost::optional<Var> as_variable(Expression const& e) {
  if (auto path = as_path(e)) return Var(std::move(*path));
  if (auto const* const dot = e.getIf<Dot>()) return Var(dot->id(), 1);
  if (e.is<Time>()) return Var(Time());
  return boost::none;
}

// Nested tags are all peeled off. The result refers into `e`, so it must not outlive it.
Expression const& untagged(Expression const& e) {
  Expression const* inner = &e;
  while (auto const* const tag = inner->getIf<Tag>()) inner = &tag->in();
  return *inner;
}

// Only the outermost tag is looked at: an origin beneath a tag with other data gives null, as does
// an untagged expression.
Origin const* origin_tag(Expression const& e) {
  auto const* const tag = e.getIf<Tag>();
  return tag ? tag->data.getIf<Origin>() : nullptr;
}

}  // namespace mf::core
