#include "corvanta_ds/system_method_compiler.hpp"

#include "codegen/generators.hpp"
#include "context/build_context.hpp"
#include "method/mode_fcn.hpp"
#include "mf/model_error.hpp"
#include "qbf/instrument.hpp"
#include "registry/method_registry.hpp"

namespace corvanta::compiler::core {

SystemInfo SystemMethodCompiler::getSystemInfo(
    mf::core::System const& system, double const& residualTolerance, unit_manager::Context const& unitContext,
    ExternalFunctionResolver const& resolver, bool isParameterSystem,
    SubsystemMethodInfos const& subsystemMethodInfos, boost::optional<ScalableBuildData> scalableBuildData,
    bool identifyLargeConstants) {
  BuildContext context;
  qbf::run_profiled("SystemMethodCompiler.BuildContext", [&] {
    context = BuildContext(system, residualTolerance, unitContext, resolver, isParameterSystem,
                           subsystemMethodInfos, scalableBuildData, identifyLargeConstants);
  });
  return {.values = context.system().values,
          .subsystemInstances = context.system().subsystemInstances,
          .expressionType = context.expressionType(),
          .methodBuildInfos = method_registry_finish(method_registry()),
          .buildContext = context,
          .intermediateValues = context.intermediateValues(),
          .largeNamedConstants = context.largeNamedConstants(),
          .notes = context.system().notes};
}

CompileResult SystemMethodCompiler::compile() const {
  auto const& context = boost::any_cast<BuildContext const&>(systemInfo_.buildContext);
  return with_notes(context.system().notes, [&] {
    if (KvModeFcn::get().enabled() && generateZTCode_) {
      KvModeFcn::get().code("MODE", build_compute_modes(context));
      generate_mode_fcn_code(systemInfo_, resolver_);
    }

    MethodCompiler compiler;
    compiler.systemInfo(systemInfo_);
    compiler.subsystemMethodInfos(subsystemMethodInfos_);
    compiler.resolver(resolver_);
    compiler.methodCompileFcn(methodCompileFcn_);
    compiler.unitContext(*unitContext_);
    compiler.numThreads(numThreads_);

    MethodCompiler::Output output;
    qbf::run_profiled("SystemMethodCompiler.MethodCompiler", [&] { output = compiler.compile(); });
    return fillCompileResult(output, systemInfo_.buildContext);
  });
}

mf::core::System const& SystemMethodCompiler::extractSystem(boost::any const& buildContext) {
  return boost::any_cast<BuildContext const&>(buildContext).system();
}

}  // namespace corvanta::compiler::core
