#include "dynamic_system/bundle_compile.hpp"

#include "compile/instance_walk.hpp"
#include "compile/rtps_of_any_instance.hpp"
#include "context/build_context.hpp"
#include "mf/bundle_transform.hpp"
#include "mf/messages.hpp"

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

/// The paths from the top of the instances of `subsystem`, the first few of them.
std::string instances_of(mf::core::SystemBundle const& bundle, qbf::BasicZtIdPath<1> const& subsystem) {
  constexpr std::size_t named = 3;
  std::vector<std::string> paths;
  std::size_t count = 0;
  walk_instances(bundle, std::string(), [&](auto const& id, auto const& instance, std::string const& holder) {
    std::string path = holder.empty() ? id.str() : qbf::join_dotted(holder, id.view());
    if (instance.subsystemName.view() == subsystem.view() && count++ < named)
      paths.push_back("'" + path + "'");
    return path;
  });
  std::string text;
  for (std::string const& path : paths) text += (text.empty() ? "" : ", ") + path;
  if (count > named) text += " and " + qbf::to_text(count - named) + " more";
  return text;
}

/// Runs the compile of one system. What it throws for a subsystem names the subsystem and its instances.
template <class Step>
decltype(auto) in_subsystem(mf::core::SystemBundle const& bundle, qbf::BasicZtIdPath<0> const& name,
                            Step&& step) {
  auto const locate = [&](auto& error) {
    if (name.empty()) return;
    qbf::BasicZtIdPath<1> const subsystem(name);
    error.addCause(
        qbf::MessageException(mf::core::messages::InSubsystem(subsystem, instances_of(bundle, subsystem))));
  };
  try {
    return step();
  } catch (qbf::AttributedException& error) {
    locate(error);
    throw;
  } catch (BuildContext::UnsupportedValue& error) {
    // Callers know it by its class and id, which are not those of a model's fault; its place is told alike.
    locate(error);
    throw;
  }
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
  // The bundle's own check names an instance of a subsystem that it does not hold, which the search for
  // run-time parameters would only report as a missing key.
  mf::core::subsystems_first(bundle);
  // A subsystem is compiled once for all its instances, and its scalable-linear flags, which are all that
  // these sets decide, must hold in each: a coefficient that one instance's run-time parameter changes is not
  // scalable in another that binds a number in its place.
  RtpSets rtps = find_rtps_of_any_instance(bundle);
  auto const step = [&](mf::core::System const& system, qbf::BasicZtIdPath<0> const& name,
                        TransformedSubsystems const& done, mf::core::DependencyContext const&) {
    return in_subsystem(bundle, name,
                        [&] { return compile_subsystem(factory, system, settings, done, {rtps[name]}); });
  };
  mf::core::SystemBundleTransform const transform(
      {step, merge_subsystem_compile_data, "SingleSystemCompilation"});
  return boost::any_cast<SystemBundleCompileData>(transform(bundle, {}).second);
}

}  // namespace corvanta::compiler::core
