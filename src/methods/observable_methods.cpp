#include <boost/numeric/conversion/cast.hpp>

#include "methods/constant_method_builder.hpp"
#include "methods/method_table.hpp"
#include "methods/value_lists.hpp"

namespace corvanta::compiler::core {
namespace {

std::vector<ValuePath> selected(BuildContext::ObservableData const& observables) {
  std::vector<ValuePath> paths;
  for (ValuePath const& p : observables.paths()) {
    if (observables.flagBit8(p)) paths.push_back(p);
  }
  return paths;
}

/// A time derivative in the part of a selected observable that is computed is refused here, so that the error
/// names the observable.
template <class F>
Expressions of_selected(BuildContext const& context, ObservablePart part, F entry) {
  std::vector<ValuePath> const paths = selected(context.observableData());
  Expressions values = qbf::transformed(paths, entry);
  refuse_time_derivatives(context, paths, part);
  return values;
}

Expressions selected_observable_initial_values(BuildContext const& context, DependencyValues const&) {
  auto const& observables = context.observableData();
  return of_selected(context, &BuildContext::ObservableData::initialValue, [&](ValuePath const& p) {
    return with_element_count(context, observables.initialValue(p),
                              lang::core::scalar_count(observables.type(p)), "initial value of", p.view(),
                              observables.origin(p));
  });
}

Expressions selected_observable_values(BuildContext const& context, DependencyValues const&) {
  auto const& observables = context.observableData();
  return of_selected(context, &BuildContext::ObservableData::expression,
                     [&](ValuePath const& p) { return observables.expression(p); });
}

constexpr auto selected_observable_values_entry = selected_observable_values;

/// Throws `boost::numeric::positive_overflow` for a byte that is neither 0 nor 1, which the analysis never
/// gives: read as true, it would let the solver take a nonlinear observable for a linear one.
Expressions observable_flag_array(BuildContext const& context, DependencyValues const&) {
  std::vector<bool> flags;
  for (unsigned char const isLinear : context.observableData().pieceCounts()) {
    flags.push_back(boost::numeric_cast<bool>(isLinear));
  }
  return constant_column(flags);
}

}  // namespace

void register_observable_methods(MethodTable& table) {
  table.real(TV_DS_METHOD_OBS_INITIAL, selected_observable_initial_values);
  table.real(TV_DS_METHOD_OBS, selected_observable_values);
  table.real(TV_DS_METHOD_OBS_EXPAND, selected_observable_values_entry);
  table.constant<ConstantMethodBuilder<bool>>(TV_DS_METHOD_OBS_LINEAR, observable_flag_array);
}

}  // namespace corvanta::compiler::core
