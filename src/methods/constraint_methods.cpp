#include "methods/method_table.hpp"
#include "methods/value_lists.hpp"

namespace corvanta::compiler::core {
namespace {

Expressions cer_expressions(BuildContext const& context, DependencyValues const&) {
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
