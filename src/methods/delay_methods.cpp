/*
 * Supplies four quantities of each delayed value, namely its expression, history, maximum delay
 * and delay time, and derivatives of the last.
 */
#include "methods/method_table.hpp"
#include "methods/value_lists.hpp"

namespace corvanta::compiler::core {
namespace {

// The member function to ask is a template argument, so one body serves all four. They share the
// order of `paths`, so element `k` of each list belongs to the same delayed value.
template <auto query>
Expressions of_each_delay(BuildContext const& context, DependencyValues const&) {
  auto const& delays = context.delayedData();
  TimeDerivativeCheck check(context);
  // The origin is that of the value at the path, whichever quantity is being checked.
  for (ValuePath const& p : delays.paths())
    check((delays.*query)(p), p, origin_of(value_of(context.system().values, p)));
  return qbf::transformed(delays.paths(), [&](ValuePath const& p) { return (delays.*query)(p); });
}

constexpr auto delayed_expressions = of_each_delay<&BuildContext::DelayedData::expr>;
constexpr auto delay_histories = of_each_delay<&BuildContext::DelayedData::hist>;
constexpr auto delay_max_times = of_each_delay<&BuildContext::DelayedData::taumax>;
constexpr auto delay_times = of_each_delay<&BuildContext::DelayedData::tau>;

}  // namespace

void register_delay_methods(MethodTable& table) {
  table.numeric(TV_DS_METHOD_DELAY_SIGNAL, delayed_expressions, Ground::real);
  table.numeric(TV_DS_METHOD_DELAY_HISTORY, delay_histories, Ground::real);
  table.numeric(TV_DS_METHOD_TAU_MAX, delay_max_times, Ground::real);
  // Only the delay time has derivatives, by states, inputs and time, each with its pattern.
  table.real(TV_DS_METHOD_TAU, delay_times);
  table.derivative(TV_DS_METHOD_DXTAU, TV_DS_METHOD_TAU, byStates, coupled_derivative());
  table.pattern(TV_DS_METHOD_DXTAU_P, TV_DS_METHOD_DXTAU);
  table.derivative(TV_DS_METHOD_DUTAU, TV_DS_METHOD_TAU, byInputs, uncoupled_derivative());
  table.pattern(TV_DS_METHOD_DUTAU_P, TV_DS_METHOD_DUTAU);
  table.derivative(TV_DS_METHOD_DTTAU, TV_DS_METHOD_TAU, byTime, sharedTimeColumn);
  table.pattern(TV_DS_METHOD_DTTAU_P, TV_DS_METHOD_DTTAU);
}

}  // namespace corvanta::compiler::core
