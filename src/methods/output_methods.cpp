/*
 * Registers the outputs, their derivatives by states, inputs and time, and the patterns of these
 * matrices. The plain derivatives depend on the registered method of the outputs, whereas the
 * total derivatives read the output expressions from the context again and follow them through
 * intermediates and modes. Both must see the same outputs in the same order, which holds because
 * every list comes from `outputExpressions()`.
 */
#include "methods/empty_subsystem_matrix_info.hpp"
#include "methods/method_table.hpp"
#include "methods/total_derivative.hpp"
#include "methods/value_lists.hpp"

namespace corvanta::compiler::core {
namespace {

/// The outputs, of which a time derivative is refused here, so that the error names the output.
Expressions output_values(BuildContext const& context, DependencyValues const&) {
  // The paths of the outputs are looked up in the observable data, so each output has to be an
  // observable too.
  refuse_time_derivatives(context, context.outputExpressions().paths(),
                          &BuildContext::ObservableData::expression);
  return expressions_of(context.outputExpressions());
}

Expressions flagged_observable_values(BuildContext const& context, DependencyValues const&) {
  return expressions_of(context.outputExpressions());
}

// Pairs each output with its element count and leaves the expression unwrapped, since the search
// for dependencies needs only the expression and the height of its row.
SizedValues flagged_observable_sized_values(BuildContext const& context,
                                            DependencyValues const& dependencies) {
  return qbf::transformed(flagged_observable_values(context, dependencies), [&](Expression const& e) {
    return std::pair(e, lang::core::element_count(context.expressionType()(e)));
  });
}

// The variant for differentiation: it takes the untyped context and wraps each value as an array.
SizedValues flagged_observable_sized_values_any(boost::any const& context,
                                                DependencyValues const& dependencies) {
  return sized_arrays(build_context(context),
                      flagged_observable_values(build_context(context), dependencies));
}

}  // namespace

void register_output_methods(MethodTable& table) {
  constexpr auto outputs = flagged_observable_sized_values;
  auto const coupledOutputs = coupled_derivative(flagged_observable_sized_values_any);
  EmptySubsystemMatrixInfo const uncoupled{outputs};
  // The first member has to agree with the flag passed to `totalDerivative` below, or the
  // instances' columns would follow another rule than the parent's.
  TotalDerivativeSubsystemMatrixInfo const coupledThroughModes{true, SVPVarsizeExtractor(), outputs};
  TotalDerivativeSubsystemMatrixInfo const coupled{false, SVPVarsizeExtractor(), outputs};

  table.real(TV_DS_METHOD_Y, output_values);
  table.derivative(TV_DS_METHOD_DXY, TV_DS_METHOD_Y, byStates, coupledOutputs);
  table.pattern(TV_DS_METHOD_DXY_P, TV_DS_METHOD_DXY);
  table.derivative(TV_DS_METHOD_DUY, TV_DS_METHOD_Y, byInputs, uncoupled_derivative());
  table.pattern(TV_DS_METHOD_DUY_P, TV_DS_METHOD_DUY);
  table.totalDerivative(TV_DS_METHOD_MDUY_P, outputs, byInputs, true, uncoupled);
  table.totalDerivative(TV_DS_METHOD_MDXY_P, outputs, byStates, true, coupledThroughModes);
  table.totalDerivative(TV_DS_METHOD_TDUY_P, outputs, byInputs, false, uncoupled);
  table.totalDerivative(TV_DS_METHOD_TDXY_P, outputs, byStates, false, coupled);
  table.derivative(TV_DS_METHOD_DTY, TV_DS_METHOD_Y, byTime, sharedTimeColumn);
  table.pattern(TV_DS_METHOD_DTY_P, TV_DS_METHOD_DTY);
}

}  // namespace corvanta::compiler::core
