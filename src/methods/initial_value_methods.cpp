#include "methods/method_table.hpp"

namespace corvanta::compiler::core {
namespace {

Expressions variable_initial_values(BuildContext const& context, DependencyValues const&) {
  auto const& variables = context.variableData();
  return qbf::transformed(variables.paths(), [&](ValuePath const& p) { return variables.initialValue(p); });
}

}  // namespace

void register_initial_value_methods(MethodTable& table) {
  table.numeric(TV_DS_METHOD_X_INITIAL, variable_initial_values, Ground::real);
}

}  // namespace corvanta::compiler::core
