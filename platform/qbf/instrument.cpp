/*
 * Keeps one process-wide function under a mutex and runs steps through a copy of it, so the lock
 * is not held during a step.
 */
#include "qbf/instrument.hpp"

namespace qbf {

InstrumentManager::Instrument InstrumentManager::instrument() const {
  std::lock_guard const lock(mutex_);
  return instrument_;
}

void InstrumentManager::instrument(Instrument function) {
  std::lock_guard const lock(mutex_);
  // After the swap the old function dies with the parameter, once the lock is released.
  instrument_.swap(function);
}

InstrumentManager& get_InstrumentManager() {
  static InstrumentManager manager;
  return manager;
}

void run_profiled(BasicZtIdPath<1> const& label, std::function<void()> const& step) {
  get_InstrumentManager().instrument()(label, step);
}

}  // namespace qbf
