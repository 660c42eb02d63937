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

/// `compose_subsystem_method` for a mask with one flag per state that is `flagInSet` exactly where `set`
/// holds the state. `set` may also hold the states of the instances, as their parent's equations use them; an
/// instance's own mask cannot know of those, so the parent gives them the flag `flagInSet`, as the same model
/// written out as one system would have them. A parent can name only the states of its own instances; those
/// further down are settled by the instance that holds them.
CompostionResult<Expressions> compose_state_mask(qbf::ZtId const& methodName, Expressions const& base,
                                                 BuildContext const& context,
                                                 SubsystemMethodInfos const& infos,
                                                 mf::core::PathSet const& set, bool flagInSet);

/// The `DenseComposition` of one method.
struct DsMethodComposition {
  CompostionResult<Expressions> operator()(Expressions const& base, boost::any const& context,
                                           DependencyValues const& dependencies,
                                           SubsystemMethodInfos const& infos) const {
    return compose_subsystem_method(method_name(id), base, build_context(context), dependencies, infos);
  }

  TvDsMethodIdTag id;
};

/// The `DenseComposition` of a mask of the states in the set that `set` gives, or with `flagInSet` false of
/// those outside it.
struct StateMaskComposition {
  using StateSet = mf::core::PathSet const& (*)(BuildContext const&);

  CompostionResult<Expressions> operator()(Expressions const& base, boost::any const& context,
                                           DependencyValues const&, SubsystemMethodInfos const& infos) const {
    BuildContext const& built = build_context(context);
    return compose_state_mask(method_name(id), base, built, infos, set(built), flagInSet);
  }

  TvDsMethodIdTag id;
  StateSet set;
  bool flagInSet;
};

}  // namespace corvanta::compiler::core
