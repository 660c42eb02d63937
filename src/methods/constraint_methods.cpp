/*
 * Supplies the residuals of the constraints, their derivative by the states, and the pattern of
 * that derivative.
 */
#include "methods/method_table.hpp"
#include "methods/value_lists.hpp"

namespace corvanta::compiler::core {
namespace {

Expressions cer_expressions(BuildContext const& context, DependencyValues const&) {
  auto const& constraints = context.cerDataVector();
  TimeDerivativeCheck check(context);
  // All residuals are checked for time derivatives before any is wrapped, and `i` tells the check
  // which constraint it is looking at.
  for (std::size_t i = 0; i < constraints.size(); ++i) {
    check(constraints[i].residual, {"constraint", i, constraints[i].residual});
  }
  return qbf::transformed(context.cerDataVector(),
                          [&](CERData const& constraint) { return wrapped(context, constraint.residual); });
}

}  // namespace

void register_constraint_methods(MethodTable& table) {
  table.real(TV_DS_METHOD_CER, cer_expressions);
  table.derivative(TV_DS_METHOD_DXCER, TV_DS_METHOD_CER, byStates, coupled_derivative());
  table.pattern(TV_DS_METHOD_DXCER_P, TV_DS_METHOD_DXCER);
}

}  // namespace corvanta::compiler::core
