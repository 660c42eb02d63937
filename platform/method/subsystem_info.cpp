#include "method/subsystem_info.hpp"

#include "mf/messages.hpp"
#include "mf/model_error.hpp"

namespace corvanta::compiler::core {

mf::core::SubsystemSymbolTyper subsystem_symbol_typer(mf::core::SubsystemInstances const& instances,
                                                      SubsystemMethodInfos const& infos) {
  qbf::SequenceMap<mf::core::SubsystemId, InterfaceVariables> interfaces;
  for (auto const& [id, instance] : instances) {
    auto const info = infos.find(instance.subsystemName);
    if (info != infos.end()) interfaces.insert({id, info->second.ioInfo.interfaceVariables});
  }
  return [instances, interfaces](mf::core::SubsystemValuePath const& value) {
    namespace messages = mf::core::messages;
    if (InterfaceVariables const* const variables = interfaces.lookup(value.instance)) {
      if (InterfaceVariableInfo const* const variable = variables->lookup(value.path)) return variable->type;
    } else if (auto const* const instance = instances.lookup(value.instance)) {
      throw mf::core::ModelError(messages::UnknownSubsystem(value.instance, instance->subsystemName));
    }
    throw mf::core::ModelError(messages::UndefinedPath(value));
  };
}

}  // namespace corvanta::compiler::core
