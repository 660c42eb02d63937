/*
 * Decomposes a system and then prepares the result for compilation, under the notes of the system.
 * Both stages share one typer for subsystem symbols, built from the instances before either stage
 * replaces the system.
 */
#include "corvanta_ds/internal_ds_xform.hpp"

#include "method/pre_compilation_xform.hpp"
#include "mf/model_error.hpp"
#include "qbf/instrument.hpp"
#include "xform/decompose_system.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;

System InternalDsXform::operator()(System system, PathSet& lvVariables, PathSet& slvVariables) const {
  SubsystemSymbolTyper const typer = subsystem_symbol_typer(system.subsystemInstances, subsystemMethodInfos_);
  with_notes(system.notes, [&] {
    // This stage alone fills the two sets, so they describe the system before the second stage
    // changes it.
    qbf::run_profiled("InternalDsXform.DecomposeSystem",
                      [&] { system = DecomposeSystem(resolver_, typer)(system, lvVariables, slvVariables); });
    qbf::run_profiled("InternalDsXform.PreCompilationXform",
                      [&] { system = PreCompilationXform(resolver_, typer)(system); });
  });
  return system;
}

System InternalDsXform::operator()(System system) const {
  // Filled as usual and then dropped, for callers that need only the system.
  PathSet lvVariables;
  PathSet slvVariables;
  return (*this)(std::move(system), lvVariables, slvVariables);
}

}  // namespace corvanta::compiler::core
