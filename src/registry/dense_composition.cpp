#include "registry/dense_composition.hpp"

#include <algorithm>

#include "mf/arithmetic.hpp"
#include "registry/instance_calls.hpp"

namespace corvanta::compiler::core {

namespace {

/// `base`, and then what `ofInstance` makes of the reference to the result of each instance for which it has
/// elements.
template <class F>
CompostionResult<Expressions> compose(qbf::ZtId const& methodName, Expressions const& base,
                                      BuildContext const& context, SubsystemMethodInfos const& infos,
                                      F ofInstance) {
  CompostionResult<Expressions> result{base};
  for (InstanceCall const& call : instance_calls(methodName, context, infos)) {
    auto const type = call.info.methodTypes.at(methodName).get<lang::core::ArrayType>();
    if (type.size().numElements() == 0) continue;
    result.value.push_back(
        ofInstance(call, add_intermediate(result.intermediates, call.resultPath, call.expression(), type),
                   type.size().numElements()));
  }
  return result;
}

}  // namespace

CompostionResult<Expressions> compose_subsystem_method(qbf::ZtId const& methodName, Expressions const& base,
                                                       BuildContext const& context, DependencyValues const&,
                                                       SubsystemMethodInfos const& infos) {
  return compose(methodName, base, context, infos,
                 [](InstanceCall const&, Expression const& reference, std::size_t) { return reference; });
}

CompostionResult<Expressions> compose_state_mask(qbf::ZtId const& methodName, Expressions const& base,
                                                 BuildContext const& context,
                                                 SubsystemMethodInfos const& infos,
                                                 mf::core::PathSet const& set, bool flagInSet) {
  mf::core::SubsystemInstances const& instances = context.system().subsystemInstances;
  auto const ofInstance = [&](InstanceCall const& call, Expression const& reference, std::size_t count) {
    mf::core::SubsystemId const& id = instances.begin()[call.position].first;
    std::vector<bool> settled(count, false);
    for (auto const& [path, variable] : call.info.ioInfo.interfaceVariables) {
      if (set.count(mf::core::SubsystemValuePath{id, path}) == 0) continue;
      auto const [first, end] = span(variable.range);
      std::fill(settled.begin() + first, settled.begin() + end, true);
    }
    if (std::ranges::none_of(settled, std::identity())) return reference;
    // A flag or false is that flag and a flag or true is true, and so with and for false and true, which the
    // lowering folds.
    if (flagInSet)
      return reference ||
             Expression(lang::core::Constant(lang::core::bool_vector_to_array_constant(settled)));
    settled.flip();
    return reference && Expression(lang::core::Constant(lang::core::bool_vector_to_array_constant(settled)));
  };
  return compose(methodName, base, context, infos, ofInstance);
}

}  // namespace corvanta::compiler::core
