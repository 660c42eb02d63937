/*
 * Registers the column of the modes as int32 values. Before the list is returned, each expression
 * is searched for time derivatives, so that the error names the mode and its origin.
 */
#include "methods/method_table.hpp"
#include "methods/value_lists.hpp"

namespace corvanta::compiler::core {
namespace {

Expressions mode_values(BuildContext const& context, DependencyValues const&) {
  TimeDerivativeCheck check(context);
  for (ValuePath const& p : context.modeData().paths()) {
    check(context.modeData().expression(p), p, origin_of(value_of(context.system().values, p)));
  }
  return expressions_of(context.modeData());
}

}  // namespace

void register_mode_methods(MethodTable& table) {
  table.numeric(TV_DS_METHOD_MODE, mode_values, Ground::int32, mf::core::Mode::supported_types());
}

}  // namespace corvanta::compiler::core
