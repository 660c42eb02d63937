#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>

#include <boost/optional/optional.hpp>
#include <boost/unordered/unordered_map.hpp>

#include "corvanta_ds/compile_result.hpp"
#include "corvanta_ds/scalable_build_data.hpp"
#include "dynamic_system/compile_settings.hpp"
#include "engine/method_ids.h"
#include "exec/module_compiler.hpp"
#include "mf/system.hpp"

namespace corvanta::compiler::core {

/// One `T` for each method, by id.
template <class T>
using PerMethod = std::array<T, TV_DS_NUM_METHODS>;

/// One compiled system.
struct SystemCompileData {
  /// The function of a method, valid while `compiledModules` lives.
  exec::core::CompiledModules::Fcn function(TvDsMethodId id) const;

  CompileResult result;  ///< With those of all instances merged in.
  std::shared_ptr<exec::core::CompiledModules> compiledModules;
  /// The name of each method, and that of its function within its module.
  PerMethod<boost::optional<std::pair<qbf::ZtId, qbf::ZtId>>> methodEntries;
  PerMethod<lang::core::Type> methodTypes;
  std::u16string note;  ///< The object that the system's origin names, if it has one.
};

using CompiledSubsystems = boost::unordered_map<qbf::BasicZtIdPath<1>, std::shared_ptr<SystemCompileData>>;

/// Compiles every method of `system`. Its code calls that of `compiledSubsystems`, whose modules must outlive
/// it. Throws `std::out_of_range` for an instance of a subsystem that is not among them.
SystemCompileData system_compile(exec::core::ModuleCompilerFactory const& factory,
                                 mf::core::System const& system, CompileSettings const& settings,
                                 CompiledSubsystems const& compiledSubsystems = {},
                                 boost::optional<ScalableBuildData> const& scalableBuildData = {});

}  // namespace corvanta::compiler::core
