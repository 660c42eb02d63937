#pragma once

#include <functional>
#include <set>
#include <span>
#include <vector>

#include <boost/function.hpp>
#include <boost/unordered/unordered_set.hpp>

#include "mf/value.hpp"

namespace mf::core {

using PathSet = boost::unordered_set<GeneralValuePath>;
using ExpressionTest = boost::function<bool(Expression const&)>;

/// Gives the definition in which a search goes on when it meets a path, or null where it stops.
using Propagator = std::function<Expression const*(GeneralValuePath const&)>;
using Selector = std::function<bool(GeneralValuePath const&)>;

using NodeAction = std::function<void(Expression const&)>;

/// Calls `action` for every node of `roots` and of the definitions that `propagator`, if any, gives.
/// A small shared node may come more than once.
void for_each_node(std::span<Expression const> roots, Propagator const& propagator, NodeAction const& action);

/// Collects the values that expressions use.
///
/// The propagators and selectors below hold the values as they were when made, and throw a `ModelError` for
/// a path that names none.
class UsedValues {
 public:
  void propagator(Propagator function) { propagator_ = std::move(function); }
  void selector(Selector function) { selector_ = std::move(function); }

  /// Adds to `used` every path that the selector accepts (all, without one) and that `e` uses, itself or
  /// through the definitions that the propagator gives (none, without one).
  void operator()(Expression const& e, PathSet& used) const { (*this)({&e, 1}, used); }
  /// The same for many expressions, walking what they share only once.
  void operator()(std::span<Expression const> expressions, PathSet& used) const;

  /// The paths in `e` itself.
  static PathSet topLevelValues(Expression const& e);

 private:
  Propagator propagator_;
  Selector selector_;
};

/// Goes on through intermediates.
Propagator intermediate_propagator(Values const& values);
/// Goes on through the values that the engine does not store; those are the intermediates too.
inline Propagator transient_propagator(Values const& values) { return intermediate_propagator(values); }

/// Accepts the paths whose values are (or, if `wanted` is false, are not) one of `Kinds`.
/// A subsystem value counts as continuous.
template <bool wanted, class... Kinds>
Selector system_selector(Values const& values) {
  return [values](GeneralValuePath const& path) {
    auto const* const own = path.getIf<ValuePath>();
    if (!own) return (std::is_same_v<Kinds, Continuous> || ...) == wanted;
    Value const& value = value_of(values, *own);
    return (value.is<Kinds>() || ...) == wanted;
  };
}

/// Makes the propagator of an expression search from the values.
using PropagatorFactory = Propagator (*)(Values const&);
inline PropagatorFactory ce_intermediate_propagator() { return intermediate_propagator; }

/// With `wanted` true, the test "contains a node that `predicate` accepts"; with false, "is free of one".
/// It looks at the expression itself, its operands and the definitions that the propagator gives. It keeps
/// its answers from call to call, and so serves one thread.
ExpressionTest contains_expression(ExpressionTest predicate, Values const& values, bool wanted,
                                   PropagatorFactory propagator);

/// The origins of all tags in `e`.
std::set<Origin> deep_origin(Expression const& e);
/// The origins of the tags around `e`, the outermost first.
std::vector<Origin> origin_stack(Expression const& e);
/// The outermost origin around `e`, or else the least within it.
boost::optional<Origin> reportable_origin(Expression const& e);

}  // namespace mf::core
