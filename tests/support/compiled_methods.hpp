#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/inputs.h"
#include "exec/module_compiler.hpp"
#include "method/method_compiler.hpp"

namespace test {

/// The items of each input, by `TvDynamicSystemInputId`. A call stores them as the input's own type, and pads
/// an input that is too short with zeros.
using MethodInputs = std::array<std::vector<double>, TV_DS_NUM_INPUTS>;

/// The methods of one system, compiled to native code and called by name.
class CompiledMethods {
 public:
  /// The compiled subsystems by name. They must outlive their parent.
  using Subsystems = boost::unordered_map<qbf::BasicZtIdPath<1>, CompiledMethods const*>;

  struct Outcome {
    lang::core::Constant value;
    std::vector<qbf::MessageException> errors;
  };

  /// Unless `callsDirectly`, an instance's method is called through a function of its own, as one that
  /// another compiler made would be.
  explicit CompiledMethods(corvanta::compiler::core::SystemInfo const& info,
                           Subsystems const& subsystems = {},
                           lang::core::ExternalFunctionResolver const& resolver = {},
                           unsigned long numThreads = 1, bool callsDirectly = true);

  /// What a parent needs to know of this system.
  corvanta::compiler::core::SubsystemMethodInfo const& info() const { return info_; }
  static corvanta::compiler::core::SubsystemMethodInfos infosOf(Subsystems const& subsystems);

  /// The result of a method, and what it reported. The result is filled with a sentinel first, and the test
  /// fails if the method leaves an element unwritten or writes past the last.
  Outcome call(qbf::ZtId const& method, MethodInputs const& inputs = {}) const;
  /// The elements of a dense or sparse method. Throws the first error that it reports.
  std::vector<double> values(qbf::ZtId const& method, MethodInputs const& inputs = {}) const;
  /// The result of a pattern method.
  corvanta::compiler::core::SparseMatrixPOD pattern(qbf::ZtId const& method) const;

  exec::core::CompiledModules::Fcn function(qbf::ZtId const& method) const;

 private:
  corvanta::compiler::core::SubsystemMethodInfo info_;
  std::unique_ptr<exec::core::CompiledModules> modules_;
};

}  // namespace test
