#pragma once

#include "mf/typing.hpp"
#include "mf/variability.hpp"

namespace corvanta::compiler::core {

/// A system with the types and variabilities of its values, which are found once and serve all analyses.
struct AnalysedSystem {
  mf::core::System system;
  lang::core::ExternalFunctionResolver resolver;
  mf::core::ExpressionType types;
  mf::core::ExpressionVariability variabilities;
};

/// Throws a `ModelError` for an undefined path, a cycle or an ill-typed definition among the values.
inline AnalysedSystem analyse(mf::core::System const& system,
                              lang::core::ExternalFunctionResolver const& resolver,
                              mf::core::SubsystemSymbolTyper const& typer) {
  return {system, resolver, system_types(system, typer, resolver), system_variabilities(system)};
}

}  // namespace corvanta::compiler::core
