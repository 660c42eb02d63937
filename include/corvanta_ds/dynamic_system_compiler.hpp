#pragma once

#include <functional>
#include <memory>

#include <boost/function.hpp>
#include <boost/smart_ptr/shared_ptr.hpp>
#include <boost/unordered/unordered_map.hpp>

#include "corvanta_ds/export.hpp"
#include "engine/code_generation.hpp"
#include "engine/dynamic_system.h"
#include "lang/external_function.hpp"
#include "mf/system.hpp"

namespace exec::core {
class ModuleCompilerFactory;
}
namespace unit_manager {
class Context;
}

namespace corvanta::compiler::core {

using lang::core::ExternalFunctionResolver;

/// Gives one reference to a record back.
struct ReleaseDynamicSystem {
  void operator()(TvDynamicSystem const* record) const noexcept { record->releaseFcn(record); }
};

/// Owns one reference to a compiled system, and can only be moved. `release()` hands the reference to an
/// engine; a handle made from the result of `derivedSystemFcn` takes that one over.
using DynamicSystemHandle = std::unique_ptr<TvDynamicSystem, ReleaseDynamicSystem>;

/// A variant of a system in which more numbers are parameters, so that it can be differentiated by them.
struct ParameterSystem {
  /// Has every parameter of the system that it is a variant of.
  mf::core::System system;
  /// The value of each real parameter: an array of doubles with as many elements as the parameter has.
  boost::unordered_map<lang::core::ValuePath, lang::core::Constant> values;
};

/// How a bundle is built.
struct ScalableBuildConfiguration {
  /// Lets the record of a bundle serve `derivedSystemFcn` and `expandFcn`, which otherwise throw.
  bool bundleExpansion = false;
  /// For the earlier stages, which make the bundle: whether equal components share one subsystem.
  bool reuseComponents = true;
  /// Likewise: whether they report what they shared.
  bool reportReuse = false;
};

/// Compiles a system of equations into the record through which a solver calls its methods.
///
///     DynamicSystemHandle const compiled = DynamicSystemCompiler()(model.system());
///
/// It holds nothing but settings, each with a getter and a setter of one name. Several threads may call one
/// compiler at once, as long as none changes a setting.
///
/// A record outlives the compiler and the model. Any number of threads may call its methods and allocators at
/// once; its other functions, adding and releasing references among them, serve one thread at a time.
class CORVANTA_DS_API DynamicSystemCompiler {
 public:
  /// Writes code for a `Model` that was compiled with the given residual tolerance and units.
  template <class Model>
  using CodeGenerator = std::function<void(Model const&, double const&, unit_manager::Context const&,
                                           torvik_engine::CgParams const&, torvik_engine::CgResults&)>;

  /// Every setting has the default that its comment gives.
  DynamicSystemCompiler();

  /// Compiles a system without subsystem instances.
  ///
  /// The record calls a getter when the engine first asks for what it gives. Without `systemGetter` the
  /// derived system is `system` itself; without `parameterSystemGetter` a request for the parameter system
  /// throws the `qbf::InternalException` "ParameterSystemUnsupported".
  ///
  /// A fault in the model raises a `qbf::MessageException` that says where it lies. A `Discrete` value raises
  /// the `qbf::InternalException` "UnsupportedValue", whose cause names the value and the place of its
  /// origin, and a system with a subsystem instance, which only a bundle can resolve, raises
  /// `std::out_of_range`.
  DynamicSystemHandle operator()(mf::core::System const& system,
                                 boost::function<mf::core::System()> const& systemGetter = {},
                                 boost::function<ParameterSystem()> const& parameterSystemGetter = {}) const;

  /// Compiles each system of a bundle once, however many instances it has. `bundleGetter` gives the derived
  /// bundle, which is otherwise `bundle` itself. A bundle has no parameter system.
  ///
  /// Throws as for a system, and as `RtpMapData` does for an argument of an instance. A
  /// `qbf::MessageException` or an "UnsupportedValue" that the compile of a subsystem raises has a last cause
  /// that names the subsystem and its instances.
  DynamicSystemHandle operator()(mf::core::SystemBundle const& bundle,
                                 boost::function<mf::core::SystemBundle()> const& bundleGetter = {}) const;

  /// Makes the back end of each compile; by default the native one. The setter keeps a clone.
  exec::core::ModuleCompilerFactory const& moduleCompilerFactory() const { return *moduleCompilerFactory_; }
  void moduleCompilerFactory(exec::core::ModuleCompilerFactory const& factory);

  /// Knows the units; by default the process's own. It is not copied, and must outlive every record made with
  /// it and every record derived from those.
  unit_manager::Context const& unitContext() const { return *unitContext_; }
  void unitContext(unit_manager::Context const& context) { unitContext_ = &context; }

  /// Finds the external functions that a model calls; by default none is known.
  ExternalFunctionResolver const& resolver() const { return resolver_; }
  void resolver(ExternalFunctionResolver const& function) { resolver_ = function; }

  /// Whether a compile may use every hardware thread; by default it uses one. The results are the same.
  bool multipleThread() const { return multipleThread_; }
  void multipleThread(bool enabled) { multipleThread_ = enabled; }

  /// What `generateCodeFcn` of a system's record calls; by default nothing.
  CodeGenerator<mf::core::System> const& codeGenerationFcn() const { return codeGenerationFcn_; }
  void codeGenerationFcn(CodeGenerator<mf::core::System> const& function) { codeGenerationFcn_ = function; }

  /// What `generateCodeFcn` of a bundle's record calls; by default nothing.
  CodeGenerator<mf::core::SystemBundle> const& systemBundleCodeGenerationFcn() const {
    return systemBundleCodeGenerationFcn_;
  }
  void systemBundleCodeGenerationFcn(CodeGenerator<mf::core::SystemBundle> const& function) {
    systemBundleCodeGenerationFcn_ = function;
  }

  /// What the tolerance methods report, and the code generator is told; by default -1. It is not checked.
  double residualTolerance() const { return residualTolerance_; }
  void residualTolerance(double tolerance) { residualTolerance_ = tolerance; }

  /// Whether `expandFcn` divides each observable by its absolute tolerance; by default not.
  bool variableNormalization() const { return variableNormalization_; }
  void variableNormalization(bool enabled) { variableNormalization_ = enabled; }

  /// The settings for bundles, of which only `bundleExpansion` is read here.
  ScalableBuildConfiguration const& scalableBuildConfig() const { return scalableBuildConfig_; }
  void scalableBuildConfig(ScalableBuildConfiguration configuration) { scalableBuildConfig_ = configuration; }

  /// Whether a compile also hands ZENTAK text to `KvModeFcn`, if that service is enabled; by default not.
  /// The text cannot call a subsystem, so with both on, the compile of a bundle whose instances compute
  /// anything throws `CannotGenerateZENTAKFunctionInternal`.
  bool generateZTCode() const { return generateZTCode_; }
  void generateZTCode(bool const& enabled) { generateZTCode_ = enabled; }

 private:
  boost::shared_ptr<exec::core::ModuleCompilerFactory> moduleCompilerFactory_;
  unit_manager::Context const* unitContext_;
  ExternalFunctionResolver resolver_ = lang::core::default_resolver;
  bool multipleThread_ = false;
  CodeGenerator<mf::core::System> codeGenerationFcn_;
  CodeGenerator<mf::core::SystemBundle> systemBundleCodeGenerationFcn_;
  double residualTolerance_ = -1.0;
  bool variableNormalization_ = false;
  ScalableBuildConfiguration scalableBuildConfig_;
  bool generateZTCode_ = false;
};

}  // namespace corvanta::compiler::core
