#pragma once

#include "registry/context_functions.hpp"

namespace corvanta::compiler::core {

/// The `MatrixInfoFcn` of a mass matrix, whose columns are the states.
struct MassMatrixInfo {
  MatrixInfo operator()(BuildContext const& context, DependencyValues const& dependencies) const;

  RowMapsFcn rows;
};

/// Its `SubsystemMatrixInfoFcn`: no system takes the time derivative of a state of its instances.
struct EmptySubsystemMassMatrixInfo {
  MatrixInfo operator()(mf::core::SubsystemInstances const&, BuildContext const& context,
                        DependencyValues const& dependencies, SubsystemMethodInfos const&) const;

  RowMapsFcn rows;
};

}  // namespace corvanta::compiler::core
