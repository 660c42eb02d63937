#pragma once

#include <vector>

#include <boost/any.hpp>

#include "method/method_build.hpp"
#include "method/subsystem_info.hpp"
#include "mf/typing.hpp"

namespace corvanta::compiler::core {

/// What the method compiler needs to know of a system. Copies share the system's data.
struct SystemInfo {
  mf::core::Values values;
  mf::core::SubsystemInstances subsystemInstances;
  mf::core::ExpressionType expressionType;
  std::vector<MethodBuildInfo> methodBuildInfos;
  boost::any buildContext;  ///< Handed to every builder.
  /// The intermediates and named constants of `values`, and the intermediates that analyses added.
  IntermediateValues intermediateValues;
  LargeNamedConstants largeNamedConstants;  ///< In the order of the constant table.
  mf::core::Notes notes;                    ///< They put the origins of errors into words.
};

/// The named array constants of more than `threshold` elements, in value order.
LargeNamedConstants identify_large_named_constants(mf::core::Values const& values,
                                                   mf::core::ExpressionType const& types,
                                                   std::size_t threshold);

}  // namespace corvanta::compiler::core
