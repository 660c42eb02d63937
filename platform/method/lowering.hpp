#pragma once

#include "exec/module.hpp"
#include "method/argument_layout.hpp"

namespace corvanta::compiler::core {

/// The function that computes the value of `method`, as `MethodCompiler` describes it. It holds on to no
/// expression. Throws a `ModelError` for what is ill-typed, undefined or cannot be compiled.
exec::core::Function lower(MethodBuildResult const& method, ArgumentLayout const& layout,
                           mf::core::Notes const& notes, ExternalFunctionResolver const& resolver);

}  // namespace corvanta::compiler::core
