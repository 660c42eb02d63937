#pragma once

#include <cstddef>
#include <memory>

#include "exec/module.hpp"
#include "lang/external_function.hpp"

namespace exec::core {

/// The callable form of the modules that a `ModuleCompiler` was given.
class CompiledModules {
 public:
  /// A compiled function, valid while its `CompiledModules` lives. It takes its result and its arguments as
  /// a `lang::core::ExternalFunctionInstance` does, and lets the exceptions of those that it calls pass.
  /// The result must not overlap the arguments.
  ///
  /// Any number of threads may call it at once. It allocates only on a thread's first calls, and to report.
  struct Fcn {
    void (*entry)(void* result, void const* arguments, void const* context) = nullptr;
    void const* context = nullptr;

    void operator()(void* result, void const* arguments) const { entry(result, arguments, context); }
  };

  virtual ~CompiledModules() = default;

  /// Throws `std::out_of_range` if there is no such function.
  virtual Fcn lookup(ExecId const& module, ExecId const& function) const = 0;
};

/// Makes modules callable.
class ModuleCompiler {
 public:
  virtual ~ModuleCompiler() = default;

  /// Takes the module that is number `index` of the whole; it replaces an earlier one of that number.
  /// Several threads may add at once, in any order.
  virtual void add(std::size_t index, ExecId const& name, Module const& module) = 0;
  /// All that was added. It is called once, after the last `add`.
  virtual std::unique_ptr<CompiledModules> finish() = 0;
};

/// Chooses how modules are run. Compiles that run at once may share one factory.
class ModuleCompilerFactory {
 public:
  virtual ~ModuleCompilerFactory() = default;

  /// A compiler that keeps at most `numThreads` threads busy.
  virtual std::unique_ptr<ModuleCompiler> makeModuleCompiler(std::size_t numThreads) const = 0;
  /// Announces the resolver of a compile, before its module compiler is made.
  virtual void resolver(lang::core::ExternalFunctionResolver const& resolver) const = 0;
  virtual std::unique_ptr<ModuleCompilerFactory> clone() const = 0;
};

/// Compiles modules to x86-64 code, each on the thread that adds it.
class NativeModuleCompilerFactory : public ModuleCompilerFactory {
 public:
  std::unique_ptr<ModuleCompiler> makeModuleCompiler(std::size_t numThreads) const override;
  /// Keeps nothing: a module brings its external functions along, so one compile cannot get another's.
  void resolver(lang::core::ExternalFunctionResolver const&) const override {}
  std::unique_ptr<ModuleCompilerFactory> clone() const override;
};

}  // namespace exec::core
