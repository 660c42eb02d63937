#include "context/build_context.hpp"
#include "corvanta_ds/internal_ds_xform.hpp"
#include "method/system_info.hpp"
#include "xform/nonlinear_differential_variables.hpp"

namespace corvanta::compiler::core {

namespace {

/// A named constant of more elements than this is read through the constant table.
constexpr std::size_t largeConstantThreshold = 10;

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
  nldvVariables = identify_nonlinear_differential_variables(analysed);
}

}  // namespace corvanta::compiler::core
