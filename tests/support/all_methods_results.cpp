/*
 * Holds a point and the results worked out by hand from the model's formulas, and compares the
 * compiled methods with them. The numbers of the point carry the names of the model's values, so
 * the tables can repeat its formulas. The main check goes through the tables of values, flags,
 * matrices and patterns, then tests the derivative methods against differences, and records the
 * ids it has covered. Their number must equal the number of methods, so a new method fails the
 * test until something here checks it.
 */
#include <cmath>
#include <limits>
#include <set>

#include <gmock/gmock.h>

#include "engine/tables.h"
#include "method/types.hpp"
#include "support/all_methods_model.hpp"

namespace test {
namespace {

using corvanta::compiler::core::method_name;
using Numbers = std::vector<double>;
using Rows = std::vector<Numbers>;

// The point. What the engine holds between events differs from what the methods would give it, so that a
// method which computes such a value instead of reading it is found out.
constexpr double t = 0.5, startTime = 0.25, u = 0.25, g0 = 2, g1 = -3;
// No comparison in the model is close to switching here: x - u is 0.5, x - z is -1.25 and s - u is
// -0.125. That is far more than the steps of about 1e-6 with which the derivatives are checked.
constexpr double x = 0.75, v0 = 1.5, v1 = -0.5, z = 2, w = -1.25, s = 0.125, c = 0.375;
constexpr double d = 1.75, hidden = 3, e0 = 0.625, e1 = -2, count = 4, armed = 1;
// The methods would give other values: on is s > u, so 0; gear is twice, so 6; held is x * u + 30
// = 30.1875; latched is x < z, so 1; and the signal behind late is x * z = 1.5.
constexpr double on = 1, gear = 5, tick = 1, held = 0.875, latched = 0, late = -1.5;
constexpr double enabled = 1, n = 3, k = 2, p = 1.25, q = -0.5, r = 2 * p * q;

constexpr double inf = std::numeric_limits<double>::infinity();
/// An entry of a matrix that is not stored.
constexpr double _ = std::numeric_limits<double>::quiet_NaN();

// A vector takes one place for each of its elements. Stored values enter as the numbers of the
// point and not as their formulas: gated gives v and not 2 * v because on is 1, and the crossing
// of v subtracts gear = 5, which gives -3.5 and -5.5.
std::vector<std::pair<TvDsMethodIdTag, Numbers>> expected_values(double tolerance) {
  // An intermediate has no slot among the inputs, so a method has to work it out. Here it is 0.75
  // * 1.5 = 1.125, which makes the sixth element of F 3 * 1.125 - 1 = 2.375.
  double const flux = x * v0;
  return {
      {TV_DS_METHOD_F,
       {p * p * std::sin(x) * u * d + x * z + late * late * t + flux * u, r * v0 * x + e0 * e0,
        r * v1 * x + e1 * e1, -x, q * w, 3 * flux - 1, -7}},
      {TV_DS_METHOD_CER, {x * z - w, v0 * v0 - 1, v1 * v1 - 1}},
      {TV_DS_METHOD_ICR, {-u * z * d, v0 - p * e0, v1 - p * e1}},
      {TV_DS_METHOD_X_INITIAL, {p, 1, 2, 3, 4, 5, 6}},
      {TV_DS_METHOD_X_RANGE_MIN, {-p, -inf, -inf, -inf, -inf, -inf, -inf}},
      {TV_DS_METHOD_X_RANGE_MAX, {2, inf, inf, inf, inf, inf, inf}},
      {TV_DS_METHOD_X_TOLERANCE, Numbers(7, tolerance)},
      {TV_DS_METHOD_EQ_TOLERANCE, Numbers(7, tolerance)},

      {TV_DS_METHOD_Y, {x * x * u + t * t * z, v0, v1}},
      {TV_DS_METHOD_LOG,
       {x * x * u + t * t * z, v0, v1, 2 * x + z + 3 * u + 4 * t + 5, x + 2 * z, v0 * v0, v1 * v1}},
      {TV_DS_METHOD_OBS_INITIAL, {q, 1, 4}},
      {TV_DS_METHOD_OBS, {x + 2 * z, v0 * v0, v1 * v1}},
      {TV_DS_METHOD_OBS_EXPAND, {x + 2 * z, v0 * v0, v1 * v1}},

      {TV_DS_METHOD_MODE, {0, 2 * n}},
      {TV_DS_METHOD_ZC, {t - startTime - held, v0 - gear, v1 - gear, 1}},
      {TV_DS_METHOD_CACHE_REAL, {x * u + 30}},
      {TV_DS_METHOD_CACHE_NON_REAL, {1}},
      {TV_DS_METHOD_SAMPLE_OFFSET, {0.125}},
      {TV_DS_METHOD_SAMPLE_PERIOD, {0.5}},
      {TV_DS_METHOD_D_INITIAL_REAL, {q, 8, 9, 10}},
      {TV_DS_METHOD_D_INITIAL_NON_REAL, {n, enabled}},
      {TV_DS_METHOD_D_RANGE_MIN, {q, -inf, -inf}},
      {TV_DS_METHOD_D_RANGE_MAX, {7, inf, inf}},
      {TV_DS_METHOD_UPDATE1_REAL, {d + x, held, e0 * t, e1 * t}},
      {TV_DS_METHOD_UPDATE2_REAL, {2 * d, held, e0 * t, e1 * t}},
      {TV_DS_METHOD_UPDATE1_NON_REAL, {count + n, 0}},
      {TV_DS_METHOD_UPDATE2_NON_REAL, {count * count, 0}},

      {TV_DS_METHOD_TAU, {x * x + u * u * t}},
      {TV_DS_METHOD_DELAY_SIGNAL, {x * z}},
      {TV_DS_METHOD_DELAY_HISTORY, {q}},
      {TV_DS_METHOD_TAU_MAX, {10}},

      {TV_DS_METHOD_DERIVED_LOGICAL, {0}},
      {TV_DS_METHOD_DERIVED_INTEGER, {2 * n}},
      {TV_DS_METHOD_DERIVED_INDEX, {k + 1}},
      {TV_DS_METHOD_DERIVED_REAL, {p * q, r}},
  };
}

// VMM has a flag for each stored entry of M, column by column: the column of x holds p * p + x * u
// + d * t, 1 and 2, and the two constants have 0. The update flags follow tick = 1 and x < u = 0.
// An assertion's flag is the value of its condition, so the stored latched = 0 makes the second
// dynamic one 0 although x < z holds.
std::vector<std::pair<TvDsMethodIdTag, Numbers>> expected_flags() {
  return {
      {TV_DS_METHOD_VMM, {1, 0, 0, 1, 1, 1, 1, 1, 1}},

      {TV_DS_METHOD_VMF, {1, 1, 1, 1, 1, 1, 0}},
      {TV_DS_METHOD_SLF, {0, 0, 0, 1, 1, 0, 0}},
      {TV_DS_METHOD_EQ_NONLINEAR, {1, 1, 1, 1, 1, 0, 0}},
      {TV_DS_METHOD_EQ_SWITCHED_LINEAR, {0, 0, 0, 1, 1, 0, 0}},
      {TV_DS_METHOD_EQ_PARAMETER_LINEAR, {0, 0, 0, 0, 1, 0, 0}},
      {TV_DS_METHOD_EQ_SCALABLE_LINEAR, {0, 0, 0, 0, 0, 0, 0}},

      {TV_DS_METHOD_LV, {0, 0, 0, 0, 0, 0, 1}},
      {TV_DS_METHOD_SLV, {0, 0, 0, 0, 1, 0, 1}},
      {TV_DS_METHOD_NLDV, {1, 0, 0, 0, 0, 0, 0}},
      {TV_DS_METHOD_SCALABLE_LV, {0, 0, 0, 0, 0, 0, 0}},

      {TV_DS_METHOD_ICR_INIT_MODE, {TV_INIT_REQUIRED, TV_INIT_PREFERRED, TV_INIT_PREFERRED}},
      {TV_DS_METHOD_ICR_RESERVED, {0, 0, 0}},
      {TV_DS_METHOD_ICR_LINEAR, {0, 1, 1}},
      {TV_DS_METHOD_OBS_LINEAR, {1, 0, 0}},

      {TV_DS_METHOD_UPDATE1_REAL_FLAG, {1, 0, 0, 0}},
      {TV_DS_METHOD_UPDATE2_REAL_FLAG, {0, 0, 0, 0}},
      {TV_DS_METHOD_UPDATE1_NON_REAL_FLAG, {0, 0}},
      {TV_DS_METHOD_UPDATE2_NON_REAL_FLAG, {1, 0}},
      {TV_DS_METHOD_ASSERT_DYNAMIC, {1, 0}},
      {TV_DS_METHOD_ASSERT_PARAMETER, {0, 1}},
      {TV_DS_METHOD_ASSERT_INITIAL, {1}},
  };
}

// The entries of a sparse result and their places come from two methods, so both ids are needed to
// lay it out as rows. In the rows, _ is a place outside the pattern, while 0 is an entry that is
// stored and has the value 0.
struct Matrix {
  TvDsMethodIdTag id;
  TvDsMethodIdTag pattern;
  Rows rows;
};

// clang-format off
/// The states are x, v0, v1, z, w, s and c; the inputs u, g0 and g1.
std::vector<Matrix> expected_matrices() {
  // A row without stored entries, for the matrices that have a column for each of the seven
  // states.
  Numbers const none(7, _);
  return {
      {TV_DS_METHOD_M, TV_DS_METHOD_M_P, {{p * p + x * u + d * t, 0,  x,  _, _, _, _},
                                          {1,                     v0, 0,  _, _, _, _},
                                          {2,                     0,  v1, _, _, _, _},
                                          none, none, none, none}},
      {TV_DS_METHOD_A, TV_DS_METHOD_A_P, {{-2, _, _, _,  _, _, _},
                                          {_,  1, 3, _,  _, _, _},
                                          {_,  2, 4, _,  _, _, _},
                                          {_,  _, _, 1,  _, _, _},
                                          {-1, _, _, _,  _, _, _},
                                          {_,  _, _, -2, _, 1, _},
                                          {_,  _, _, _,  _, _, 1}}},
      {TV_DS_METHOD_B, TV_DS_METHOD_B_P,
       {{3, _, _}, {_, 5, 0}, {_, 0, 5}, {_, _, _}, {_, _, _}, {_, _, _}, {-1, _, _}}},
      {TV_DS_METHOD_C, TV_DS_METHOD_C_P, {{4}, {_}, {_}, {_}, {_}, {_}, {_}}},
      // The first equation uses flux too, but is not affine in it.
      {TV_DS_METHOD_DNF, TV_DS_METHOD_DNF_P, {{_}, {_}, {_}, {_}, {_}, {3}, {_}}},
      {TV_DS_METHOD_ICRM, TV_DS_METHOD_ICRM_P, {{x * d + 1, _, _, _, _, _, _}, none, none}},
      // The transposed coefficients of the states in 2 x + z + 3 u + 4 t + 5, times each of its coefficients.
      {TV_DS_METHOD_QX, TV_DS_METHOD_QX_P,
       {{4, _, _, 2, _, _, _}, none, none, {2, _, _, 1, _, _, _}, none, none, none}},
      {TV_DS_METHOD_QU, TV_DS_METHOD_QU_P,
       {{6, _, _}, {_, _, _}, {_, _, _}, {3, _, _}, {_, _, _}, {_, _, _}, {_, _, _}}},
      {TV_DS_METHOD_QT, TV_DS_METHOD_QT_P, {{8}, {_}, {_}, {4}, {_}, {_}, {_}}},
      {TV_DS_METHOD_Q1, TV_DS_METHOD_Q1_P, {{10}, {_}, {_}, {5}, {_}, {_}, {_}}},
  };
}

// These methods have a pattern but no entries to compare. A use of one element counts for the
// whole vector: s + 3 * flux - drop - 1 needs v0 alone, yet its row names both elements of v. The
// output gated depends on s and u through the mode on; MDXY and MDUY show this part by itself, and
// TDXY adds v.
std::vector<std::pair<TvDsMethodIdTag, std::vector<std::string>>> expected_structures() {
  return {
      {TV_DS_METHOD_TDUF_P,   {"u..",     ".gg",     ".gg",     "u..",     "...",     "...",     "u.."}},
      {TV_DS_METHOD_TDXF_P,   {"xvvz...", "xvv....", "xvv....", "x..z.s.", "x...w..", "xvvz.s.", "......c"}},
      {TV_DS_METHOD_TDUICR_P, {"u..",     "...",     "..."}},
      {TV_DS_METHOD_MDUY_P,   {"...",     "u..",     "u.."}},
      {TV_DS_METHOD_MDXY_P,   {".......", ".....s.", ".....s."}},
      {TV_DS_METHOD_TDUY_P,   {"u..",     "u..",     "u.."}},
      {TV_DS_METHOD_TDXY_P,   {"x..z...", ".vv..s.", ".vv..s."}},
  };
}
// clang-format on

/// Each row as the names of the columns in which it has an entry.
std::vector<std::string> picture(SparseMatrixPOD const& pattern) {
  // Three columns stand for the inputs u, g0 and g1; otherwise the columns are taken as the seven
  // states.
  std::string const names = pattern.columns == 3 ? "ugg" : "xvvzwsc";
  std::vector<std::string> lines;
  // Stored entries are all given the value 1, so a column is named wherever the pattern has a
  // place, whatever number a method would put there.
  for (Numbers const& row : dense_rows(pattern, Numbers(pattern.ir.size(), 1))) {
    std::string& line = lines.emplace_back();
    for (std::size_t j = 0; j < row.size(); ++j) line += row[j] != 0 ? names.at(j) : '.';
  }
  return lines;
}

// The sizes must agree, and an element may be off by 1e-14. Two NaNs count as equal, so a place
// marked _ has to be absent from the pattern, and a stored 0 there fails.
auto is_near(Numbers const& expected) {
  return testing::Pointwise(testing::NanSensitiveDoubleNear(1e-14), expected);
}

void expect_matrix(MethodCaller const& methods, Matrix const& expected) {
  Rows const rows =
      dense_rows(methods.pattern(expected.pattern), methods.values(expected.id, all_methods_point()), _);
  // The loop uses one index for both lists, so a different number of rows has to end this check
  // first. The assertion leaves this function alone, and the caller goes on with the next matrix.
  ASSERT_EQ(rows.size(), expected.rows.size()) << method_name(expected.id);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_THAT(rows[i], is_near(expected.rows[i])) << method_name(expected.id) << ", row " << i;
  }
}

void expect_derivative(MethodCaller const& methods, DerivativeMethod const& derivative) {
  // An empty pattern would agree with differences that are all 0 and so prove nothing, which is
  // why it is refused.
  EXPECT_FALSE(methods.pattern(derivative.pattern).ir.empty()) << method_name(derivative.id);
  EXPECT_TRUE(matches_differences(methods, all_methods_point(), derivative));
}

// Without a parameter system, these methods keep their shape but store nothing. DPM is then 9 by
// 2, with a row for each stored entry of M and a column each for p and q.
void expect_only_the_shape(MethodCaller const& methods, DerivativeMethod const& derivative) {
  MethodInputs const point = all_methods_point();
  Rows const zeros(methods.values(derivative.of, point).size(), Numbers(point[derivative.by].size()));
  // No entries are passed, so dense_rows throws if the pattern has a place for one.
  EXPECT_EQ(dense_rows(methods.pattern(derivative.pattern), {}), zeros) << method_name(derivative.id);
  EXPECT_EQ(methods.values(derivative.id, point), Numbers()) << method_name(derivative.id);
}

}  // namespace

MethodInputs all_methods_point() {
  MethodInputs point;
  point[TV_DS_INPUT_NON_REAL_DISCRETES] = {count, armed};
  point[TV_DS_INPUT_MODES] = {on, gear};
  point[TV_DS_INPUT_TIME] = {t};
  point[TV_DS_INPUT_INPUTS] = {u, g0, g1};
  point[TV_DS_INPUT_STATES] = {x, v0, v1, z, w, s, c};
  point[TV_DS_INPUT_REAL_DISCRETES] = {d, hidden, e0, e1};
  point[TV_DS_INPUT_SAMPLE_HITS] = {tick};
  point[TV_DS_INPUT_REAL_CACHES] = {held};
  point[TV_DS_INPUT_NON_REAL_CACHES] = {latched};
  point[TV_DS_INPUT_DELAYED] = {late};
  point[TV_DS_INPUT_START_TIME] = {startTime};
  point[TV_DS_INPUT_LOGICAL_PARAMETERS] = {enabled};
  point[TV_DS_INPUT_INTEGER_PARAMETERS] = {n};
  point[TV_DS_INPUT_INDEX_PARAMETERS] = {k};
  point[TV_DS_INPUT_REAL_PARAMETERS] = {p, q};
  // Unlike the modes and caches, the derived parameters agree with what their methods give: 0 for
  // !enabled, 6 for n + n and 3 for k + 1. The differences by p and q compute them anew, so with
  // other numbers here the derivative and the difference would belong to different points.
  point[TV_DS_INPUT_LOGICAL_DERIVED] = {0};
  point[TV_DS_INPUT_INTEGER_DERIVED] = {2 * n};
  point[TV_DS_INPUT_INDEX_DERIVED] = {k + 1};
  point[TV_DS_INPUT_REAL_DERIVED] = {p * q, r};
  return point;
}

void expect_all_methods(MethodCaller const& methods, AllMethodsBuild const& build) {
  std::set<TvDsMethodIdTag> checked;
  // Both tables pair an id with a dense list of numbers, so one loop serves them. The tolerance
  // comes from the build because it fills all seven elements of two of the results.
  for (auto const& table : {expected_values(build.residualTolerance), expected_flags()}) {
    for (auto const& [id, expected] : table) {
      EXPECT_THAT(methods.values(id, all_methods_point()), is_near(expected)) << method_name(id);
      checked.insert(id);
    }
  }
  for (Matrix const& matrix : expected_matrices()) {
    expect_matrix(methods, matrix);
    checked.insert({matrix.id, matrix.pattern});
  }
  for (auto const& [id, expected] : expected_structures()) {
    EXPECT_EQ(picture(methods.pattern(id)), expected) << method_name(id);
    checked.insert(id);
  }
  for (DerivativeMethod const& derivative : derivative_methods()) {
    expect_derivative(methods, derivative);
    checked.insert({derivative.id, derivative.pattern});
  }
  // The same methods are tested in either build: against differences if it is a parameter system,
  // and for an empty result of the right shape if not.
  for (DerivativeMethod const& difference : parameter_difference_methods()) {
    (build.isParameterSystem ? expect_derivative : expect_only_the_shape)(methods, difference);
    checked.insert({difference.id, difference.pattern});
  }
  // The tables cover 35 values, 22 flags, 10 matrices with their patterns, 7 patterns alone, and
  // 22 derivatives with their patterns: 35 + 22 + 20 + 7 + 44 = 128. As the ids are in a set, one
  // that is listed twice counts once and cannot make up for a missing one.
  EXPECT_EQ(checked.size(), TV_DS_NUM_METHODS);
}

}  // namespace test
