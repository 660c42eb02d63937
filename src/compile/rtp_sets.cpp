#include "compile/argument_refusals.hpp"
#include "compile/instance_walk.hpp"
#include "compile/parameter_paths.hpp"
#include "compile/rtps_of_any_instance.hpp"
#include "mf/search.hpp"

namespace corvanta::compiler::core {
namespace {

using RtpSet = RtpSets::mapped_type;

/// The top system or one instance.
struct Scope {
  std::string path;  ///< From the top.
  RtpSet rtps;
};

/// An argument that uses a value of an instance raises the `qbf::BadGet` of a value that is no path, with the
/// refusal that names the instance and the argument as its cause.
RtpSet collect_subsystem_rtps(mf::core::SubsystemInstance const& instance, std::string const& path,
                              RtpSet const& parentSet) {
  RtpSet rtps;
  for (auto const& argument : instance.initList) {
    for (auto const& used : mf::core::UsedValues::topLevelValues(argument.value)) {
      auto const* const value = used.getIf<lang::core::ValuePath>();
      if (!value) refuse_value_of_instance(argument, path);
      if (parentSet.count(*value) != 0) rtps.insert(argument.name);
    }
  }
  return rtps;
}

/// The sets of the instances, each found from that of its holder; `store(instance, set)` keeps each.
template <class Store>
RtpSets find_rtps(mf::core::SystemBundle const& bundle, Store store) {
  auto const parameters = parameter_paths(bundle.topSystem);
  RtpSet const topSet(parameters.begin(), parameters.end());
  RtpSets sets{{"", topSet}};
  walk_instances(bundle, Scope{"", topSet}, [&](auto const& id, auto const& instance, Scope const& holder) {
    std::string path = qbf::join_dotted(holder.path, id.view());
    RtpSet rtps = collect_subsystem_rtps(instance, path, holder.rtps);
    store(sets[instance.subsystemName], rtps);
    return Scope{std::move(path), std::move(rtps)};
  });
  return sets;
}

}  // namespace

RtpSets find_systembundle_rtps(mf::core::SystemBundle const& bundle) {
  return find_rtps(bundle, [](RtpSet& kept, RtpSet const& rtps) { kept = rtps; });
}

RtpSets find_rtps_of_any_instance(mf::core::SystemBundle const& bundle) {
  return find_rtps(bundle, [](RtpSet& kept, RtpSet const& rtps) { kept.insert(rtps.begin(), rtps.end()); });
}

}  // namespace corvanta::compiler::core
