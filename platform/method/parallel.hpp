#pragma once

#include <cstddef>
#include <functional>

namespace corvanta::compiler::core {

/// Calls `body` once for each number below `count`, on at most `numThreads` threads, the caller's among them.
/// With one thread the numbers come in order. `body` must not throw.
void parallel_for(std::size_t count, std::size_t numThreads, std::function<void(std::size_t)> const& body);

}  // namespace corvanta::compiler::core
