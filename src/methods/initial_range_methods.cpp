/*
 * Gives the lower and upper initial range of continuous and of real discrete variables. Four
 * instantiations share `range_end`, which takes a stated bound or falls back to an infinity; an
 * `End` tells which of the two ends is wanted. Both ends of a kind are gathered by the same walk,
 * so entry i of the minimum and of the maximum list concerns the same variable.
 */
#include <limits>

#include "methods/method_table.hpp"
#include "methods/value_lists.hpp"

namespace corvanta::compiler::core {
namespace {

using mf::core::Range;

// One end of a range: `bound` picks the member to read, and `unbounded` stands in where the
// variable has no range.
struct End {
  Expression Range::*bound;
  double unbounded;
  std::string_view role;
};
// Both constants serve as reference template arguments, which must be objects with static storage,
// as namespace constants are.
constexpr End lower{&Range::min, -std::numeric_limits<double>::infinity(), "lower bound of"};
constexpr End upper{&Range::max, std::numeric_limits<double>::infinity(), "upper bound of"};

/// `Kind` is `Continuous` or `DiscreteExplicit`.
template <class Kind>
Expression range_end(BuildContext const& context, TimeDerivativeCheck& check, End const& end,
                     ValuePath const& path, lang::core::Type const& type) {
  auto const& variable = mf::core::value_of(context.system().values, path).get<Kind>();
  // A real variable of 3 elements without a range gets 3 times minus infinity for `lower`. The
  // early return skips the check, since a constant holds no time derivative.
  if (!variable.initial_range) return lang::core::make_uniform(type, end.unbounded);
  Expression bound =
      with_element_count(context, *variable.initial_range.*end.bound, lang::core::element_count(type),
                         end.role, path.view(), variable.origin);
  check(bound, path, variable.origin);
  return bound;
}

template <End const& end>
Expressions continuous_initial_range(BuildContext const& context, DependencyValues const&) {
  auto const& variables = context.variableData();
  TimeDerivativeCheck check(context);
  return qbf::transformed(variables.paths(), [&](ValuePath const& p) {
    return range_end<mf::core::Continuous>(context, check, end, p, variables.type(p));
  });
}

template <End const& end>
Expressions discrete_initial_range(BuildContext const& context, DependencyValues const&) {
  auto const& discretes = context.discreteData();
  TimeDerivativeCheck check(context);
  Expressions ends;
  for (ValuePath const& p : discretes.paths()) {
    // A null `info` counts as not excluded, and is tested before it is read.
    bool const isExcluded = discretes.info(p) && discretes.info(p)->excludeRange;
    // Skipped variables leave no gap, so the list can be shorter than `paths()` and its indices do
    // not carry over to that list.
    if (isExcluded || !discretes.type(p).isReal()) continue;
    ends.push_back(range_end<mf::core::DiscreteExplicit>(context, check, end, p, discretes.type(p)));
  }
  return ends;
}

constexpr auto continuous_initial_range_min = continuous_initial_range<lower>;
constexpr auto continuous_initial_range_max = continuous_initial_range<upper>;
constexpr auto discrete_initial_range_min = discrete_initial_range<lower>;
constexpr auto discrete_initial_range_max = discrete_initial_range<upper>;

}  // namespace

void register_initial_range_methods(MethodTable& table) {
  table.numeric(TV_DS_METHOD_X_RANGE_MIN, continuous_initial_range_min, Ground::real, reals);
  table.numeric(TV_DS_METHOD_X_RANGE_MAX, continuous_initial_range_max, Ground::real, reals);
  table.numeric(TV_DS_METHOD_D_RANGE_MIN, discrete_initial_range_min, Ground::real, reals);
  table.numeric(TV_DS_METHOD_D_RANGE_MAX, discrete_initial_range_max, Ground::real, reals);
}

}  // namespace corvanta::compiler::core
