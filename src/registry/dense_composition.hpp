#pragma once

#include "method/dense_builders.hpp"
#include "registry/context_functions.hpp"

namespace corvanta::compiler::core {

/// `base`, and then the result of the same method of each subsystem instance for which it has elements.
///
/// Throws `std::out_of_range` if `infos` lacks a subsystem or its method, and `qbf::BadGet` if that method
/// is not an array.
CompostionResult<Expressions> compose_subsystem_method(qbf::ZtId const& methodName, Expressions const& base,
                                                       BuildContext const& context, DependencyValues const&,
                                                       SubsystemMethodInfos const& infos);

/// The `DenseComposition` of one method.
struct DsMethodComposition {
  CompostionResult<Expressions> operator()(Expressions const& base, boost::any const& context,
                                           DependencyValues const& dependencies,
                                           SubsystemMethodInfos const& infos) const {
    return compose_subsystem_method(method_name(id), base, build_context(context), dependencies, infos);
  }

  TvDsMethodIdTag id;
};

}  // namespace corvanta::compiler::core
