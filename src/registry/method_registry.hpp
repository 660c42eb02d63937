#pragma once

#include <vector>

#include "method/method_build.hpp"

namespace corvanta::compiler::core {

/// The builders of the methods. They are registered while the library is loaded; from then on the registry
/// holds one for every id, and is only read. It is made on first use and lives as long as the process.
MethodBuildInfoSequenceBuilder& method_registry();

/// Adds a method under the engine's name for `id`. Its builder is handed the values of `dependencies`, which
/// must have been registered before.
MethodBuildInfoSequenceBuilder& register_method(MethodBuildInfoSequenceBuilder& registry, TvDsMethodIdTag id,
                                                MethodBuilder const& builder,
                                                std::vector<TvDsMethodIdTag> const& dependencies = {});
inline MethodBuildInfoSequenceBuilder& register_method(MethodBuildInfoSequenceBuilder& registry,
                                                       TvDsMethodIdTag id, MethodBuilder const& builder,
                                                       TvDsMethodIdTag dependency) {
  return register_method(registry, id, builder, std::vector{dependency});
}

/// The registered methods, each after those that it depends on.
inline std::vector<MethodBuildInfo> const& method_registry_finish(
    MethodBuildInfoSequenceBuilder const& registry) {
  return registry.finish();
}

}  // namespace corvanta::compiler::core
