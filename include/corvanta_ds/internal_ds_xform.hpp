#pragma once

#include "corvanta_ds/export.hpp"
#include "lang/external_function.hpp"
#include "method/subsystem_info.hpp"
#include "mf/search.hpp"
#include "mf/system.hpp"

namespace corvanta::compiler::core {

/// Gives a system the form in which it is compiled. Every compile runs it, so a caller need not.
///
/// The profiled stage "InternalDsXform.DecomposeSystem" turns each residual into a Join of three terms that
/// add up to it: the terms in time derivatives, those linear with constant coefficients, and the rest. An
/// equation that is linear while modes and discrete values stand still gains the flag "SWITCHED_LINEAR";
/// before that it gains "SLF" if it has no derivative and its coefficients, not all constant, rest on modes
/// and parameters alone. An observable flagged `decomposed` becomes a Join of its offset and its linear
/// term, and loses the rest. The stage "InternalDsXform.PreCompilationXform" follows.
class CORVANTA_DS_API InternalDsXform {
 public:
  /// `subsystemMethodInfos` gives the types of the values of subsystem instances.
  InternalDsXform(lang::core::ExternalFunctionResolver const& resolver,
                  SubsystemMethodInfos const& subsystemMethodInfos)
      : resolver_(resolver), subsystemMethodInfos_(subsystemMethodInfos) {}

  /// The transformed system. Both sets gain the continuous values of the derivative terms. `lvVariables`
  /// also gains those of each equation whose other terms are not linear with constant coefficients, and
  /// `slvVariables` those of each that is not even so with coefficients that rest on modes and parameters.
  ///
  /// Throws "UnsupportedMassMatrix" for an equation that is not affine in its derivatives, and a
  /// `mf::core::ModelError` for an ill-formed system or a derivative of anything but one of its own states.
  mf::core::System operator()(mf::core::System system, mf::core::PathSet& lvVariables,
                              mf::core::PathSet& slvVariables) const;

  /// The same, for a caller that needs neither set.
  mf::core::System operator()(mf::core::System system) const;

 private:
  lang::core::ExternalFunctionResolver resolver_;
  SubsystemMethodInfos subsystemMethodInfos_;
};

}  // namespace corvanta::compiler::core
