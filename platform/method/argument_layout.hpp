#pragma once

#include <vector>

#include "exec/program.hpp"
#include "method/error_sink.hpp"
#include "method/subsystem_call.hpp"
#include "method/system_info.hpp"

namespace corvanta::compiler::core {

/// Where the compiled methods of one system find each of its values.
class ArgumentLayout {
 public:
  /// A value that lies in an argument from `first` on, or else has a definition.
  struct Symbol {
    lang::core::Type type;
    exec::core::Operand first;
    Expression definition;
  };

  /// The constant table follows the inputs, if there is one.
  static constexpr std::size_t tableArgument = TV_DS_NUM_INPUTS;

  /// Throws `std::out_of_range` for an instance whose subsystem `subsystems` does not hold.
  ArgumentLayout(SystemInfo const& system, SubsystemMethodInfos const& subsystems);

  SystemIOInfo const& ioInfo() const { return ioInfo_; }
  /// As `SubsystemMethodInfo::callArguments`.
  std::vector<std::size_t> const& inputSizes() const { return inputSizes_; }

  /// Null if the system has no such value.
  Symbol const* find(ValuePath const& path) const { return symbols_.lookup(path); }
  /// Throws a `ModelError` unless the path names an interface variable of an instance.
  Symbol at(mf::core::SubsystemValuePath const& path) const;
  exec::core::Operand errorSink() const;

  /// The arguments with which an instance's method is called. Throws if `share` is not within the system's.
  std::vector<exec::core::Operand> argumentsFor(SubsystemShare const& share) const;
  /// What the errors of the instance at `position` name it by.
  std::shared_ptr<ErrorSink::Instance const> instanceAt(std::size_t position) const;

 private:
  struct Instance {
    InterfaceVariables variables;
    std::size_t firstState;
  };

  void addInputs(SystemInfo const& system);
  void addIntermediates(SystemInfo const& system);
  void addInstances(SystemInfo const& system, SubsystemMethodInfos const& subsystems);

  SystemIOInfo ioInfo_;
  std::vector<std::size_t> inputSizes_;
  std::size_t tableSize_ = 0;
  qbf::SequenceMap<ValuePath, Symbol> symbols_;
  qbf::SequenceMap<mf::core::SubsystemId, Instance> instances_;
  std::shared_ptr<std::vector<ErrorSink::Instance> const> sinkInstances_;
};

}  // namespace corvanta::compiler::core
