#pragma once

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/method_ids.h"
#include "method/sparse_pattern.hpp"
#include "support/compiled_methods.hpp"

namespace test {

using corvanta::compiler::core::SparseMatrixPOD;

/// The methods of a compiled system, however they are reached.
struct MethodCaller {
  /// The elements of a dense or sparse method, as doubles.
  std::function<std::vector<double>(TvDsMethodIdTag, MethodInputs const&)> values;
  /// The result of a pattern method; its element type is not read.
  std::function<SparseMatrixPOD(TvDsMethodIdTag)> pattern;
};

/// A matrix method that is the derivative of another method by one input.
struct DerivativeMethod {
  TvDsMethodIdTag id;
  TvDsMethodIdTag pattern;
  TvDsMethodIdTag of;
  TvDynamicSystemInputIdTag by;
};

/// The derivatives that every system has.
std::vector<DerivativeMethod> const& derivative_methods();
/// DPM and DPDXF, which have entries only in a parameter system.
std::vector<DerivativeMethod> const& parameter_difference_methods();

/// `inputs`, with the derived parameters that the methods compute from its parameters.
MethodInputs with_derived_parameters(MethodCaller const& methods, MethodInputs inputs);

/// The rows of a matrix, with `absent` where nothing is stored.
/// Throws unless the pattern is well formed and has as many entries as are given.
std::vector<std::vector<double>> dense_rows(SparseMatrixPOD const& pattern,
                                            std::vector<double> const& entries, double absent = 0);

/// Whether a derivative has the right shape and agrees with central differences at `point`, also where it
/// stores nothing. Every input of the point must have its full length. A failure names the entry.
testing::AssertionResult matches_differences(MethodCaller const& methods, MethodInputs const& point,
                                             DerivativeMethod const& derivative);
/// The same for all `derivative_methods`.
testing::AssertionResult matches_differences(MethodCaller const& methods, MethodInputs const& point);

}  // namespace test
