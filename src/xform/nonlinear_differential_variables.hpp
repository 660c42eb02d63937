#pragma once

#include "mf/search.hpp"
#include "xform/analysed_system.hpp"

namespace corvanta::compiler::core {

/// The differentiated variables of a decomposed system that, in an equation with a derivative, share a term
/// with a state that is not differentiated anywhere.
mf::core::PathSet identify_nonlinear_differential_variables(AnalysedSystem const& analysed);

}  // namespace corvanta::compiler::core
