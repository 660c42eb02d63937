#include "registry/instance_calls.hpp"

namespace corvanta::compiler::core {

std::vector<std::size_t> own_input_sizes(BuildContext const& context) {
  std::vector<std::size_t> sizes(TV_DS_NUM_INPUTS);
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    auto const id = static_cast<TvDynamicSystemInputIdTag>(k);
    if (!is_T_or_S(id)) sizes[k] = context.inputInfo(id).size();
  }
  return sizes;
}

std::vector<std::size_t> add_offsets(std::vector<std::size_t> const& a, std::vector<std::size_t> const& b) {
  std::vector<std::size_t> sums = a;
  for (std::size_t k = 0; k < sums.size(); ++k) sums[k] += b.at(k);
  return sums;
}

Expression InstanceCall::expression() const {
  return mf::core::ExternalCall(callee, subsystem_call_arguments(offsets, info.callArguments, constantOffset,
                                                                 info.largeConstants.size(), position));
}

std::vector<InstanceCall> instance_calls(qbf::ZtId const& methodName, BuildContext const& context,
                                         SubsystemMethodInfos const& infos) {
  std::vector<InstanceCall> calls;
  std::vector<std::size_t> offsets = own_input_sizes(context);
  std::size_t constantOffset = context.largeNamedConstants().size();
  for (auto const& [id, instance] : context.system().subsystemInstances) {
    SubsystemMethodInfo const& info = infos.at(instance.subsystemName);
    auto const callee = subsystem_call_path(methodName, instance.subsystemName);
    calls.push_back({info, callee, qbf::join_dotted(callee.view(), mf::core::from(id).view()), offsets,
                     constantOffset, calls.size()});
    offsets = add_offsets(offsets, info.callArguments);
    constantOffset += info.largeConstants.size();
  }
  return calls;
}

Expression add_intermediate(IntermediateValues& intermediates, std::string path, Expression const& definition,
                            lang::core::Type const& type) {
  // The names of subsystems and instances may hold dots, so two different pairs of them can read alike.
  while (!intermediates.insert({path, {definition, type}})) path += '_';
  return ValuePath(path);
}

}  // namespace corvanta::compiler::core
