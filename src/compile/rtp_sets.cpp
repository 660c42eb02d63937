#include "corvanta_ds/rtp_sets.hpp"

#include "compile/argument_refusals.hpp"
#include "compile/instance_walk.hpp"
#include "compile/parameter_paths.hpp"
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

}  // namespace

RtpSets find_systembundle_rtps(mf::core::SystemBundle const& bundle) {
  auto const parameters = parameter_paths(bundle.topSystem);
  RtpSet const topSet(parameters.begin(), parameters.end());
  RtpSets sets{{"", topSet}};
  walk_instances(bundle, Scope{"", topSet}, [&](auto const& id, auto const& instance, Scope const& holder) {
    std::string path = qbf::join_dotted(holder.path, id.view());
    RtpSet rtps = sets[instance.subsystemName] = collect_subsystem_rtps(instance, path, holder.rtps);
    return Scope{std::move(path), std::move(rtps)};
  });
  return sets;
}

}  // namespace corvanta::compiler::core
