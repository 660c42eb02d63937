#pragma once

#include <cstdint>
#include <vector>

#include "exec/program.hpp"

namespace exec::core {

/// An `Executable::Code` that starts at its first byte. It may be moved to any address, but holds addresses
/// within the resources of its program.
struct MachineCode {
  std::vector<std::uint8_t> bytes;  ///< None for a program without steps.
  std::size_t spillBytes = 0;
};

/// Translates a program to x86-64 with SSE2, in one pass over its steps.
MachineCode emit(Program const& program);

}  // namespace exec::core
