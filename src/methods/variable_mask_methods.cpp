#include "methods/constant_method_builder.hpp"
#include "methods/method_table.hpp"

namespace corvanta::compiler::core {
namespace {

using StateSet = StateMaskComposition::StateSet;

/// Per element of the states: whether its variable is in `set`, or with `invert` whether it is not.
Expressions build_variable_mask(BuildContext::VariableData const& variables, mf::core::PathSet const& set,
                                bool invert) {
  return per_element<bool>(variables.paths(), [&](ValuePath const& p) {
    return std::pair((set.count(p) != 0) != invert, lang::core::element_count(variables.type(p)));
  });
}

mf::core::PathSet const& lv_variables(BuildContext const& context) { return context.lvVariables(); }
mf::core::PathSet const& slv_variables(BuildContext const& context) { return context.slvVariables(); }
mf::core::PathSet const& scalable_linear_variables(BuildContext const& context) {
  return context.extendedJacobianData().slvVariables;
}

Expressions nldv_variable_mask(BuildContext const& context, DependencyValues const&) {
  return build_variable_mask(context.variableData(), context.nldvVariables(), false);
}

/// A mask of the states outside a set, which the equations of a parent may enlarge for its instances.
template <class Builder>
void register_state_mask(MethodTable& table, TvDsMethodIdTag id, StateSet set) {
  auto const values = [set](BuildContext const& context, DependencyValues const&) {
    return build_variable_mask(context.variableData(), set(context), true);
  };
  table.constant<Builder>(id, values, StateMaskComposition{id, set});
}

}  // namespace

void register_variable_mask_methods(MethodTable& table) {
  register_state_mask<LvBuilder>(table, TV_DS_METHOD_LV, lv_variables);
  register_state_mask<SlvBuilder>(table, TV_DS_METHOD_SLV, slv_variables);
  table.constant<NldvBuilder>(TV_DS_METHOD_NLDV, nldv_variable_mask);
  register_state_mask<SlvBuilder>(table, TV_DS_METHOD_SCALABLE_LV, scalable_linear_variables);
}

}  // namespace corvanta::compiler::core
