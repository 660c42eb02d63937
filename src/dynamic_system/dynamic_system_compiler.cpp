/*
 * Turns the options of a DynamicSystemCompiler, with a system or a bundle, into a compiled block.
 * Both call operators pack the model, its getters and its code generator into a source, and
 * make_block does the compile with the chosen module compiler factory.
 */
#include "corvanta_ds/dynamic_system_compiler.hpp"

#include <boost/smart_ptr/make_shared_object.hpp>

#include "dynamic_system/wrapper.hpp"

namespace corvanta::compiler::core {
namespace {

// Takes the unit context by address, so the context must outlive every block made with it. The
// flag isParameterSystem keeps its default of false; only derived blocks set it.
CompileSettings settings_of(DynamicSystemCompiler const& compiler) {
  return {.residualTolerance = compiler.residualTolerance(),
          .unitContext = &compiler.unitContext(),
          .resolver = compiler.resolver(),
          .multipleThread = compiler.multipleThread(),
          .variableNormalization = compiler.variableNormalization(),
          .generateZTCode = compiler.generateZTCode()};
}

}  // namespace

DynamicSystemCompiler::DynamicSystemCompiler()
    : moduleCompilerFactory_(boost::make_shared<exec::core::NativeModuleCompilerFactory>()),
      unitContext_(&unit_manager::DefaultContext::get().context()) {}

void DynamicSystemCompiler::moduleCompilerFactory(exec::core::ModuleCompilerFactory const& factory) {
  // Keeps a clone, so the caller's factory may go away after this call.
  moduleCompilerFactory_ = factory.clone();
}

DynamicSystemHandle DynamicSystemCompiler::operator()(
    mf::core::System const& system, boost::function<mf::core::System()> const& systemGetter,
    boost::function<ParameterSystem()> const& parameterSystemGetter) const {
  SystemSource const source{system, systemGetter, parameterSystemGetter, codeGenerationFcn_};
  return make_block(*moduleCompilerFactory_, source, settings_of(*this));
}

DynamicSystemHandle DynamicSystemCompiler::operator()(
    mf::core::SystemBundle const& bundle,
    boost::function<mf::core::SystemBundle()> const& bundleGetter) const {
  // The members are given by position: the expansion switch comes before the getter.
  BundleSource const source{bundle, scalableBuildConfig_.bundleExpansion, bundleGetter,
                            systemBundleCodeGenerationFcn_};
  return make_block(*moduleCompilerFactory_, source, settings_of(*this));
}

}  // namespace corvanta::compiler::core
