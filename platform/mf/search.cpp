/*
 * Searches expressions and, where a propagator supplies them, the definitions behind the paths
 * they name. `Search` adds that step to the generic walk; `Visit` runs an action on nodes, while
 * `Contains` looks for a match. Collecting paths and origins goes through `for_each_node`, whose
 * memory lasts for one call, whereas `contains_expression` keeps its search alive inside the test
 * it returns.
 */
#include "mf/search.hpp"

#include <algorithm>
#include <variant>

#include "mf/walk.hpp"

namespace mf::core {
namespace {

/// The base of the searches, which go on through the definitions that a propagator gives.
template <class Derived, class Result>
class Search : public Walk<Derived, Result> {
 public:
  explicit Search(Propagator propagator) : propagator_(std::move(propagator)) {}

  // A light or unshared node is walked again whenever it is reached again, so an action must
  // tolerate repeats, as inserting into a set does.
  bool remembers(Expression const& e) { return e.weight() >= heavyWeight && e.isShared(); }

  Expression const* definition(Expression const& e) {
    if (!propagator_) return nullptr;
    auto const path = as_path(e);
    return path ? propagator_(*path) : nullptr;
  }

 private:
  Propagator propagator_;
};

class Visit : public Search<Visit, std::monostate> {
 public:
  Visit(Propagator const& propagator, NodeAction const& action) : Search(propagator), action_(action) {}

  std::monostate combine(Expression const& e, std::span<std::monostate>) {
    action_(e);
    return {};
  }

 private:
  // Refers to the caller's action, so a `Visit` must not outlive the call that makes it.
  NodeAction const& action_;
};

class Contains : public Search<Contains, bool> {
 public:
  Contains(Propagator propagator, ExpressionTest predicate)
      : Search(std::move(propagator)), predicate_(std::move(predicate)) {}

  // Callers ask about ever larger parts of one expression, which need not be shared.
  bool remembers(Expression const& e) { return e.weight() >= heavyWeight; }

  // A failed test gives no answer rather than false, because an operand or a definition may still
  // match.
  std::optional<bool> known(Expression const& e) {
    return predicate_(e) ? std::optional(true) : std::nullopt;
  }

  bool combine(Expression const&, std::span<bool> found) {
    return std::find(found.begin(), found.end(), true) != found.end();
  }

 private:
  ExpressionTest predicate_;
};

}  // namespace

void for_each_node(std::span<Expression const> roots, Propagator const& propagator,
                   NodeAction const& action) {
  // A single `Visit` for all roots lets what it remembers from one root spare work in the next.
  Visit visit(propagator, action);
  for (Expression const& root : roots) visit.walk(root);
}

void UsedValues::operator()(std::span<Expression const> expressions, PathSet& used) const {
  for_each_node(expressions, propagator_, [&](Expression const& e) {
    auto const path = as_path(e);
    if (path && (!selector_ || selector_(*path))) used.insert(*path);
  });
}

PathSet UsedValues::topLevelValues(Expression const& e) {
  PathSet used;
  UsedValues()(e, used);
  return used;
}

Propagator intermediate_propagator(Values const& values) {
  // The copy of `values` keeps the definitions that the returned pointers refer to alive as long
  // as the propagator. A subsystem value path has no definition here, so the search stops at it.
  return [values](GeneralValuePath const& path) -> Expression const* {
    auto const* const own = path.getIf<ValuePath>();
    return own ? intermediate_definition(values, *own) : nullptr;
  };
}

ExpressionTest contains_expression(ExpressionTest predicate, Values const& values, bool wanted,
                                   PropagatorFactory propagator) {
  // Copies of the returned test share this one search and its remembered answers, which is also
  // why they must stay on one thread.
  auto const search = std::make_shared<Contains>(propagator(values), std::move(predicate));
  return [search, wanted](Expression const& e) { return search->walk(e) == wanted; };
}

std::set<Origin> deep_origin(Expression const& e) {
  std::set<Origin> origins;
  for_each_node({&e, 1}, {}, [&](Expression const& node) {
    if (Origin const* const origin = origin_tag(node)) origins.insert(*origin);
  });
  return origins;
}

std::vector<Origin> origin_stack(Expression const& e) {
  std::vector<Origin> origins;
  // Labels and comments are passed through without an entry: origin A around a label around origin
  // B gives A, B. The first node that is not a tag ends the loop, so origins deeper inside do not
  // count.
  for (Expression const* inner = &e; inner->is<Tag>(); inner = &inner->get<Tag>().in()) {
    if (Origin const* const origin = origin_tag(*inner)) origins.push_back(*origin);
  }
  return origins;
}

boost::optional<Origin> reportable_origin(Expression const& e) {
  if (auto const around = origin_stack(e); !around.empty()) return around.front();
  // The set is ordered by `class_` first, then object, path and range, so between origins with
  // `class_` 5 and 2 the latter is chosen, wherever each stands in the expression.
  if (auto const within = deep_origin(e); !within.empty()) return *within.begin();
  return boost::none;
}

}  // namespace mf::core
