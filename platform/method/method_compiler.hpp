#pragma once

#include <cstddef>
#include <vector>

#include <boost/function.hpp>

#include "exec/module.hpp"
#include "method/statistics.hpp"
#include "method/system_info.hpp"
#include "qbf/numeric.hpp"
#include "units/units.hpp"

namespace corvanta::compiler::core {

/// Builds the methods of a system, and turns the value of each into a function.
///
/// The arguments of such a function are the data of the 20 inputs; then the constant table, if the system or
/// an instance below it has a large constant; then the address of an `ErrorSink`, whose first word points to
/// a `std::vector<qbf::MessageException>`. Its result is a column, or a tuple if the method's value is one.
///
/// The function meets the assertions, indices and external calls that `mf::core::ExpressionEvaluator` would,
/// in the same order: also those whose value it has no use for, but none in a branch that is not taken. A
/// failed assertion or an index out of range goes to the sink, with its origin, and the function goes on.
class MethodCompiler {
 public:
  /// Gets a method's place in the list, its name, its module and the name of its function there.
  using MethodCompileFcn =
      boost::function<void(unsigned long, qbf::ZtId const&, exec::core::Module const&, qbf::ZtId const&)>;

  struct Output {
    SystemIOInfo ioInfo;
    /// The size of each input, those of all instances included; 0 for the inputs that they all share.
    std::vector<std::size_t> callArguments;
    MethodPatterns patterns;
    MethodTypes methodTypes;
    MethodStatistics statistics;
  };

  void systemInfo(SystemInfo const& info) { systemInfo_ = info; }
  void subsystemMethodInfos(SubsystemMethodInfos const& infos) { subsystemMethodInfos_ = infos; }
  /// Finds the external functions and the methods of subsystems. An empty one knows none.
  void resolver(lang::core::ExternalFunctionResolver const& resolver) { resolver_ = resolver; }
  /// It is called once per method, on the thread that built it; so calls may overlap.
  void methodCompileFcn(MethodCompileFcn const& function) { methodCompileFcn_ = function; }
  /// Has no effect: the expressions of a method carry no units.
  void unitContext(unit_manager::Context const&) {}
  void numThreads(qbf::Positive<unsigned long> count) { numThreads_ = count; }

  /// Compiles every method of the list, which must name each after those that it depends on.
  ///
  /// Neither the functions nor the exception depend on the number of threads: if methods fail, it throws what
  /// the first of them in the list threw. What cannot be compiled raises an `mf::core::ModelError`.
  Output compile() const;

 private:
  SystemInfo systemInfo_;
  SubsystemMethodInfos subsystemMethodInfos_;
  lang::core::ExternalFunctionResolver resolver_;
  MethodCompileFcn methodCompileFcn_;
  qbf::Positive<unsigned long> numThreads_ = 1;
};

}  // namespace corvanta::compiler::core
