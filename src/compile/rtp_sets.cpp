#include "compile/instance_walk.hpp"
#include "compile/parameter_paths.hpp"
#include "compile/rtps_of_any_instance.hpp"
#include "mf/search.hpp"

namespace corvanta::compiler::core {
namespace {

using RtpSet = RtpSets::mapped_type;

RtpSet collect_subsystem_rtps(mf::core::SubsystemInstance const& instance, RtpSet const& parentSet) {
  RtpSet rtps;
  for (auto const& argument : instance.initList) {
    for (auto const& used : mf::core::UsedValues::topLevelValues(argument.value)) {
      if (parentSet.count(used.get<lang::core::ValuePath>()) != 0) rtps.insert(argument.name);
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
  walk_instances(bundle, topSet, [&](auto const& /*id*/, auto const& instance, RtpSet const& parentSet) {
    RtpSet rtps = collect_subsystem_rtps(instance, parentSet);
    store(sets[instance.subsystemName], rtps);
    return rtps;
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
