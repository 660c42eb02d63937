#pragma once

#include <span>
#include <vector>

#include <gmock/gmock.h>

#include "corvanta_ds/dynamic_system_compiler.hpp"
#include "mf/system_builder.hpp"
#include "solver/evaluator.hpp"
#include "support/errors.hpp"

namespace test {

using corvanta::compiler::core::DynamicSystemCompiler;
using corvanta::compiler::core::DynamicSystemHandle;
using example::Evaluator;
using lang::core::make_matrix;
using lang::core::matrix_type;
using testing::AllOf;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pointwise;
using namespace mf::core;

template <class T>
std::vector<T> copy_of(std::span<T> elements) {
  return {elements.begin(), elements.end()};
}

inline std::vector<double> reals(Evaluator& evaluator, TvDsMethodId id) {
  return copy_of(evaluator.call(id).reals());
}

/// All elements of a matrix, column by column.
inline std::vector<double> dense(example::SparseMatrix const& matrix) {
  std::size_t const rows = matrix.pattern.numRows;
  std::vector<double> elements(rows * matrix.pattern.numColumns);
  matrix.forEach([&](std::size_t i, std::size_t j, double value) { elements.at(j * rows + i) = value; });
  return elements;
}

/// Calls all methods, and checks the size of each result against the counts of the record. The ranges of the
/// discrete values leave out `excludedRanges` real elements, those of values that exclude their range, which
/// the record does not count.
void expect_sizes_follow_counts(Evaluator& evaluator, std::size_t excludedRanges = 0);

/// A real column that is large enough for the constant table: `first`, `first + 1`, ...
inline Constant large_constant(double first) {
  return lang::core::Array<double>({12, 1}, [&](std::size_t i) { return first + i; });
}

/// The one equation x' = -x * x.
inline System decay() {
  SystemBuilder model;
  auto const x = model.variable("x", 3.0);
  model.equation(dot(x) + x * x);
  return model.system();
}

}  // namespace test
