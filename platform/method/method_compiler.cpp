#include "method/method_compiler.hpp"

#include <atomic>
#include <exception>
#include <mutex>

#include "method/lowering.hpp"
#include "method/messages.hpp"
#include "method/parallel.hpp"
#include "mf/model_error.hpp"

namespace corvanta::compiler::core {
namespace {

/// The order of the work. Methods are named by their places in the list.
struct Plan {
  std::vector<std::vector<std::size_t>> dependencies;
  std::vector<bool> hasDependents;
  /// The methods of a wave depend only on those of earlier waves.
  std::vector<std::vector<std::size_t>> waves;
};

Plan plan_of(std::vector<MethodBuildInfo> const& methods) {
  Plan plan{.hasDependents = std::vector<bool>(methods.size())};
  qbf::SequenceMap<qbf::ZtId, std::size_t> waveOf;
  for (MethodBuildInfo const& method : methods) {
    std::vector<std::size_t>& dependencies = plan.dependencies.emplace_back();
    std::size_t wave = 0;
    for (qbf::ZtId const& name : method.dependencies) {
      if (!waveOf.contains(name)) throw qbf::InternalException("UnknownDependency", name.str());
      plan.hasDependents[dependencies.emplace_back(waveOf.position(name))] = true;
      wave = std::max(wave, waveOf.at(name) + 1);
    }
    if (wave == plan.waves.size()) plan.waves.emplace_back();
    plan.waves[wave].push_back(waveOf.size());
    if (!waveOf.insert({method.name, wave}))
      throw qbf::InternalException("DuplicateMethod", method.name.str());
  }
  return plan;
}

/// Runs the steps of a list in any order, and keeps the exception of the first in the list that fails.
class FirstFailure {
 public:
  template <class Step>
  void attempt(std::size_t index, Step const& step) noexcept {
    // This passes over all that depend on a failed step too, since they come after it.
    if (index > index_) return;
    try {
      step();
    } catch (...) {
      std::lock_guard const lock(mutex_);
      if (index > index_) return;
      index_ = index;
      exception_ = std::current_exception();
    }
  }

  void rethrow() const {
    if (exception_) std::rethrow_exception(exception_);
  }

 private:
  std::mutex mutex_;
  std::atomic<std::size_t> index_ = SIZE_MAX;
  std::exception_ptr exception_;
};

/// What is kept of a compiled method.
struct Compiled {
  boost::any dependencyValue;
  boost::optional<SparseMatrixPOD> pattern;
  lang::core::Type type;
  exec::core::FunctionStatistics statistics;
};

std::size_t result_count(lang::core::Type const& type) {
  if (!type.isTuple()) return element_count(type);
  std::size_t count = 0;
  for (lang::core::Type const& member : type.members()) count += element_count(member);
  return count;
}

Compiled summary_of(qbf::ZtId const& name, MethodBuildResult built, exec::core::Function const& function) {
  lang::core::Type const& type = function.returnType();
  if (built.pattern && !type.isTuple() && element_count(type) != built.pattern->ir.size()) {
    throw mf::core::ModelError(
        method_messages::PatternMismatch(name, element_count(type), built.pattern->ir.size()));
  }
  return {std::move(built.dependencyValue),
          std::move(built.pattern),
          type,
          {.operations = function.program().steps.size(), .results = result_count(type)}};
}

}  // namespace

MethodCompiler::Output MethodCompiler::compile() const {
  std::vector<MethodBuildInfo> const& methods = systemInfo_.methodBuildInfos;
  mf::core::Notes const& notes = systemInfo_.notes;
  Plan const plan = plan_of(methods);
  ArgumentLayout const layout =
      with_notes(notes, [&] { return ArgumentLayout(systemInfo_, subsystemMethodInfos_); });

  std::vector<Compiled> compiled(methods.size());
  auto const compileMethod = [&](std::size_t index) {
    qbf::ZtId const& name = methods[index].name;
    DependencyValues dependencies;
    for (std::size_t const other : plan.dependencies[index])
      dependencies.push_back(compiled[other].dependencyValue);
    MethodBuildResult built =
        methods[index].builder(systemInfo_.buildContext, dependencies, subsystemMethodInfos_);
    if (!plan.hasDependents[index]) built.dependencyValue.clear();
    exec::core::Function const function = lower(built, layout, notes, resolver_);
    compiled[index] = summary_of(name, std::move(built), function);
    if (methodCompileFcn_)
      methodCompileFcn_(index, name, exec::core::Module(exec::core::ExecId(name), function), name);
  };

  FirstFailure failure;
  for (std::vector<std::size_t> const& wave : plan.waves) {
    parallel_for(wave.size(), numThreads_,
                 [&](std::size_t k) { failure.attempt(wave[k], [&] { compileMethod(wave[k]); }); });
  }
  with_notes(notes, [&] { failure.rethrow(); });

  Output output{layout.ioInfo(), layout.inputSizes()};
  for (std::size_t index = 0; index < methods.size(); ++index) {
    qbf::ZtId const& name = methods[index].name;
    if (compiled[index].pattern) output.patterns.emplace(name, std::move(*compiled[index].pattern));
    output.methodTypes.emplace(name, compiled[index].type);
    output.statistics.emplace(name, compiled[index].statistics);
  }
  return output;
}

}  // namespace corvanta::compiler::core
