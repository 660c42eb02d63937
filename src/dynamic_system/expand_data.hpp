#pragma once

#include <vector>

#include "corvanta_ds/dynamic_system_compiler.hpp"
#include "dynamic_system/compile_settings.hpp"
#include "math/sparse_matrix.hpp"

namespace corvanta::compiler::core {

/// A derived system, and how to carry a simulation of its source over to it.
///
/// Its states are `matrix` times the source's selected observables, plus `offsets`. A state takes the
/// observable of its own path and element count, converted to that observable's `compUnit`; any other is
/// zero.
struct ExpandData {
  struct ParameterSystemUnsupported : qbf::Cloneable<ParameterSystemUnsupported, qbf::InternalException> {
    ParameterSystemUnsupported() : Cloneable("ParameterSystemUnsupported") {}
  };

  mf::core::System system;              ///< Empty if the source is a bundle.
  mf::core::SystemBundle systemBundle;  ///< Empty unless it is.
  math::core::SparseMatrix matrix{0, 0, 0};
  std::vector<double> offsets;
  std::vector<double> defaults;  ///< Of a parameter system: the values of all its real parameters, in order.
};

/// Expands `source` to what the getter gives, with the parameters in the source's order; to itself if the
/// getter is empty. Throws as `mf::core::AdjustDiagSys` does, and for units that do not fit.
ExpandData make_expand_data(mf::core::System const& source,
                            boost::function<mf::core::System()> const& systemGetter,
                            CompileSettings const& settings);

/// The same for a bundle, whose instances correspond by position. Throws if the derived one lacks any.
ExpandData make_bundle_expand_data(mf::core::SystemBundle const& source,
                                   boost::function<mf::core::SystemBundle()> const& bundleGetter,
                                   CompileSettings const& settings);

/// Expands `source` to its parameter system, whose further parameters follow the source's. Throws
/// `ParameterSystemUnsupported` if the getter is empty, and a `ModelError` that names a real parameter
/// without a value of its size.
ExpandData make_parameter_expand_data(mf::core::System const& source,
                                      boost::function<ParameterSystem()> const& parameterSystemGetter,
                                      CompileSettings const& settings);

}  // namespace corvanta::compiler::core
