#pragma once

#include <vector>

#include <boost/unordered/unordered_set.hpp>

#include "mf/messages.hpp"
#include "mf/model_error.hpp"
#include "mf/system.hpp"

namespace corvanta::compiler::core {

/// Visits the instances of a bundle depth first, each before those inside it.
///
/// `enter(id, instance, scope)` is given the scope of the system that holds the instance, and returns the
/// scope of the instance. A `ModelError` that it throws gains the instance's origin, unless it has a nearer
/// one. Throws `std::out_of_range` for an unknown subsystem and a `ModelError` for one that contains itself.
template <class Scope, class Enter>
void walk_instances(mf::core::SystemBundle const& bundle, Scope topScope, Enter enter) {
  struct Frame {
    mf::core::System const* system;
    Scope scope;
    std::size_t nextInstance = 0;
  };
  std::vector<Frame> frames;
  frames.push_back({&bundle.topSystem, std::move(topScope)});
  boost::unordered_set<mf::core::System const*> open;

  while (!frames.empty()) {
    Frame& holder = frames.back();
    if (holder.nextInstance == holder.system->subsystemInstances.size()) {
      open.erase(holder.system);
      frames.pop_back();
      continue;
    }
    auto const& [id, instance] = holder.system->subsystemInstances.entry(holder.nextInstance++);
    mf::core::Notes const& notes = holder.system->notes;
    try {
      mf::core::System const* const subsystem = &bundle.subsystems.at(instance.subsystemName);
      if (!open.insert(subsystem).second) {
        throw mf::core::ModelError(mf::core::messages::RecursiveSubsystem(instance.subsystemName));
      }
      frames.push_back({subsystem, enter(id, instance, std::as_const(holder.scope))});
    } catch (mf::core::ModelError& error) {
      if (instance.origin) error.locate(*instance.origin);
      error.explain(notes);
      throw;
    }
  }
}

}  // namespace corvanta::compiler::core
