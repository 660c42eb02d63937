#include "context/build_context.hpp"
#include "corvanta_ds/internal_ds_xform.hpp"
#include "method/system_info.hpp"
#include "xform/nonlinear_differential_variables.hpp"

namespace corvanta::compiler::core {

namespace {

/// A named constant of more elements than this is read through the constant table.
constexpr std::size_t largeConstantThreshold = 10;

/// The states of the instances of `system`, as the compile of each subsystem found them. Those of a subsystem
/// that was not compiled here are left out.
InstanceStates instance_states(mf::core::System const& system, SubsystemMethodInfos const& infos) {
  InstanceStates states;
  for (auto const& [id, instance] : system.subsystemInstances) {
    SubsystemMethodInfo const& info = infos.at(instance.subsystemName);
    auto const* const facts = boost::any_cast<SubsystemFacts>(&info.context);
    if (!facts) continue;
    for (auto const& [path, variable] : info.ioInfo.interfaceVariables) {
      bool const isDifferentiated = facts->differentiatedVariables.contains(path);
      (isDifferentiated ? states.differentiated : states.algebraic)
          .insert(mf::core::SubsystemValuePath{id, path});
    }
  }
  return states;
}

}  // namespace

BuildContextData::BuildContextData(mf::core::System const& system, double residualTolerance,
                                   ExternalFunctionResolver const& resolver, bool isParameterSystem,
                                   SubsystemMethodInfos const& subsystemMethodInfos, bool isScalableBuild,
                                   bool identifyLargeConstants)
    : residualTolerance(residualTolerance),
      analysed(analyse(InternalDsXform(resolver, subsystemMethodInfos)(system, lvVariables, slvVariables),
                       resolver, subsystem_symbol_typer(system.subsystemInstances, subsystemMethodInfos))),
      isParameterSystem(isParameterSystem),
      subsystemMethodInfos(subsystemMethodInfos),
      isScalableBuild(isScalableBuild),
      inputInfo(make_input_info(analysed.system.values, analysed.types)),
      expressionType(analysed.types) {
  if (identifyLargeConstants) {
    largeNamedConstants =
        identify_large_named_constants(analysed.system.values, analysed.types, largeConstantThreshold);
  }
  nldvVariables =
      identify_nonlinear_differential_variables(analysed, instance_states(system, subsystemMethodInfos));
}

}  // namespace corvanta::compiler::core
