#pragma once

#include <string>
#include <vector>

#include "context/build_context.hpp"
#include "method/subsystem_call.hpp"

namespace corvanta::compiler::core {

/// By input id, the size of the system's own part; 0 for the inputs that all systems share.
std::vector<std::size_t> own_input_sizes(BuildContext const& context);

/// The sums of the entries of `a` and those of `b`, which has at least as many.
std::vector<std::size_t> add_offsets(std::vector<std::size_t> const& a, std::vector<std::size_t> const& b);

/// The call of one method of one subsystem instance, on its share of the parent's inputs and constants.
struct InstanceCall {
  Expression expression() const;

  SubsystemMethodInfo const& info;
  qbf::BasicZtIdPath<1> callee;
  std::string resultPath;  ///< The callee, then the instance.
  std::vector<std::size_t> offsets;
  std::size_t constantOffset;
  std::size_t position;  ///< Among the parent's instances.
};

/// One call per instance, in order; they refer to `context` and `infos`.
/// Throws `std::out_of_range` for a subsystem that `infos` does not hold.
std::vector<InstanceCall> instance_calls(qbf::ZtId const& methodName, BuildContext const& context,
                                         SubsystemMethodInfos const& infos);

/// Adds an intermediate under `path`, or a path like it if that is taken, and returns the reference to it.
Expression add_intermediate(IntermediateValues& intermediates, std::string path, Expression const& definition,
                            lang::core::Type const& type);

}  // namespace corvanta::compiler::core
