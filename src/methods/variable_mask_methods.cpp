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

mf::core::PathSet const& nldv_variables(BuildContext const& context) { return context.nldvVariables(); }

/// A mask of the states in a set, or with `flagInSet` false of those outside it, which the equations of a
/// parent may enlarge for its instances.
template <class Builder>
void register_state_mask(MethodTable& table, TvDsMethodIdTag id, StateSet set, bool flagInSet) {
  auto const values = [set, flagInSet](BuildContext const& context, DependencyValues const&) {
    return build_variable_mask(context.variableData(), set(context), !flagInSet);
  };
  table.constant<Builder>(id, values, StateMaskComposition{id, set, flagInSet});
}

}  // namespace

void register_variable_mask_methods(MethodTable& table) {
  register_state_mask<LvBuilder>(table, TV_DS_METHOD_LV, lv_variables, false);
  register_state_mask<SlvBuilder>(table, TV_DS_METHOD_SLV, slv_variables, false);
  register_state_mask<NldvBuilder>(table, TV_DS_METHOD_NLDV, nldv_variables, true);
  register_state_mask<SlvBuilder>(table, TV_DS_METHOD_SCALABLE_LV, scalable_linear_variables, false);
}

}  // namespace corvanta::compiler::core
