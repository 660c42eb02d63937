#pragma once

#include "mf/search.hpp"
#include "xform/analysed_system.hpp"

namespace corvanta::compiler::core {

/// The states of a system's instances that its equations may name, by whether the equations of the instance
/// take their time derivatives. A subsystem value in neither set is taken for neither.
struct InstanceStates {
  mf::core::PathSet differentiated;
  mf::core::PathSet algebraic;
};

/// The states of a decomposed system of which an equation holds the time derivative.
qbf::SequenceSet<lang::core::ValuePath> differentiated_variables(mf::core::System const& system);

/// The differentiated variables of a decomposed system that, in an equation with a derivative, share a term
/// with a state that is not differentiated anywhere. The states of `instances` take part as the system's own
/// do, so that in a bundle the sets of all systems together are that of the model written out as one system:
/// only a parent's equations can hold both its own states and those of its instances.
mf::core::PathSet identify_nonlinear_differential_variables(AnalysedSystem const& analysed,
                                                            InstanceStates const& instances = {});

}  // namespace corvanta::compiler::core
