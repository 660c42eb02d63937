#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "exec/program.hpp"
#include "qbf/exception.hpp"

namespace corvanta::compiler::core {

/// Where a compiled method reports what goes wrong at run time: its last argument is the address of one.
///
/// A method of a subsystem is compiled once for all its instances. So a parent hands each instance that it
/// calls a sink of its own, which names the instance and leads back to the parent's; the errors themselves go
/// to the vector of the sink at the top. Machine code fills such a sink as the `exec::core::SinkNode` that it
/// is.
struct ErrorSink {
  /// What a parent's program keeps of one of its instances, for the errors that arise in it.
  struct Instance {
    std::string name;
    std::string subsystem;
  };

  std::vector<qbf::MessageException>* errors;
  Instance const* instance = nullptr;  ///< Null at the top.
  ErrorSink const* parent = nullptr;

  /// Adds `error`, with a cause that names the instance's path from the top and its subsystem, if it is in
  /// one.
  void report(qbf::MessageException error) const;
};

static_assert(sizeof(ErrorSink) == sizeof(exec::core::SinkNode) &&
                  offsetof(ErrorSink, errors) == offsetof(exec::core::SinkNode, list) &&
                  offsetof(ErrorSink, instance) == offsetof(exec::core::SinkNode, instance) &&
                  offsetof(ErrorSink, parent) == offsetof(exec::core::SinkNode, callersSink),
              "An error sink is what machine code fills.");

}  // namespace corvanta::compiler::core
