#pragma once

#include <functional>
#include <mutex>

#include "qbf/identifier.hpp"

namespace qbf {

/// Holds the function through which every profiled step of the process runs. Safe from any thread.
class InstrumentManager {
 public:
  /// Must call the step once, on the calling thread, and let its exceptions pass. Concurrent compiles call
  /// it concurrently.
  using Instrument = std::function<void(BasicZtIdPath<1> const& label, std::function<void()> const& step)>;

  /// The installed function; at first one that only runs the step.
  Instrument instrument() const;
  void instrument(Instrument function);

 private:
  mutable std::mutex mutex_;
  Instrument instrument_ = [](auto const&, auto const& step) { step(); };
};

InstrumentManager& get_InstrumentManager();

/// Runs `step` through the installed instrument. An empty one raises `std::bad_function_call`.
void run_profiled(BasicZtIdPath<1> const& label, std::function<void()> const& step);

}  // namespace qbf
