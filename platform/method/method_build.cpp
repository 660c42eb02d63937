#include "method/method_build.hpp"

#include <algorithm>

namespace corvanta::compiler::core {

MethodBuildInfoSequenceBuilder& MethodBuildInfoSequenceBuilder::addBuilder_(
    qbf::ZtId name, MethodBuilder const& builder, std::vector<qbf::ZtId> dependencies) {
  auto const isThere = [&](qbf::ZtId const& method) {
    return std::any_of(infos_.begin(), infos_.end(), [&](auto const& info) { return info.name == method; });
  };
  if (isThere(name)) throw qbf::InternalException("DuplicateMethod", name.str());
  for (qbf::ZtId const& dependency : dependencies) {
    if (!isThere(dependency)) {
      throw qbf::InternalException("UnknownDependency", name.str() + " depends on " + dependency.str());
    }
  }
  infos_.push_back({std::move(name), builder, std::move(dependencies)});
  return *this;
}

}  // namespace corvanta::compiler::core
