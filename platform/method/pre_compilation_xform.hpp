#pragma once

#include "method/types.hpp"
#include "mf/typing.hpp"

namespace corvanta::compiler::core {

/// Makes every derived parameter computable from the parameters alone.
///
/// Methods read derived parameters from their inputs, but those that fill these inputs cannot. So where one
/// derived parameter rests on another, directly or through intermediates, it is given intermediates that
/// compute the other afresh. They follow the system's values; nothing else changes.
class PreCompilationXform {
 public:
  /// The transform needs no types, and so keeps neither argument.
  PreCompilationXform(ExternalFunctionResolver const&, mf::core::SubsystemSymbolTyper const&) {}

  /// Throws a `ModelError` for an undefined path or a cycle that a derived parameter reaches.
  mf::core::System operator()(mf::core::System system) const;
};

}  // namespace corvanta::compiler::core
