#include "corvanta_ds/rtp_sets.hpp"

#include "compile/instance_walk.hpp"
#include "compile/parameter_paths.hpp"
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

}  // namespace

RtpSets find_systembundle_rtps(mf::core::SystemBundle const& bundle) {
  auto const parameters = parameter_paths(bundle.topSystem);
  RtpSet const topSet(parameters.begin(), parameters.end());
  RtpSets sets{{"", topSet}};
  walk_instances(bundle, topSet, [&](auto const& /*id*/, auto const& instance, RtpSet const& parentSet) {
    return sets[instance.subsystemName] = collect_subsystem_rtps(instance, parentSet);
  });
  return sets;
}

}  // namespace corvanta::compiler::core
