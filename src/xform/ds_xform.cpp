/*
 * Runs a bundle through a basic check, a reordering and a pass over its asserts, in that order and
 * each under its own profiling label. A single system takes the same path, wrapped as the top
 * system of a fresh bundle with a context of its own.
 */
#include "corvanta_ds/ds_xform.hpp"

#include "mf/passes.hpp"
#include "qbf/instrument.hpp"

namespace corvanta::compiler::core {

using namespace mf::core;

SystemBundle DsXform::operator()(SystemBundle bundle, SystemBundleTransformContext& context) const {
  return xformImpl(std::move(bundle), context, false);
}

System DsXform::operator()(System system) const {
  SystemBundleTransformContext context;
  return xformImpl({.topSystem = std::move(system)}, context, true).topSystem;
}

SystemBundle DsXform::xformImpl(SystemBundle bundle, SystemBundleTransformContext& context,
                                bool singleSystem) const {
  qbf::run_profiled("DsXform.CheckBasic", [&] { CheckBasic{resolver_}(bundle, context); });
  qbf::run_profiled("DsXform.ReorderDiffAlg", [&] {
    ReorderDiffAlg const reorder;
    // For a single system, only the top system is reordered, and the new bundle holds nothing
    // else.
    bundle = singleSystem ? SystemBundle{.topSystem = reorder(bundle.topSystem)} : reorder(bundle, context);
  });
  qbf::run_profiled("DsXform.UniqueAsserts", [&] { bundle = UniqueAsserts()(std::move(bundle), context); });
  return bundle;
}

}  // namespace corvanta::compiler::core
