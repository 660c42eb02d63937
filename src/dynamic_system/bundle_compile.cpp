#include "dynamic_system/bundle_compile.hpp"

#include "corvanta_ds/rtp_sets.hpp"
#include "mf/bundle_transform.hpp"

namespace corvanta::compiler::core {
namespace {

using mf::core::TransformedSubsystems;

std::shared_ptr<SystemCompileData> const& compile_data(boost::any const& data) {
  return boost::any_cast<std::shared_ptr<SystemCompileData> const&>(data);
}

mf::core::SubsystemTransformResult compile_subsystem(exec::core::ModuleCompilerFactory const& factory,
                                                     mf::core::System const& system,
                                                     CompileSettings const& settings,
                                                     TransformedSubsystems const& done,
                                                     ScalableBuildData const& scalableBuildData) {
  // Only those that it calls: a compile copies what it is told of each, and a bundle may have very many.
  CompiledSubsystems called;
  for (auto const& [id, instance] : system.subsystemInstances) {
    called.emplace(instance.subsystemName, compile_data(done.at(instance.subsystemName).data));
  }
  return {system, std::make_shared<SystemCompileData>(
                      system_compile(factory, system, settings, called, scalableBuildData))};
}

boost::any merge_subsystem_compile_data(TransformedSubsystems const& done, boost::any const& top) {
  SystemBundleCompileData merged{.top = compile_data(top)};
  merged.compiledModules.push_back(merged.top->compiledModules);
  merged.statistics.emplace(qbf::BasicZtIdPath<0>(), merged.top->result.methodStatistics);
  for (auto const& [name, transformed] : done) {
    SystemCompileData const& subsystem = *compile_data(transformed.data);
    merged.compiledModules.push_back(subsystem.compiledModules);
    merged.subsystemIoInfos.emplace(name, subsystem.result.subsystemMethodInfo.ioInfo);
    merged.statistics.emplace(name, subsystem.result.methodStatistics);
  }
  return merged;
}

}  // namespace

SystemBundleCompileData bundle_compile(exec::core::ModuleCompilerFactory const& factory,
                                       mf::core::SystemBundle const& bundle,
                                       CompileSettings const& settings) {
  RtpSets rtps = find_systembundle_rtps(bundle);
  auto const step = [&](mf::core::System const& system, qbf::BasicZtIdPath<0> const& name,
                        TransformedSubsystems const& done, mf::core::DependencyContext const&) {
    return compile_subsystem(factory, system, settings, done, {rtps[name]});
  };
  mf::core::SystemBundleTransform const transform(
      {step, merge_subsystem_compile_data, "SingleSystemCompilation"});
  return boost::any_cast<SystemBundleCompileData>(transform(bundle, {}).second);
}

}  // namespace corvanta::compiler::core
