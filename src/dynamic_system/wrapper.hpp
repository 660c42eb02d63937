#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "corvanta_ds/dynamic_system_compiler.hpp"
#include "corvanta_ds/rtp_map_data.hpp"
#include "dynamic_system/expand_data.hpp"
#include "dynamic_system/system_compile.hpp"
#include "logging/logging_setup.hpp"

namespace corvanta::compiler::core {

/// What the block of a single system is made from. The functions may be empty.
struct SystemSource {
  mf::core::System system;
  boost::function<mf::core::System()> systemGetter;
  boost::function<ParameterSystem()> parameterSystemGetter;
  DynamicSystemCompiler::CodeGenerator<mf::core::System> codeGenerationFcn;
};

/// What the block of a bundle is made from. The functions may be empty.
struct BundleSource {
  mf::core::SystemBundle systemBundle;
  bool bundleExpansion;
  boost::function<mf::core::SystemBundle()> systemBundleGetter;
  DynamicSystemCompiler::CodeGenerator<mf::core::SystemBundle> codeGenerationFcn;
};

/// The block of a compiled system or bundle: its record, and everything that the record points to.
///
/// It lives on the heap, starts with one reference and deletes itself when the record's `releaseFcn` drops
/// the last. After construction only the count and the two expansions change.
struct Wrapper {
  /// Both run the whole compile.
  Wrapper(exec::core::ModuleCompilerFactory const& factory, SystemSource const& from, CompileSettings with);
  Wrapper(exec::core::ModuleCompilerFactory const& factory, BundleSource const& from, CompileSettings with);
  // The record points into the block.
  Wrapper(Wrapper const&) = delete;
  Wrapper& operator=(Wrapper const&) = delete;

  /// The block that holds `record`.
  static Wrapper& of(TvDynamicSystem const* record) { return *static_cast<Wrapper*>(record->owner); }

  std::uint64_t refCount = 1;
  TvDynamicSystem record = TvDynamicSystem();  // Unlike braces, this zeroes the padding too.
  PerMethod<exec::core::CompiledModules::Fcn> methodFunctions;
  PerMethod<lang::core::Type> methodTypes;
  /// Those of the block's own system first, and then those of all subsystems.
  std::vector<std::shared_ptr<exec::core::CompiledModules>> compiledModules;
  ConvertedData convertedData;
  ::logging::LoggerSetup loggerSetup;
  RtpMapData rtpMapData;

  std::variant<SystemSource, BundleSource> source;
  CompileSettings settings;
  boost::optional<ExpandData> expandedSystem;           ///< Built when it is first asked for,
  boost::optional<ExpandData> expandedParameterSystem;  ///< and so is this.

 private:
  template <class Source>
  void populate(exec::core::ModuleCompilerFactory const& factory, Source const& from);
  CompileResult populateMethods(exec::core::ModuleCompilerFactory const& factory, SystemSource const& from);
  CompileResult populateMethods(exec::core::ModuleCompilerFactory const& factory, BundleSource const& from);
  void bindMethods(SystemCompileData const& compiled);
  void populateFields(ConvertedData tables);
};

/// Compiles a `SystemSource` or a `BundleSource` into a new block.
template <class Source>
DynamicSystemHandle make_block(exec::core::ModuleCompilerFactory const& factory, Source const& source,
                               CompileSettings settings) {
  return DynamicSystemHandle(&(new Wrapper(factory, source, std::move(settings)))->record);
}

/// The function that tells an engine's logger builder what a system with this set-up logs.
::logging::LoggerSetup make_logger_setup(logging::core::LoggingSetup const& setup);

}  // namespace corvanta::compiler::core
