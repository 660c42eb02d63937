#pragma once

#include <string>

#include <boost/any.hpp>
#include <boost/optional/optional.hpp>

#include "corvanta_ds/compile_result.hpp"
#include "corvanta_ds/export.hpp"
#include "corvanta_ds/scalable_build_data.hpp"
#include "method/method_compiler.hpp"

namespace corvanta::compiler::core {

/// Compiles all methods of one system. It holds nothing but settings.
///
/// Ask `getSystemInfo` for the analysis of the system, give that to `systemInfo`, and call `compile`. If the
/// system has instances, call `propagateSubsystemData` for each of them afterwards, in their order.
class CORVANTA_DS_API SystemMethodCompiler {
 public:
  /// Receives each compiled method: its place in the list, its name, its module and its function's name
  /// there.
  using MethodCompileFcn = MethodCompiler::MethodCompileFcn;

  /// Analyses a system, as the profiled step "SystemMethodCompiler.BuildContext".
  ///
  /// `subsystemMethodInfos` must hold the subsystems of its instances, and `scalableBuildData` is given for a
  /// system of a bundle. Without `identifyLargeConstants` no constant goes into the constant table. A fault
  /// in the model raises a `qbf::MessageException`.
  static SystemInfo getSystemInfo(mf::core::System const& system, double const& residualTolerance,
                                  unit_manager::Context const& unitContext,
                                  ExternalFunctionResolver const& resolver, bool isParameterSystem,
                                  SubsystemMethodInfos const& subsystemMethodInfos,
                                  boost::optional<ScalableBuildData> scalableBuildData,
                                  bool identifyLargeConstants);

  /// Builds every method and hands its function to `methodCompileFcn`, as the profiled step
  /// "SystemMethodCompiler.MethodCompiler". The result describes the system without its instances.
  ///
  /// Throws `boost::bad_any_cast` unless `systemInfo` came from `getSystemInfo`, and a
  /// `qbf::MessageException` for what cannot be compiled.
  CompileResult compile() const;

  /// The system, as the analysis transformed it, of a `SystemInfo::buildContext`; valid as long as that is.
  /// Throws `boost::bad_any_cast` for anything else.
  static mf::core::System const& extractSystem(boost::any const& buildContext);

  /// The last step of `compile`: the result from a `SystemInfo::buildContext` and the output for that system.
  /// Throws `boost::bad_any_cast` for anything but a `SystemInfo::buildContext`.
  static CompileResult fillCompileResult(MethodCompiler::Output const& output,
                                         boost::any const& buildContext);

  /// Appends the tables and the logged values of a subsystem to those of its parent, with their paths moved
  /// under `instance`. An object's name that begins with `subsystemNote` gets `instanceNote` in its place.
  ///
  /// Neither may log through a `logging::LoggingFacade`: after the tables are merged, the parent's raises
  /// "InvalidScalableBuildLoggingType" and the subsystem's `boost::bad_get`.
  static void propagateSubsystemData(CompileResult& parent, mf::core::SubsystemId const& instance,
                                     std::u16string const& instanceNote, std::u16string const& subsystemNote,
                                     CompileResult const& subsystem);

  /// Receives the function of each method; with several threads, calls may overlap. At first it does nothing.
  MethodCompileFcn const& methodCompileFcn() const { return methodCompileFcn_; }
  void methodCompileFcn(MethodCompileFcn const& function) { methodCompileFcn_ = function; }

  /// How many threads may build methods at once. At first 1.
  qbf::Positive<unsigned long> numThreads() const { return numThreads_; }
  void numThreads(qbf::Positive<unsigned long> count) { numThreads_ = count; }

  /// The units. Only the address is kept; at first it is that of the default context.
  void unitContext(unit_manager::Context const& context) { unitContext_ = &context; }

  /// Finds the external functions and the methods of subsystems. At first it is empty, and knows none.
  ExternalFunctionResolver const& resolver() const { return resolver_; }
  void resolver(ExternalFunctionResolver const& resolver) { resolver_ = resolver; }

  /// Kept for the caller, at first -1. The tolerance that takes effect is the one given to `getSystemInfo`.
  double residualTolerance() const { return residualTolerance_; }
  void residualTolerance(double tolerance) { residualTolerance_ = tolerance; }

  /// The system to compile, from `getSystemInfo`.
  SystemInfo const& systemInfo() const { return systemInfo_; }
  void systemInfo(SystemInfo const& info) { systemInfo_ = info; }

  /// The compiled subsystems, as they were given to `getSystemInfo`. At first none.
  SubsystemMethodInfos const& subsystemMethodInfos() const { return subsystemMethodInfos_; }
  void subsystemMethodInfos(SubsystemMethodInfos const& infos) { subsystemMethodInfos_ = infos; }

  /// Whether `compile` first gives the methods as ZENTAK text to `KvModeFcn`, if that is enabled. At first
  /// not. The text cannot call a subsystem, so a method that calls an instance makes `compile` throw
  /// `CannotGenerateZENTAKFunctionInternal`.
  bool const& generateZTCode() const { return generateZTCode_; }
  void generateZTCode(bool const& generate) { generateZTCode_ = generate; }

 private:
  MethodCompileFcn methodCompileFcn_ = [](auto const&...) {};
  qbf::Positive<unsigned long> numThreads_ = 1;
  unit_manager::Context const* unitContext_ = &unit_manager::DefaultContext::get().context();
  ExternalFunctionResolver resolver_;
  double residualTolerance_ = -1.0;
  SystemInfo systemInfo_;
  SubsystemMethodInfos subsystemMethodInfos_;
  bool generateZTCode_ = false;
};

}  // namespace corvanta::compiler::core
