/*
 * Checks derivative methods against central differences of the methods they differentiate. A
 * derivative is described by four ids: its entries, its pattern, the method it is taken of and the
 * input it is taken by. The check lays the sparse result out as dense rows, moves one item of the
 * input at a time, and compares column by column. It reports the first entry that is too far off.
 */
#include "support/method_checks.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "method/types.hpp"

namespace test {
namespace {

using corvanta::compiler::core::method_name;

/// The central difference, and how far rounding may have moved it.
struct Difference {
  // The slope, (above - below) / (2 * step).
  double value;
  // Added to the permitted error, since dividing by a small step magnifies rounding: a result of 1
  // with a step of 1e-6 gets 1e-13 / 1e-6 = 1e-7.
  double noise;
};

std::vector<Difference> differences(MethodCaller const& methods, MethodInputs const& point,
                                    DerivativeMethod const& derivative, std::size_t column) {
  // The step grows with the item, so that it is not lost in rounding when added to a large one,
  // and is at least 1e-6: 0.75 gives 1e-6 and -3 gives 3e-6.
  double const step = 1e-6 * std::max(1.0, std::abs(point[derivative.by][column]));
  auto const valuesAt = [&](double offset) {
    MethodInputs moved = point;
    moved[derivative.by][column] += offset;
    // A parameter also acts through the parameters derived from it. Without new values for these,
    // the difference would miss that part of the slope, such as the effect of p through r = 2 * p
    // * q.
    if (derivative.by == TV_DS_INPUT_REAL_PARAMETERS) moved = with_derived_parameters(methods, moved);
    return methods.values(derivative.of, moved);
  };
  std::vector<double> const above = valuesAt(step), below = valuesAt(-step);
  std::vector<Difference> result;
  for (std::size_t i = 0; i < above.size(); ++i) {
    result.push_back({(above[i] - below[i]) / (2 * step), 1e-13 * std::abs(above[i]) / step});
  }
  return result;
}

}  // namespace

// Pastes the four ids together: DERIVATIVE(DXM, M, STATES) gives the methods DXM, DXM_P and M and
// the input STATES, each with its prefix.
#define DERIVATIVE(id, of, by) \
  { TV_DS_METHOD_##id, TV_DS_METHOD_##id##_P, TV_DS_METHOD_##of, TV_DS_INPUT_##by }

std::vector<DerivativeMethod> const& derivative_methods() {
  // clang-format off
  static std::vector<DerivativeMethod> const methods{
      DERIVATIVE(DXM, M, STATES),       DERIVATIVE(DDM, M, REAL_DISCRETES),
      DERIVATIVE(DUM, M, INPUTS),       DERIVATIVE(DTM, M, TIME),
      DERIVATIVE(DXF, F, STATES),       DERIVATIVE(DDF, F, REAL_DISCRETES),
      DERIVATIVE(DUF, F, INPUTS),       DERIVATIVE(DTF, F, TIME),
      DERIVATIVE(DWF, F, DELAYED),      DERIVATIVE(DXCER, CER, STATES),
      DERIVATIVE(DXICR, ICR, STATES),   DERIVATIVE(DDICR, ICR, REAL_DISCRETES),
      DERIVATIVE(DXICRM, ICRM, STATES), DERIVATIVE(DDICRM, ICRM, REAL_DISCRETES),
      DERIVATIVE(DXY, Y, STATES),       DERIVATIVE(DUY, Y, INPUTS),     DERIVATIVE(DTY, Y, TIME),
      DERIVATIVE(DXTAU, TAU, STATES),   DERIVATIVE(DUTAU, TAU, INPUTS), DERIVATIVE(DTTAU, TAU, TIME)};
  // clang-format on
  return methods;
}

// DPDXF differentiates a derivative. When the differentiated method is sparse, as M and DXF are,
// its stored entries are the rows of the result.
std::vector<DerivativeMethod> const& parameter_difference_methods() {
  static std::vector<DerivativeMethod> const methods{DERIVATIVE(DPM, M, REAL_PARAMETERS),
                                                     DERIVATIVE(DPDXF, DXF, REAL_PARAMETERS)};
  return methods;
}

#undef DERIVATIVE

// Each result is put into the inputs before the next call, so a later group is computed with the
// new values of the earlier ones. The caller's inputs stay as they are, since the function works
// on a copy.
MethodInputs with_derived_parameters(MethodCaller const& methods, MethodInputs inputs) {
  inputs[TV_DS_INPUT_LOGICAL_DERIVED] = methods.values(TV_DS_METHOD_DERIVED_LOGICAL, inputs);
  inputs[TV_DS_INPUT_INTEGER_DERIVED] = methods.values(TV_DS_METHOD_DERIVED_INTEGER, inputs);
  inputs[TV_DS_INPUT_INDEX_DERIVED] = methods.values(TV_DS_METHOD_DERIVED_INDEX, inputs);
  inputs[TV_DS_INPUT_REAL_DERIVED] = methods.values(TV_DS_METHOD_DERIVED_REAL, inputs);
  return inputs;
}

// The entries are stored by column: those of column j are at jc[j] up to, but not including, jc[j
// + 1]. With jc = {0, 1, 3}, ir = {1, 0, 1} and entries 5, 6, 7, the rows are {absent, 6} and {5,
// 7}.
std::vector<std::vector<double>> dense_rows(SparseMatrixPOD const& pattern,
                                            std::vector<double> const& entries, double absent) {
  auto const& jc = pattern.jc;
  // The length of jc is tested first, so that front() and back() are not called on an empty list.
  // The other tests keep the loops below within ir and entries.
  if (jc.size() != pattern.columns + 1 || jc.front() != 0 || !std::ranges::is_sorted(jc) ||
      static_cast<std::size_t>(jc.back()) != pattern.ir.size() || pattern.ir.size() != entries.size()) {
    throw std::logic_error("The column starts, the rows and the entries of a matrix do not agree.");
  }
  std::vector<std::vector<double>> rows(pattern.rows, std::vector<double>(pattern.columns, absent));
  for (std::size_t j = 0; j < pattern.columns; ++j) {
    for (auto k = jc[j]; k < jc[j + 1]; ++k) {
      // Rows must strictly ascend within a column, which also rules out a place that is stored
      // twice, where the second entry would replace the first. The first entry of a column has no
      // predecessor to compare with.
      if (k > jc[j] && pattern.ir[k] <= pattern.ir[k - 1]) throw std::logic_error("The rows do not ascend.");
      rows.at(pattern.ir[k])[j] = entries[k];
    }
  }
  return rows;
}

testing::AssertionResult matches_differences(MethodCaller const& methods, MethodInputs const& point,
                                             DerivativeMethod const& derivative) {
  SparseMatrixPOD const pattern = methods.pattern(derivative.pattern);
  std::size_t const rowCount = methods.values(derivative.of, point).size();
  // The point has to list the whole input, because its length is taken as the number of columns.
  std::size_t const columnCount = point[derivative.by].size();
  // The loops below index the matrix by these two counts, so a wrong shape has to end the check
  // here.
  if (pattern.rows != rowCount || pattern.columns != columnCount) {
    return testing::AssertionFailure() << method_name(derivative.id) << " is " << pattern.rows << " by "
                                       << pattern.columns << ", not " << rowCount << " by " << columnCount;
  }
  auto const matrix = dense_rows(pattern, methods.values(derivative.id, point));
  for (std::size_t j = 0; j < columnCount; ++j) {
    std::vector<Difference> const column = differences(methods, point, derivative, j);
    for (std::size_t i = 0; i < rowCount; ++i) {
      // An entry may be off by 1e-6 * (1 + |expected|) + noise, so the bound is relative for large
      // slopes and absolute near 0. For a slope of 2 and a noise of 1e-7 it is 3.1e-6.
      auto const [expected, noise] = column[i];
      // Written so that a NaN fails.
      if (std::abs(matrix[i][j] - expected) <= 1e-6 * (1 + std::abs(expected)) + noise) continue;
      return testing::AssertionFailure() << method_name(derivative.id) << '(' << i << ", " << j << ") is "
                                         << matrix[i][j] << ", but the difference is " << expected;
    }
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult matches_differences(MethodCaller const& methods, MethodInputs const& point) {
  // Stops at the first derivative that fails. The differences by parameters are not part of this
  // list and have to be checked separately.
  for (DerivativeMethod const& derivative : derivative_methods()) {
    if (auto result = matches_differences(methods, point, derivative); !result) return result;
  }
  return testing::AssertionSuccess();
}

}  // namespace test
