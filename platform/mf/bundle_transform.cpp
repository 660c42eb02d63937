/*
 * Puts the subsystems of a bundle in an order where users follow what they use, and runs a
 * transform over the systems in that order. The search reports unknown names and cycles at the
 * instance that causes them. The transform collects its results by name, so that a parent can read
 * those of its children, and puts the new systems into the bundle at the end.
 */
#include "mf/bundle_transform.hpp"

#include "mf/messages.hpp"
#include "mf/model_error.hpp"

namespace mf::core {
namespace {

[[noreturn]] void refuse(qbf::Message const& message, SubsystemInstance const& instance,
                         System const& holder) {
  ModelError error(message);
  if (instance.origin) error.locate(*instance.origin);
  error.explain(holder.notes);
  throw error;
}

/// A depth-first search of the instance graph. The top system has the number after the last subsystem's.
class SubsystemOrder {
 public:
  // With 3 subsystems, numbers 0 to 2 are theirs, 3 is the top system, and there are 4 states.
  explicit SubsystemOrder(SystemBundle const& bundle)
      : bundle_(bundle), top_(bundle.subsystems.size()), states_(top_ + 1) {}

  std::vector<qbf::BasicZtIdPath<1>> run() && {
    search(top_);
    // Subsystems that the top system does not reach are ordered and checked for cycles too; for
    // the others open() does nothing.
    for (std::size_t i = 0; i < top_; ++i) search(i);
    return std::move(order_);
  }

 private:
  enum class State { unseen, open, done };
  struct Frame {
    std::size_t system;
    std::size_t nextInstance = 0;
  };

  void search(std::size_t root) {
    open(root);
    while (!stack_.empty()) {
      std::size_t const i = stack_.back().system;
      System const& system = i == top_ ? bundle_.topSystem : bundle_.subsystems.entry(i).second;
      // The counter moves on before the child is opened, so this frame resumes at its next
      // instance once the child is popped.
      if (std::size_t const k = stack_.back().nextInstance++; k < system.subsystemInstances.size()) {
        open(subsystemOf(system, k));
        continue;
      }
      // Only here, with its instances all done, does a system join the order.
      if (i != top_) order_.push_back(bundle_.subsystems.entry(i).first);
      states_[i] = State::done;
      stack_.pop_back();
    }
  }

  void open(std::size_t i) {
    if (states_[i] != State::unseen) return;
    states_[i] = State::open;
    stack_.push_back({i});
  }

  std::size_t subsystemOf(System const& holder, std::size_t k) const {
    auto const& [id, instance] = holder.subsystemInstances.entry(k);
    std::size_t const i = bundle_.subsystems.position(instance.subsystemName);
    if (i == Subsystems::npos)
      refuse(messages::UnknownSubsystem(id, instance.subsystemName), instance, holder);
    // An open subsystem is still on the stack, so this instance closes a cycle; a done one is
    // merely used again.
    if (states_[i] == State::open)
      refuse(messages::RecursiveSubsystem(instance.subsystemName), instance, holder);
    return i;
  }

  SystemBundle const& bundle_;
  std::size_t top_;
  std::vector<State> states_;
  std::vector<Frame> stack_;
  std::vector<qbf::BasicZtIdPath<1>> order_;
};

}  // namespace

std::vector<qbf::BasicZtIdPath<1>> subsystems_first(SystemBundle const& bundle) {
  return SubsystemOrder(bundle).run();
}

std::pair<SystemBundle, boost::any> SystemBundleTransform::operator()(
    SystemBundle bundle, SystemBundleTransformContext const& context) const {
  for (std::string const& needed : info_.dependentTransforms) {
    if (!context.dependencyContext.contains(needed))
      throw qbf::MessageException(messages::MissingTransform(info_.name, needed));
  }
  TransformedSubsystems done;
  for (auto const& name : subsystems_first(bundle)) {
    // The order guarantees that `done` already holds the subsystems that this one instantiates.
    done.emplace(name, info_.transform(bundle.subsystems.at(name), name, done, context.dependencyContext));
  }
  SubsystemData const top = info_.transform(bundle.topSystem, {}, done, context.dependencyContext);
  bundle.topSystem = top.system;
  for (auto& [name, system] : bundle.subsystems) system = done.at(name).system;
  return {std::move(bundle), info_.merge(done, top.data)};
}

}  // namespace mf::core
