#pragma once

#include "corvanta_ds/converted_data.hpp"
#include "logging/logging_setup.hpp"
#include "method/statistics.hpp"
#include "method/subsystem_info.hpp"

namespace corvanta::compiler::core {

/// All that the compile of one system gives, apart from the functions of its methods.
struct CompileResult {
  ConvertedData convertedData;                    ///< The tables for the engine.
  corvanta::logging::core::LoggingSetup logging;  ///< What a simulation logs.
  SubsystemMethodInfo subsystemMethodInfo;        ///< What a system that instantiates this one needs.
  MethodStatistics methodStatistics;              ///< The size of each method's function.
};

}  // namespace corvanta::compiler::core
