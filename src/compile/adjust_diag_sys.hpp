#pragma once

#include "mf/system.hpp"
#include "qbf/exception.hpp"

namespace mf::core {

/// Puts the parameters of a derived system into the order of its source's, so that one vector of numbers
/// serves both.
struct AdjustDiagSys {
  struct InconsistentRuntimeParameterSets
      : qbf::Cloneable<InconsistentRuntimeParameterSets, qbf::InternalException> {
    InconsistentRuntimeParameterSets() : Cloneable("InconsistentRuntimeParameterSets") {}
  };

  /// `derived` with the parameters of `source` first, in their order there, and then its other values; as it
  /// is if both list the same parameters in the same order. Throws `InconsistentRuntimeParameterSets` if it
  /// lacks one of those parameters, or has a further one and `allowExtra` is false.
  System operator()(System const& source, System const& derived, bool allowExtra) const;

  /// `derived` with its top system adjusted, which may have no further parameter.
  SystemBundle operator()(SystemBundle const& source, SystemBundle const& derived) const {
    return {(*this)(source.topSystem, derived.topSystem, false), derived.subsystems};
  }
};

}  // namespace mf::core
