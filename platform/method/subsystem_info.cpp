/*
 * Makes the function that types a parent's references to values of its subsystem instances. The
 * interfaces are gathered once per instance, and each request is then answered from them or ends
 * in an error that tells an unknown value, an unknown subsystem and an unknown instance apart.
 */
#include "method/subsystem_info.hpp"

#include "mf/messages.hpp"
#include "mf/model_error.hpp"

namespace corvanta::compiler::core {
namespace {

/// The first few of the values that a parent can read, quoted.
std::string reachable(InterfaceVariables const& variables) {
  // With seven variables the text quotes five and ends in "and 2 more".
  constexpr std::size_t named = 5;
  if (variables.empty()) return "it has none";
  std::string text;
  for (std::size_t i = 0; i < std::min(named, variables.size()); ++i)
    text += (i == 0 ? "'" : ", '") + qbf::to_text(variables.entry(i).first) + "'";
  if (variables.size() > named) text += " and " + qbf::to_text(variables.size() - named) + " more";
  return text;
}

}  // namespace

mf::core::SubsystemSymbolTyper subsystem_symbol_typer(mf::core::SubsystemInstances const& instances,
                                                      SubsystemMethodInfos const& infos) {
  qbf::SequenceMap<mf::core::SubsystemId, InterfaceVariables> interfaces;
  for (auto const& [id, instance] : instances) {
    // An instance whose subsystem has no info gets no entry, which later tells that case from an
    // undefined value.
    auto const info = infos.find(instance.subsystemName);
    if (info != infos.end()) interfaces.insert({id, info->second.ioInfo.interfaceVariables});
  }
  // Both maps are captured by value, so the function does not depend on the arguments' lifetime.
  return [instances, interfaces](mf::core::SubsystemValuePath const& value) {
    namespace messages = mf::core::messages;
    auto const* const instance = instances.lookup(value.instance);
    // The keys of `interfaces` come from `instances`, so `instance` is not null inside this
    // branch.
    if (InterfaceVariables const* const variables = interfaces.lookup(value.instance)) {
      if (InterfaceVariableInfo const* const variable = variables->lookup(value.path)) return variable->type;
      mf::core::ModelError error(messages::UndefinedPath(value));
      // The value may well be defined in the subsystem, only out of the parent's reach.
      error.addCause(qbf::MessageException(
          messages::OutOfReach(value.instance, instance->subsystemName, reachable(*variables))));
      throw error;
    }
    if (instance)
      throw mf::core::ModelError(messages::UnknownSubsystem(value.instance, instance->subsystemName));
    // Reached only if the parent has no instance of that name.
    throw mf::core::ModelError(messages::UndefinedPath(value));
  };
}

}  // namespace corvanta::compiler::core
