#pragma once

#include "lang/external_function.hpp"
#include "units/units.hpp"

namespace corvanta::compiler::core {

/// What holds for every system of one block; `DynamicSystemCompiler` explains the members.
struct CompileSettings {
  double residualTolerance;
  unit_manager::Context const* unitContext;
  lang::core::ExternalFunctionResolver resolver;
  bool multipleThread;
  bool variableNormalization;
  bool generateZTCode;
  /// Whether the methods that difference by the parameters are built.
  bool isParameterSystem = false;
};

}  // namespace corvanta::compiler::core
