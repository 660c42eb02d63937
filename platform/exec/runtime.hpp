#pragma once

#include <cstddef>
#include <exception>
#include <memory>

#include "exec/program.hpp"

// What runs around the machine code of a program.
namespace exec::core {

/// The parameters of a running call, in the order of those of `Executable::Code`, as its machine code keeps
/// them on top of its stack. A framed program pushes the registers of all of them, so those that its caller
/// did not pass (see `Executable::Code`) hold whatever the caller left there, and nothing reads them.
struct Frame {
  void const* const* arguments;
  void* const* results;
  std::byte* scratch;
  std::byte* spills;
  /// Where a routine that throws leaves its exception. Every call that a call makes shares it.
  std::exception_ptr* exception;
};

/// A program that is ready to run.
struct Executable {
  /// Returns false if a routine threw, and leaves the exception in `*exception`. `scratch` has room for
  /// `Resources::scratchBytes`, and `spills` for `spillBytes`, the values that do not fit into the registers.
  ///
  /// The machine code of a program calls that of another program directly, in this form, with memory of its
  /// own scratch space, and passes only the parameters that the callee reads: `scratch` if it needs scratch
  /// space or spill slots, `spills` if it needs spill slots, and `exception` if it runs a routine, which is
  /// all that can fail. The others are what the caller's registers hold.
  using Code = bool (*)(decltype(Frame::arguments), decltype(Frame::results), decltype(Frame::scratch),
                        decltype(Frame::spills), decltype(Frame::exception));

  /// The bytes of scratch space that a call needs.
  std::size_t workBytes() const { return resources->scratchBytes + spillBytes; }

  Code code = nullptr;  ///< Null for a program that does nothing.
  std::size_t spillBytes = 0;
  std::shared_ptr<Resources const> resources;
};

/// The entry of every compiled function; `executable` is the address of an `Executable`.
void execute(void* result, void const* arguments, void const* executable);

/// Runs routine `number` of `resources` for machine code, which no exception may pass: it has no unwind
/// tables. Returns false if the routine threw, and leaves the exception in the frame.
bool run_routine(Frame const* frame, Resources const* resources, std::uint32_t number) noexcept;

}  // namespace exec::core
