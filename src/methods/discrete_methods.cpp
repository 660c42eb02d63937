/*
 * Builds the value lists for caches, discrete values and sample hits. The functions for caches and
 * discrete values are factories: given a type set, and for updates a slot, they return a closure
 * that is handed to the method table and reads the build context when called. `of_types` filters
 * the context's paths by ground type, so the methods for reals and for cardinals draw on one path
 * list and keep its order.
 */
#include "methods/messages.hpp"
#include "methods/method_table.hpp"
#include "methods/value_lists.hpp"
#include "mf/arithmetic.hpp"

namespace corvanta::compiler::core {
namespace {

using mf::core::TypeSet;

/// What `entry` gives for each value of a view whose ground type is among `types`.
template <class View, class F>
Expressions of_types(TypeSet types, View const& view, F entry) {
  // The result can be shorter than the list of paths, and is empty if no type matches. `entry`
  // runs only for the values kept, in path order, which `updates` relies on.
  Expressions values;
  for (ValuePath const& p : view.paths()) {
    if (types.has(lang::core::ground_type(view.type(p)))) values.push_back(entry(p));
  }
  return values;
}

ValuesFcn cache_expressions(TypeSet types) {
  return [=](BuildContext const& context, DependencyValues const&) {
    auto const& caches = context.cacheData();
    TimeDerivativeCheck check(context);
    return of_types(types, caches, [&](ValuePath const& p) {
      check(caches.expression(p), p, origin_of(value_of(context.system().values, p)));
      return caches.expression(p);
    });
  };
}

ValuesFcn discrete_initial_values(TypeSet types) {
  return [=](BuildContext const& context, DependencyValues const&) {
    auto const& discretes = context.discreteData();
    TimeDerivativeCheck check(context);
    return of_types(types, discretes, [&](ValuePath const& p) {
      check(discretes.initialValue(p), p, discretes.origin(p));
      return discretes.initialValue(p);
    });
  };
}

struct Update {
  Expression value;
  Expression flag;
};

/// The update of a discrete value in slot 1 or 2. A plain expression serves both slots, and raises no flag.
Update update_in_slot(BuildContext const& context, ValuePath const& p, int slot) {
  auto const& discretes = context.discreteData();
  Expression const& update = discretes.update(p);
  if (!context.expressionType()(update).isTuple()) {
    // The flag takes the shape of the value with a boolean base, so a real value of 3 elements
    // gets 3 false flags.
    return {update, mf::core::zeros(discretes.type(p).withBase(Ground::boolean))};
  }
  auto const& parts = update.get<mf::core::Join>().operands;
  constexpr std::size_t partCount = 4;
  // The slots are read by position, so with any other count an operand would be misread or dropped unseen.
  if (parts.size() != partCount) {
    throw_model_error(context, ds::UpdateOperandCount(p, parts.size()), discretes.origin(p));
  }
  // Any slot other than 1 reads as slot 2. For a tuple (a, b, c, d), slot 1 gives a with flag b
  // and slot 2 gives c with flag d.
  return slot == 1 ? Update{parts[0], parts[1]} : Update{parts[2], parts[3]};
}

// Shared by the value and the flag methods; `part` picks the member of `Update` to return. `types`
// is matched against the type of the discrete value even when flags are asked for, so the flags
// line up with the values of the same slot and type set.
ValuesFcn updates(int slot, TypeSet types, Expression Update::*part, std::string_view role) {
  return [=](BuildContext const& context, DependencyValues const&) {
    auto const& discretes = context.discreteData();
    std::vector<ValuePath> paths;
    Expressions values = of_types(types, discretes, [&](ValuePath const& p) {
      // Recorded only for kept values, so `paths[i]` names the source of `values[i]` although
      // other types were skipped.
      paths.push_back(p);
      return with_element_count(context, update_in_slot(context, p, slot).*part,
                                lang::core::element_count(discretes.type(p)), role, p.view(),
                                discretes.origin(p));
    });
    // The check comes after the whole list is built, so a wrong operand count in any update is
    // raised before any time derivative is looked at.
    TimeDerivativeCheck check(context);
    for (std::size_t i = 0; i < paths.size(); ++i) check(values[i], paths[i], discretes.origin(paths[i]));
    return values;
  };
}

ValuesFcn discrete_update_values(int slot, TypeSet types) {
  return updates(slot, types, &Update::value, "update of");
}

ValuesFcn discrete_update_flags(int slot, TypeSet types) {
  return updates(slot, types, &Update::flag, "update flag of");
}

// Walks the same paths as `sample_hit_offsets`, so entry i of both lists belongs to one sample
// hit.
Expressions sample_hit_periods(BuildContext const& context, DependencyValues const&) {
  auto const& hits = context.sampleHitData();
  return qbf::transformed(hits.paths(), [&](ValuePath const& p) { return Expression(hits.period(p)); });
}

Expressions sample_hit_offsets(BuildContext const& context, DependencyValues const&) {
  auto const& hits = context.sampleHitData();
  return qbf::transformed(hits.paths(), [&](ValuePath const& p) { return Expression(hits.offset(p)); });
}

}  // namespace

void register_discrete_methods(MethodTable& table) {
  using enum lang::core::type::Id;
  table.numeric(TV_DS_METHOD_CACHE_REAL, cache_expressions(reals), real);
  table.numeric(TV_DS_METHOD_D_INITIAL_REAL, discrete_initial_values(reals), real);
  table.numeric(TV_DS_METHOD_UPDATE1_REAL, discrete_update_values(1, reals), real);
  // The inner type set selects discrete values by their own type; the outer one describes the
  // flags, which are boolean whatever the value is.
  table.numeric(TV_DS_METHOD_UPDATE1_REAL_FLAG, discrete_update_flags(1, reals), boolean, booleans);
  table.numeric(TV_DS_METHOD_CACHE_NON_REAL, cache_expressions(cardinals), int32, cardinals);
  table.numeric(TV_DS_METHOD_D_INITIAL_NON_REAL, discrete_initial_values(cardinals), int32, cardinals);
  table.numeric(TV_DS_METHOD_UPDATE1_NON_REAL, discrete_update_values(1, cardinals), int32, cardinals);
  table.numeric(TV_DS_METHOD_UPDATE1_NON_REAL_FLAG, discrete_update_flags(1, cardinals), boolean, booleans);
  table.numeric(TV_DS_METHOD_UPDATE2_REAL, discrete_update_values(2, reals), real);
  table.numeric(TV_DS_METHOD_UPDATE2_REAL_FLAG, discrete_update_flags(2, reals), boolean, booleans);
  table.numeric(TV_DS_METHOD_UPDATE2_NON_REAL, discrete_update_values(2, cardinals), int32, cardinals);
  table.numeric(TV_DS_METHOD_UPDATE2_NON_REAL_FLAG, discrete_update_flags(2, cardinals), boolean, booleans);
  table.real(TV_DS_METHOD_SAMPLE_PERIOD, sample_hit_periods);
  table.real(TV_DS_METHOD_SAMPLE_OFFSET, sample_hit_offsets);
}

}  // namespace corvanta::compiler::core
