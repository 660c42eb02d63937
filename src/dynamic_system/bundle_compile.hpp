#pragma once

#include <memory>
#include <vector>

#include "corvanta_ds/rtp_map_data.hpp"
#include "dynamic_system/system_compile.hpp"

namespace corvanta::compiler::core {

/// One compiled bundle.
struct SystemBundleCompileData {
  std::shared_ptr<SystemCompileData> top;
  /// Those of the top system, and then those of every subsystem, whose code it calls.
  std::vector<std::shared_ptr<exec::core::CompiledModules>> compiledModules;
  RtpMapData::SubsystemIoInfos subsystemIoInfos;
  BundleMethodStatistics statistics;
};

/// Compiles each system of `bundle` once, after those that it instantiates.
SystemBundleCompileData bundle_compile(exec::core::ModuleCompilerFactory const& factory,
                                       mf::core::SystemBundle const& bundle, CompileSettings const& settings);

}  // namespace corvanta::compiler::core
