/*
 * Compiles the methods of a system to native code and calls them through plain pointers, as an
 * engine would. The constructor lets the method compiler produce one module after another, passes
 * them to the native compiler, and keeps the finished code with the types and sizes that a call
 * needs. A call turns lists of doubles into typed arguments, runs the function on guarded buffers
 * and reads the result back. Subsystems are compiled first, and their parent's calls are resolved
 * to their functions.
 */
#include "support/compiled_methods.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "method/error_sink.hpp"
#include "method/subsystem_call.hpp"

namespace test {
namespace {

using namespace corvanta::compiler::core;
using exec::core::ExecId;
using lang::core::Constant;
using lang::core::Type;

/// Room for a scalar or an array and for one element more, all filled with a sentinel.
class ResultBuffer {
 public:
  // For two doubles this allocates 24 bytes, of which the last 8 must still hold the sentinel
  // after the call.
  explicit ResultBuffer(Type const& type)
      : type_(type),
        elementSize_(lang::core::element_size(type.base())),
        bytes_((element_count(type) + 1) * elementSize_, sentinel) {}

  void* data() { return bytes_.data(); }

  Constant read(qbf::ZtId const& method) const {
    for (std::size_t i = 0; i <= element_count(type_); ++i) {
      // An element counts as written as soon as one of its bytes differs from the sentinel. The
      // loop goes one past the end, where the outcome has to be the opposite.
      bool const isWritten = std::ranges::count(std::span(bytes_).subspan(i * elementSize_, elementSize_),
                                                sentinel) != std::ptrdiff_t(elementSize_);
      EXPECT_EQ(isWritten, i < element_count(type_)) << "element " << i << " of " << method;
    }
    return read_constant(type_, bytes_.data());
  }

 private:
  static constexpr std::uint8_t sentinel = 0xA5;

  Type type_;
  std::size_t elementSize_;
  // Declared after elementSize_, which its size is computed from, since members are initialised in
  // the order of their declaration.
  std::vector<std::uint8_t> bytes_;
};

/// The items of one input as the engine holds them.
Constant stored_input(TvDynamicSystemInputIdTag id, std::vector<double> items, std::size_t size) {
  // This lengthens but does not cut: {2} with a size of 3 becomes 2, 0, 0, while a list that is
  // longer than the size keeps all its items.
  items.resize(std::max(items.size(), size));
  if (is_real_input(id)) return lang::core::Array<double>(items);
  return lang::core::Array<int>({items.size(), 1},
                                [&](std::size_t i) { return static_cast<std::int64_t>(items[i]); });
}

}  // namespace

CompiledMethods::CompiledMethods(SystemInfo const& info, Subsystems const& subsystems,
                                 ExternalFunctionResolver const& resolver, unsigned long numThreads,
                                 bool callsDirectly) {
  auto const moduleCompiler = exec::core::NativeModuleCompilerFactory().makeModuleCompiler(numThreads);
  MethodCompiler compiler;
  compiler.systemInfo(info);
  compiler.subsystemMethodInfos(infosOf(subsystems));
  // The callback refers to the constructor's arguments, which last as long as the local compiler
  // that holds it.
  compiler.resolver([&](qbf::BasicZtIdPath<1> const& path, lang::core::Types const& types) {
    if (!is_subsystem_call_path(path))
      return resolver ? resolver(path, types) : default_resolver(path, types);
    auto const [name, method] = class_and_method_from(path);
    // A name that is not among the subsystems makes at() throw. The function found here lives in
    // the subsystem's own modules, which is why the subsystem has to outlive its parent.
    CompiledMethods const& subsystem = *subsystems.at(name);
    Type const& type = subsystem.info_.methodTypes.at(method);
    auto const function = subsystem.function(method);
    // The function is either handed over as it is or wrapped in a lambda that passes its two
    // pointers on unchanged, so both ways should give the same results.
    if (callsDirectly) return lang::core::ExternalFunctionInstance(type, function);
    return lang::core::ExternalFunctionInstance(
        type, [function](void* result, void const* arguments) { function(result, arguments); });
  });
  compiler.methodCompileFcn([&](unsigned long index, qbf::ZtId const& name, exec::core::Module const& module,
                                qbf::ZtId const&) { moduleCompiler->add(index, ExecId(name), module); });
  compiler.numThreads(numThreads);
  MethodCompiler::Output const output = compiler.compile();
  // The modules are added while compile() runs, so finish() has to come after it.
  modules_ = moduleCompiler->finish();

  info_ = {.ioInfo = output.ioInfo,
           .callArguments = output.callArguments,
           .patterns = output.patterns,
           .methodTypes = output.methodTypes};
  // The system's own constants come first, then those below it, once for each instance. The table
  // that call() passes on has no names, so the position is all that tells the constants apart.
  for (auto const& [path, constant] : info.largeNamedConstants) info_.largeConstants.push_back(constant);
  for (auto const& [id, instance] : info.subsystemInstances) {
    auto const& below = subsystems.at(instance.subsystemName)->info_.largeConstants;
    info_.largeConstants.insert(info_.largeConstants.end(), below.begin(), below.end());
  }
}

SubsystemMethodInfos CompiledMethods::infosOf(Subsystems const& subsystems) {
  SubsystemMethodInfos infos;
  for (auto const& [name, subsystem] : subsystems) infos.emplace(name, subsystem->info_);
  return infos;
}

CompiledMethods::Outcome CompiledMethods::call(qbf::ZtId const& method, MethodInputs const& inputs) const {
  std::vector<Constant> stored;
  std::vector<void const*> arguments;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    auto const id = static_cast<TvDynamicSystemInputIdTag>(k);
    // The arguments are bare pointers into what stored owns, so it has to last until the function
    // has returned.
    arguments.push_back(
        stored.emplace_back(stored_input(id, inputs[k], is_T_or_S(id) ? 1 : info_.callArguments[k])).data());
  }
  std::vector<void const*> table;
  for (auto const& [constant, type] : info_.largeConstants) table.push_back(constant.data());
  // The table is one argument between the inputs and the error sink, and it is left out when there
  // are no large constants.
  if (!table.empty()) arguments.push_back(table.data());
  Outcome outcome;
  ErrorSink const sink{&outcome.errors};
  arguments.push_back(&sink);

  Type const& type = info_.methodTypes.at(method);
  std::vector<ResultBuffer> buffers;
  std::vector<void*> members;
  for (Type const& member : type.isTuple() ? type.members() : lang::core::Types{type})
    members.push_back(buffers.emplace_back(member).data());
  // For a tuple the function gets a list with a pointer to each member, otherwise the pointer to
  // its one result.
  function(method)(type.isTuple() ? members.data() : members.front(), arguments.data());

  // The buffers are read, and checked for missing or extra writes, even if the method has reported
  // an error.
  auto const values =
      qbf::transformed(buffers, [&](ResultBuffer const& buffer) { return buffer.read(method); });
  outcome.value = type.isTuple() ? lang::core::Tuple{values} : values.front();
  return outcome;
}

std::vector<double> CompiledMethods::values(qbf::ZtId const& method, MethodInputs const& inputs) const {
  Outcome const outcome = call(method, inputs);
  if (!outcome.errors.empty()) throw outcome.errors.front();
  return elements_of(outcome.value);
}

// The method runs without inputs, which are then padded with zeros, so a pattern must not depend
// on them.
SparseMatrixPOD CompiledMethods::pattern(qbf::ZtId const& method) const {
  return from(call(method).value.get<lang::core::Tuple>());
}

// The module of a method was added under the method's own name, so the same id finds the module
// and the function in it.
exec::core::CompiledModules::Fcn CompiledMethods::function(qbf::ZtId const& method) const {
  return modules_->lookup(ExecId(method), ExecId(method));
}

}  // namespace test
