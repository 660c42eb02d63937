#pragma once

#include <functional>

namespace test {

/// Runs `work` on a thread of its own, whose stack is only 256 KiB, and throws again what it throws.
void on_small_stack(std::function<void()> work);

}  // namespace test
