/*
 * Folds a single node, looking only at its direct operands and returning the node itself when
 * nothing applies. As the rule of a bottom-up `Rewrite`, it meets operands that are already
 * folded, so constants spread upwards: in (1 + 2) * 3 the sum becomes 3 and then the product 9.
 */
#include "mf/simplify.hpp"

#include <algorithm>

#include "mf/evaluate.hpp"
#include "mf/walk.hpp"

namespace mf::core {
namespace {

bool is_literal(Expression const& e) {
  return e.is<Constant>() || e.is<Colon>() || e.is<Eye>() || e.is<UniformArray>();
}

}  // namespace

Expression fold_node(Expression const& e) {
  // Needs no literal branches: a true predicate picks `ifTrue` even if that is a path.
  if (auto const* const choice = e.getIf<Conditional>()) {
    auto const* const predicate = choice->predicate().getIf<Constant>();
    if (predicate && predicate->id() == lang::core::ConstantKind::boolean) {
      return predicate->get<bool>() ? choice->ifTrue() : choice->ifFalse();
    }
  }
  auto const operands = e.operands();
  // `all_of` accepts an empty range, so leaves need their own test to stay as they are.
  if (operands.empty() || !std::all_of(operands.begin(), operands.end(), is_literal)) return e;
  try {
    Few<Constant> values;
    for (Expression const& operand : operands) {
      values.push_back(operand.is<Constant>() ? operand.get<Constant>() : *evaluate_node(operand, {}));
    }
    boost::optional<Constant> value = evaluate_node(e, {values.data(), values.size()});
    return value ? std::move(*value) : e;
  } catch (ModelError const&) {
    return e;  // It may lie in a branch that is never taken.
  }
}

}  // namespace mf::core
