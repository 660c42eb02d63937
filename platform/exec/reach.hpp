#pragma once

#include <climits>
#include <cstdint>
#include <optional>

#include "exec/messages.hpp"
#include "qbf/exception.hpp"

// How far machine code reaches from an address with the 32 bits of a displacement, or of the immediate of an
// `add` to a pointer, both of which the processor widens with their sign.
namespace exec::core {

/// `bytes`, if it fits.
constexpr std::optional<std::int32_t> as_displacement(std::int64_t bytes) {
  if (bytes < INT32_MIN || bytes > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(bytes);
}

/// `bytes`, which a function needs for `what`, if it fits; else the error that the function is too large.
inline std::int32_t checked_displacement(std::int64_t bytes, char const* what) {
  std::optional<std::int32_t> const displacement = as_displacement(bytes);
  if (!displacement) throw qbf::MessageException(messages::FunctionTooLarge(INT32_MAX, what));
  return *displacement;
}

}  // namespace exec::core
