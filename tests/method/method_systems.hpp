/*
 * Builds the inputs that the method tests hand to the compiler. `fixed_method` wraps a ready
 * result as a method, `system_info` gathers what the compiler has to know about a system, and
 * `compiled` joins the two to turn one expression into a callable method. `states` then supplies
 * numbers for a call.
 */
#pragma once

#include <utility>
#include <vector>

#include "mf/system_builder.hpp"
#include "support/compiled_methods.hpp"

namespace test {

/// A method whose builder returns `result`.
inline corvanta::compiler::core::MethodBuildInfo fixed_method(
    qbf::ZtId const& name, corvanta::compiler::core::MethodBuildResult result) {
  // The result is captured once and copied out on each call, so the same method can be built
  // repeatedly, as when a test compiles one list twice.
  return {name, [result = std::move(result)](auto const&...) { return result; }};
}

/// What the method compiler needs to compile `methods` over the values of `system`.
inline corvanta::compiler::core::SystemInfo system_info(
    mf::core::System const& system, std::vector<corvanta::compiler::core::MethodBuildInfo> methods,
    lang::core::ExternalFunctionResolver const& resolver = {}) {
  constexpr std::size_t largeFrom = 10;
  corvanta::compiler::core::SystemInfo info{.values = system.values,
                                            .subsystemInstances = system.subsystemInstances,
                                            .expressionType = system_types(system, resolver),
                                            .methodBuildInfos = std::move(methods),
                                            .notes = system.notes};
  // This has to follow the construction of `info`, because it reads the expression types stored
  // there.
  info.largeNamedConstants =
      corvanta::compiler::core::identify_large_named_constants(system.values, info.expressionType, largeFrom);
  // Constants and intermediates are the values with a definition to look up by path, so both go
  // into one map with their types. Other kinds, such as variables and parameters, are left out.
  for (auto const& [path, value] : system.values) {
    lang::core::Type const type = info.expressionType.symbolTypeFcn()(path);
    if (auto const* const constant = value.getIf<mf::core::ConstantValue>()) {
      info.intermediateValues.insert({path, {constant->value, type}});
    } else if (auto const* const intermediate = value.getIf<mf::core::Intermediate>()) {
      info.intermediateValues.insert({path, {intermediate->expression, type}});
    }
  }
  return info;
}

/// `value`, compiled as the method "F".
inline CompiledMethods compiled(mf::core::SystemBuilder const& model, mf::core::Expression const& value,
                                lang::core::ExternalFunctionResolver const& resolver = {}) {
  // The resolver is needed twice: once to find the types of external calls, and once to compile
  // them.
  return CompiledMethods(system_info(model.system(), {fixed_method("F", {value})}, resolver), {}, resolver);
}

inline MethodInputs states(std::vector<double> values) {
  MethodInputs inputs;
  inputs[TV_DS_INPUT_STATES] = std::move(values);
  return inputs;
}

}  // namespace test
