#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace bench {

using Action = std::function<void()>;

/// The best time of each action in seconds. They take turns, so that a slow spell of the machine hits all.
std::vector<double> best_times(std::vector<Action> const& actions, int rounds, int callsPerRound = 1);

/// How often the process asks the heap for memory during `action`.
std::size_t count_allocations(Action const& action);

/// The peak resident memory, in KB, of a child process that does nothing but `action`.
/// Call it before anything else, since the child starts with what this process holds.
double peak_kilobytes(Action const& action);

}  // namespace bench
