#pragma once

#include <cstddef>
#include <exception>
#include <memory>

#include "exec/program.hpp"

// What runs around the machine code of a program.
namespace exec::core {

/// One running call.
struct Frame {
  void const* const* arguments;
  void* const* results;
  std::byte* scratch;
  Resources const& resources;
  std::exception_ptr exception;
};

/// A program that is ready to run.
struct Executable {
  /// `spills` has room for the values that do not fit into the registers.
  using Code = void (*)(void const* const* arguments, void* const* results, std::byte* scratch,
                        std::byte* spills, Frame* frame);

  Code code = nullptr;  ///< Null for a program without steps.
  std::size_t spillBytes = 0;
  std::shared_ptr<Resources const> resources;
};

/// The entry of every compiled function; `executable` is the address of an `Executable`.
void execute(void* result, void const* arguments, void const* executable);

/// Runs routine `number` for machine code, which no exception may pass: it has no unwind tables.
/// Returns false if the routine threw, and leaves the exception in the frame.
bool run_routine(Frame* frame, std::uint32_t number) noexcept;

}  // namespace exec::core
