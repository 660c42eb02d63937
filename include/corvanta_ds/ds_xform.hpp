#pragma once

#include "corvanta_ds/export.hpp"
#include "lang/external_function.hpp"
#include "mf/bundle_transform.hpp"

namespace corvanta::compiler::core {

/// Prepares a model for compilation, in three profiled stages:
///  1. "DsXform.CheckBasic" refuses an ill-formed model with a `mf::core::ModelError` that gives the origin;
///  2. "DsXform.ReorderDiffAlg" moves the differentiated variables and their equations to the front;
///  3. "DsXform.UniqueAsserts" drops repeated asserts.
class CORVANTA_DS_API DsXform {
 public:
  /// `resolver` finds the external functions of the model; it may be empty if there are none.
  explicit DsXform(lang::core::ExternalFunctionResolver const& resolver) : resolver_(resolver) {}

  /// Transforms every system of a bundle. All three stages get `context`.
  mf::core::SystemBundle operator()(mf::core::SystemBundle bundle,
                                    mf::core::SystemBundleTransformContext& context) const;

  /// Transforms a system that has no subsystem instances.
  mf::core::System operator()(mf::core::System system) const;

  /// What both calls do. With `singleSystem` the whole bundle is checked, but only its top system is kept.
  mf::core::SystemBundle xformImpl(mf::core::SystemBundle bundle,
                                   mf::core::SystemBundleTransformContext& context, bool singleSystem) const;

 private:
  lang::core::ExternalFunctionResolver resolver_;
};

}  // namespace corvanta::compiler::core
