#include "registry/dense_composition.hpp"

#include "registry/instance_calls.hpp"

namespace corvanta::compiler::core {

CompostionResult<Expressions> compose_subsystem_method(qbf::ZtId const& methodName, Expressions const& base,
                                                       BuildContext const& context, DependencyValues const&,
                                                       SubsystemMethodInfos const& infos) {
  CompostionResult<Expressions> result{base};
  for (InstanceCall const& call : instance_calls(methodName, context, infos)) {
    auto const type = call.info.methodTypes.at(methodName).get<lang::core::ArrayType>();
    if (type.size().numElements() == 0) continue;
    result.value.push_back(add_intermediate(result.intermediates, call.resultPath, call.expression(), type));
  }
  return result;
}

}  // namespace corvanta::compiler::core
