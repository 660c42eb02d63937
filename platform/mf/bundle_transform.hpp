#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <boost/any.hpp>
#include <boost/unordered/unordered_map.hpp>

#include "mf/system.hpp"

namespace mf::core {

/// The names of the subsystems of a bundle, each after all that it instantiates.
/// Throws a `ModelError` that names an unknown subsystem, or one that contains itself.
std::vector<qbf::BasicZtIdPath<1>> subsystems_first(SystemBundle const& bundle);

/// What a transform made of one system: the system that replaces it, and anything for its parents.
struct SubsystemData {
  System system;
  boost::any data;
};
using SubsystemTransformResult = SubsystemData;
using TransformedSubsystems = boost::unordered_map<qbf::BasicZtIdPath<1>, SubsystemData>;

/// What an earlier transform left for later ones.
struct DependencyData {
  boost::any data;
};
/// By the name of that transform.
using DependencyContext = qbf::SequenceMap<std::string, DependencyData>;

struct SystemBundleTransformContext {
  DependencyContext dependencyContext;
};

/// One transform of every system of a bundle.
struct SubsystemTransformInfo {
  /// Gets a system, its name (empty for the top system), the subsystems done so far and the context's data.
  std::function<SubsystemTransformResult(System, qbf::BasicZtIdPath<0> const&, TransformedSubsystems const&,
                                         DependencyContext const&)>
      transform;
  /// Gets all the subsystems, and the data of the top system.
  std::function<boost::any(TransformedSubsystems const&, boost::any const&)> merge;
  std::string name;
  /// The transforms whose data the context must hold.
  std::vector<std::string> dependentTransforms;
};

/// Runs a transform on one system after the other, in the order of `subsystems_first` and the top one last.
class SystemBundleTransform {
 public:
  explicit SystemBundleTransform(SubsystemTransformInfo info) : info_(std::move(info)) {}

  /// The transformed bundle and the result of the merge.
  std::pair<SystemBundle, boost::any> operator()(SystemBundle bundle,
                                                 SystemBundleTransformContext const& context) const;

 private:
  SubsystemTransformInfo info_;
};

}  // namespace mf::core
