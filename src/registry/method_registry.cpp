#include "registry/method_registry.hpp"

namespace corvanta::compiler::core {

MethodBuildInfoSequenceBuilder& method_registry() {
  // Never destroyed, so that a compile may still run while the process ends.
  static auto* const registry = new MethodBuildInfoSequenceBuilder();
  return *registry;
}

MethodBuildInfoSequenceBuilder& register_method(MethodBuildInfoSequenceBuilder& registry, TvDsMethodIdTag id,
                                                MethodBuilder const& builder,
                                                std::vector<TvDsMethodIdTag> const& dependencies) {
  std::vector<qbf::ZtId> names;
  names.reserve(dependencies.size());
  for (TvDsMethodIdTag const dependency : dependencies) names.push_back(method_name(dependency));
  return registry.addBuilder_(method_name(id), builder, std::move(names));
}

}  // namespace corvanta::compiler::core
