#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "qbf/exception.hpp"

namespace corvanta::compiler::core {

/// Where a compiled method reports what goes wrong at run time: its last argument is the address of one.
///
/// A method of a subsystem is compiled once for all its instances. So a parent hands each instance that it
/// calls a sink of its own, which names the instance and leads back to the parent's; the errors themselves go
/// to the vector of the sink at the top. The words lie as `exec::core::Routine::caller` says.
struct ErrorSink {
  /// What a parent's program keeps of one of its instances.
  struct Caller {
    std::string instance;
    std::string subsystem;
  };

  std::vector<qbf::MessageException>* errors;
  Caller const* caller = nullptr;  ///< Null at the top.
  ErrorSink const* parent = nullptr;

  /// Adds `error`, with a cause that names the instance's path from the top and its subsystem, if it is in
  /// one.
  void report(qbf::MessageException error) const;
};

static_assert(offsetof(ErrorSink, errors) == 0 && offsetof(ErrorSink, caller) == sizeof(void*) &&
                  offsetof(ErrorSink, parent) == 2 * sizeof(void*),
              "Machine code fills the words of a sink.");

}  // namespace corvanta::compiler::core
