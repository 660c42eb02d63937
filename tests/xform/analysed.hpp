/*
 * Takes a model through the internal transformation and then the analysis, with the same subsystem
 * description at both steps.
 */
#pragma once

#include "corvanta_ds/internal_ds_xform.hpp"
#include "support/mixed_values.hpp"
#include "xform/analysed_system.hpp"

namespace test {

inline corvanta::compiler::core::InternalDsXform internal_xform() { return {{}, MixedValues::subsystems()}; }

/// The system of `model` as the analyses get it.
inline corvanta::compiler::core::AnalysedSystem analysed(mf::core::SystemBuilder const& model) {
  using namespace corvanta::compiler::core;
  // The typer reads the instances of the untransformed model, while `analyse` gets the transformed
  // system.
  return analyse(internal_xform()(model.system()), {},
                 subsystem_symbol_typer(model.system().subsystemInstances, MixedValues::subsystems()));
}

}  // namespace test
