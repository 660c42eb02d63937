/*
 * Registers the initial values of the continuous variables, in the order of
 * `variableData().paths()`.
 */
#include "methods/method_table.hpp"
#include "methods/value_lists.hpp"

namespace corvanta::compiler::core {
namespace {

Expressions variable_initial_values(BuildContext const& context, DependencyValues const&) {
  auto const& variables = context.variableData();
  TimeDerivativeCheck check(context);
  // The checks run over all variables first, so the list is built only once none of them has
  // raised an error.
  for (ValuePath const& p : variables.paths()) check(variables.initialValue(p), p, variables.origin(p));
  return qbf::transformed(variables.paths(), [&](ValuePath const& p) { return variables.initialValue(p); });
}

}  // namespace

void register_initial_value_methods(MethodTable& table) {
  table.numeric(TV_DS_METHOD_X_INITIAL, variable_initial_values, Ground::real);
}

}  // namespace corvanta::compiler::core
