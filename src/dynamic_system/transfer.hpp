#pragma once

#include "dynamic_system/expand_data.hpp"
#include "engine/dynamic_system.h"

// Both functions carry the state of a simulation over to a derived system. If they throw, as they do for a
// vector that is too short, they have written nothing.
namespace corvanta::compiler::core {

/// Sets `result` to the derived system's states, from the observables that `record` computes for `input`.
/// Any further elements become zero.
void expand_outputs(ExpandData const& data, TvDynamicSystem const& record, TvDynamicSystemInput const& input,
                    QbRealVector& result);

/// Sets `target` to the derived system's real parameters: those of `input`, and the defaults of the others.
void fill_values(ExpandData const& data, TvDynamicSystemInput const& input, QbRealVector& target);

}  // namespace corvanta::compiler::core
