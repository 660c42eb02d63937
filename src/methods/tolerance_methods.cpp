/*
 * Registers two real columns of tolerances. The equations take the list that the context holds;
 * the variables all get the one residual tolerance, spread over their types, so that a variable of
 * three elements yields three equal entries.
 */
#include "methods/method_table.hpp"

namespace corvanta::compiler::core {
namespace {

Expressions variable_tolerances(BuildContext const& context, DependencyValues const&) {
  auto const& variables = context.variableData();
  return qbf::transformed(variables.paths(), [&](ValuePath const& p) {
    return Expression(lang::core::make_uniform(variables.type(p), context.residualTolerance()));
  });
}

Expressions equation_tolerances(BuildContext const& context, DependencyValues const&) {
  return context.tolerances();
}

}  // namespace

void register_tolerance_methods(MethodTable& table) {
  table.numeric(TV_DS_METHOD_X_TOLERANCE, variable_tolerances, Ground::real, reals);
  table.numeric(TV_DS_METHOD_EQ_TOLERANCE, equation_tolerances, Ground::real, reals);
}

}  // namespace corvanta::compiler::core
