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

struct Cost {
  double seconds;        ///< Of the processor, in all threads of the process, for the action alone.
  double peakKilobytes;  ///< Of the whole process.
};

/// The cost of the action that `prepare` gives, in a process of its own. Within one process a small action
/// would find its memory mapped by an earlier round, and a large one would not. The processor's time leaves
/// out the time that the process waits for a core, which on a busy machine the clock would count.
/// Call it before anything else, since that process starts with what this one holds.
Cost cold_cost(std::function<Action()> const& prepare);

}  // namespace bench
