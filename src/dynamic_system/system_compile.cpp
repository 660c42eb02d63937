/*
 * Compiles a system's own methods into modules, and then merges in the results of its subsystem
 * instances. While the method compiler runs, a callback passes on each module and records, under
 * the method's id, the names by which `SystemCompileData::function` later finds the code. Calls
 * into subsystems are resolved against data that is already compiled, so a subsystem has to be
 * compiled before the systems that use it.
 */
#include "dynamic_system/system_compile.hpp"

#include <boost/thread/thread_only.hpp>

#include "corvanta_ds/system_method_compiler.hpp"
#include "engine/method_name.hpp"
#include "method/subsystem_call.hpp"
#include "qbf/instrument.hpp"
#include "qbf/numeric.hpp"

namespace corvanta::compiler::core {
namespace {

using exec::core::ExecId;

// The id indexes the `PerMethod` arrays, so recording a method and resolving a call to it must
// both go through this mapping.
TvDsMethodId method_id(qbf::ZtId const& name) {
  return torvik_engine::DynamicSystemMethodName::get().getDsId(name.str());
}

/// Finds the methods of compiled subsystems, and leaves every other function to the caller's resolver.
struct EnhancedExternalFunctionResolver {
  lang::core::ExternalFunctionInstance operator()(qbf::BasicZtIdPath<1> const& path,
                                                  lang::core::Types const& argumentTypes) const {
    if (!is_subsystem_call_path(path)) return resolver(path, argumentTypes);
    auto const [subsystemName, methodName] = class_and_method_from(path);
    // Throws `std::out_of_range` if the map lacks the subsystem that the path names.
    SystemCompileData const& subsystem = *compiledSubsystems.at(subsystemName);
    TvDsMethodId const id = method_id(methodName);
    // Type and function are read by the same id. `function` throws if that method has left no
    // entry.
    return {subsystem.methodTypes[id], subsystem.function(id)};
  }

  lang::core::ExternalFunctionResolver resolver;
  // Being a copy of the map, it shares ownership of the subsystems, which therefore live at least
  // as long as this resolver.
  CompiledSubsystems compiledSubsystems;
};

/// Hands each method to the module compiler, and notes where to find it. Calls for different methods may
/// overlap, since each writes the slots of its own id.
struct MethodCompile {
  void operator()(unsigned long index, qbf::ZtId const& methodName, exec::core::Module const& module,
                  qbf::ZtId const& functionId) const {
    // The declaration in the module supplies the return type, which a caller of this system gets
    // when its own calls are resolved.
    auto const& function =
        boost::get<exec::core::Function>(module.scope().function(ExecId(functionId)).function());
    TvDsMethodId const id = method_id(methodName);
    moduleCompiler->add(index, ExecId(methodName), module);
    // Only names can be stored here, since the compiled modules in which they are looked up do not
    // exist until `finish` has run.
    data->methodEntries[id].emplace(methodName, functionId);
    data->methodTypes[id] = function.returnType();
  }

  // Both point to objects that belong to `compile_methods`, so the callback must not be called
  // once that has returned.
  exec::core::ModuleCompiler* moduleCompiler;
  SystemCompileData* data;
};

/// Everything of a `SystemCompileData` that concerns the system's own methods. The build context, which is
/// the largest thing that a compile makes, ends with this call.
SystemCompileData compile_methods(exec::core::ModuleCompilerFactory const& sharedFactory,
                                  mf::core::System const& system, CompileSettings const& settings,
                                  CompiledSubsystems const& compiledSubsystems,
                                  boost::optional<ScalableBuildData> const& scalableBuildData) {
  lang::core::ExternalFunctionResolver const resolver =
      EnhancedExternalFunctionResolver{settings.resolver, compiledSubsystems};
  // A factory may keep the resolver, which a compile on another thread must not get.
  auto const factory = sharedFactory.clone();
  factory->resolver(resolver);

  // The method compiler gets these infos under the same names by which the resolver finds the
  // compiled subsystems.
  SubsystemMethodInfos infos;
  for (auto const& [name, subsystem] : compiledSubsystems)
    infos.emplace(name, subsystem->result.subsystemMethodInfo);
  bool const identifyLargeConstants = true;
  SystemInfo const info = SystemMethodCompiler::getSystemInfo(
      system, settings.residualTolerance, *settings.unitContext, resolver, settings.isParameterSystem, infos,
      scalableBuildData, identifyLargeConstants);

  qbf::Positive<unsigned long> const numThreads =
      settings.multipleThread ? boost::thread::hardware_concurrency() : 1;
  auto const moduleCompiler = factory->makeModuleCompiler(numThreads);

  SystemCompileData data;
  SystemMethodCompiler compiler;
  compiler.numThreads(numThreads);
  compiler.methodCompileFcn(MethodCompile{moduleCompiler.get(), &data});
  compiler.unitContext(*settings.unitContext);
  compiler.resolver(resolver);
  compiler.residualTolerance(settings.residualTolerance);
  compiler.systemInfo(info);
  compiler.subsystemMethodInfos(infos);
  compiler.generateZTCode(settings.generateZTCode);
  qbf::run_profiled("populateMethods.SystemMethodCompiler", [&] { data.result = compiler.compile(); });
  // This has to follow `compile`, whose callbacks add the modules. Before it,
  // `SystemCompileData::function` has nothing to search.
  data.compiledModules = moduleCompiler->finish();
  return data;
}

std::u16string object_note(mf::core::Notes const& notes, boost::optional<mf::core::Origin> const& origin) {
  return origin ? notes.note(origin->object) : std::u16string();
}

}  // namespace

// Needs an entry for `id` and a finished `compiledModules`; without the entry, `value` throws.
exec::core::CompiledModules::Fcn SystemCompileData::function(TvDsMethodId id) const {
  auto const& [methodName, functionId] = methodEntries[id].value();
  return compiledModules->lookup(ExecId(methodName), ExecId(functionId));
}

SystemCompileData system_compile(exec::core::ModuleCompilerFactory const& factory,
                                 mf::core::System const& system, CompileSettings const& settings,
                                 CompiledSubsystems const& compiledSubsystems,
                                 boost::optional<ScalableBuildData> const& scalableBuildData) {
  SystemCompileData data = compile_methods(factory, system, settings, compiledSubsystems, scalableBuildData);
  // This runs once per instance, not per subsystem: two instances of one subsystem merge the same
  // `subsystem.result` twice, each under its own id and note. That result already contains the
  // subsystem's own instances, so one level is enough here.
  for (auto const& [id, instance] : system.subsystemInstances) {
    SystemCompileData const& subsystem = *compiledSubsystems.at(instance.subsystemName);
    SystemMethodCompiler::propagateSubsystemData(data.result, id, object_note(system.notes, instance.origin),
                                                 subsystem.note, subsystem.result);
  }
  data.note = object_note(system.notes, system.origin);
  return data;
}

}  // namespace corvanta::compiler::core
