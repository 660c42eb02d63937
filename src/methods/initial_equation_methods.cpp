/*
 * Registers the methods for initial equations, which draw on two sources. Residuals, linear flags
 * and the mass matrix come from `context.icrDataVector()`, while the init modes, the reserved
 * flags and the total derivative by inputs walk `system().initial_equations`. Lists from one
 * source share its order, and the mode and flag lists state a size with each value so that it
 * covers all elements of an equation. The mass derivatives start from the same row function as the
 * mass matrix itself.
 */
#include "method/converters.hpp"
#include "methods/constant_method_builder.hpp"
#include "methods/empty_subsystem_matrix_info.hpp"
#include "methods/mass_matrix_info.hpp"
#include "methods/matrix_flatten.hpp"
#include "methods/method_table.hpp"
#include "methods/value_lists.hpp"

namespace corvanta::compiler::core {
namespace {

using mf::core::InitialEquation;

Expressions icr_values(BuildContext const& context, DependencyValues const&) {
  return qbf::transformed(context.icrDataVector(),
                          [&](ICRData const& equation) { return wrapped(context, equation.residual); });
}

// Takes the context as a `boost::any` and unpacks it before use. Building on `icr_values` keeps
// the rows of DXICR the same as those of ICR.
SizedValues icr_sized_values(boost::any const& context, DependencyValues const& dependencies) {
  return sized_arrays(build_context(context), icr_values(build_context(context), dependencies));
}

Expressions icr_flags(BuildContext const& context, DependencyValues const&) {
  // The one `linear` flag of an equation stands for all its elements, so a size of 3 gives 3 equal
  // values.
  return per_element<bool>(context.icrDataVector(),
                           [](ICRData const& e) { return std::pair(e.linear, e.size); });
}

RowMaps icr_mass_matrix_rows(BuildContext const& context, DependencyValues const&) {
  return qbf::transformed(context.icrDataVector(),
                          [](ICRData const& e) { return std::pair(e.massCoefficients, e.size); });
}

// The size is worked out from the type of the expression, so a 2 by 3 matrix counts as 6 elements.
std::size_t size_of(BuildContext const& context, InitialEquation const& equation) {
  return lang::core::element_count(context.expressionType()(equation.expression));
}

Expressions initial_equation_init_modes(BuildContext const& context, DependencyValues const&) {
  return per_element<int>(context.system().initial_equations, [&](InitialEquation const& e) {
    return std::pair(priority_to_init_mode(e.priority), size_of(context, e));
  });
}

Expressions initial_equation_false_flags(BuildContext const& context, DependencyValues const&) {
  // The value is the same throughout, but the sizes are still needed to make the list as long as
  // that of the init modes.
  return per_element<bool>(context.system().initial_equations,
                           [&](InitialEquation const& e) { return std::pair(false, size_of(context, e)); });
}

SizedValues initial_equation_sized_values(BuildContext const& context, DependencyValues const&) {
  return qbf::transformed(context.system().initial_equations, [&](InitialEquation const& e) {
    return std::pair(wrapped(context, e.expression), size_of(context, e));
  });
}

}  // namespace

void register_initial_equation_methods(MethodTable& table) {
  constexpr auto residuals = initial_equation_sized_values;
  constexpr auto mass = icr_mass_matrix_rows;
  EmptySubsystemMatrixInfo const uncoupledResiduals{residuals};
  // The two mass derivative builders share the rows and differ only in the extractor, which has to
  // suit the columns: this one goes with `byStates`, the next with `byDiscretes`.
  SubsystemMassMatrixDerivativeInfoFcn const coupledMass(mass, SVPVarsizeExtractor());
  SubsystemMassMatrixDerivativeInfoFcn const uncoupledMass(mass, EmptyVarsizeExtractor());

  table.real(TV_DS_METHOD_ICR, icr_values);
  table.constant<ConstantMethodBuilder<int>>(TV_DS_METHOD_ICR_INIT_MODE, initial_equation_init_modes);
  table.constant<ConstantMethodBuilder<bool>>(TV_DS_METHOD_ICR_RESERVED, initial_equation_false_flags);
  table.constant<ConstantMethodBuilder<bool>>(TV_DS_METHOD_ICR_LINEAR, icr_flags);
  table.derivative(TV_DS_METHOD_DXICR, TV_DS_METHOD_ICR, byStates, coupled_derivative(icr_sized_values));
  table.pattern(TV_DS_METHOD_DXICR_P, TV_DS_METHOD_DXICR);
  table.derivative(TV_DS_METHOD_DDICR, TV_DS_METHOD_ICR, byDiscretes, uncoupled_derivative());
  table.pattern(TV_DS_METHOD_DDICR_P, TV_DS_METHOD_DDICR);
  table.totalDerivative(TV_DS_METHOD_TDUICR_P, residuals, byInputs, false, uncoupledResiduals);
  // The instance part returns these rows with an empty column list, so both parts must be given
  // the same `mass`.
  table.sparse(TV_DS_METHOD_ICRM, MassMatrixInfo{mass}, EmptySubsystemMassMatrixInfo{mass});
  table.pattern(TV_DS_METHOD_ICRM_P, TV_DS_METHOD_ICRM);
  table.massDerivative(TV_DS_METHOD_DXICRM, mass, byStates, coupledMass);
  table.pattern(TV_DS_METHOD_DXICRM_P, TV_DS_METHOD_DXICRM);
  table.massDerivative(TV_DS_METHOD_DDICRM, mass, byDiscretes, uncoupledMass);
  table.pattern(TV_DS_METHOD_DDICRM_P, TV_DS_METHOD_DDICRM);
}

}  // namespace corvanta::compiler::core
