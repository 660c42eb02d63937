#include "methods/constant_method_builder.hpp"
#include "methods/method_table.hpp"

namespace corvanta::compiler::core {
namespace {

/// Per element of the states: whether its variable is in `set`, or with `invert` whether it is not.
Expressions build_variable_mask(BuildContext::VariableData const& variables, mf::core::PathSet const& set,
                                bool invert) {
  return per_element<bool>(variables.paths(), [&](ValuePath const& p) {
    return std::pair((set.count(p) != 0) != invert, lang::core::element_count(variables.type(p)));
  });
}

Expressions lv_variable_mask(BuildContext const& context, DependencyValues const&) {
  return build_variable_mask(context.variableData(), context.lvVariables(), true);
}

Expressions slv_variable_mask(BuildContext const& context, DependencyValues const&) {
  return build_variable_mask(context.variableData(), context.slvVariables(), true);
}

Expressions nldv_variable_mask(BuildContext const& context, DependencyValues const&) {
  return build_variable_mask(context.variableData(), context.nldvVariables(), false);
}

Expressions scalable_linear_variable_mask(BuildContext const& context, DependencyValues const&) {
  return build_variable_mask(context.variableData(), context.extendedJacobianData().slvVariables, true);
}

}  // namespace

void register_variable_mask_methods(MethodTable& table) {
  table.constant<LvBuilder>(TV_DS_METHOD_LV, lv_variable_mask);
  table.constant<SlvBuilder>(TV_DS_METHOD_SLV, slv_variable_mask);
  table.constant<NldvBuilder>(TV_DS_METHOD_NLDV, nldv_variable_mask);
  table.constant<SlvBuilder>(TV_DS_METHOD_SCALABLE_LV, scalable_linear_variable_mask);
}

}  // namespace corvanta::compiler::core
