#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "mf/nodes.hpp"
#include "qbf/identifier.hpp"

// A system calls a compiled method of one of its instances through an `mf::core::ExternalCall` with the path
// and the arguments made here. No typer knows such a call: it is the whole definition of an intermediate of a
// `MethodBuildResult`, which gives its type.
namespace corvanta::compiler::core {

/// The name under which a resolver finds the method of a compiled subsystem.
qbf::BasicZtIdPath<1> subsystem_call_path(qbf::ZtId const& methodName,
                                          qbf::BasicZtIdPath<1> const& subsystemName);
bool is_subsystem_call_path(qbf::BasicZtIdPath<1> const& path);
/// The subsystem and the method of a `subsystem_call_path`. Throws for any other path.
std::pair<qbf::BasicZtIdPath<1>, qbf::ZtId> class_and_method_from(qbf::BasicZtIdPath<1> const& path);

/// The arguments that give an instance `sizes[k]` items of its parent's input k, from `offsets[k]` on, and
/// `constantCount` entries of its parent's constant table, from `constantOffset` on. `instance` is its
/// position among the parent's instances, by which its errors name it.
mf::core::Expressions subsystem_call_arguments(std::vector<std::size_t> const& offsets,
                                               std::vector<std::size_t> const& sizes,
                                               std::size_t const& constantOffset,
                                               std::size_t const& constantCount, std::size_t instance);

/// What `subsystem_call_arguments` was given.
struct SubsystemShare {
  std::vector<std::size_t> offsets;
  std::vector<std::size_t> sizes;
  std::size_t constantOffset = 0;
  std::size_t constantCount = 0;
  std::size_t instance = 0;
};

/// Throws unless the arguments of `call` come from `subsystem_call_arguments`.
SubsystemShare share_of(mf::core::ExternalCall const& call);

}  // namespace corvanta::compiler::core
