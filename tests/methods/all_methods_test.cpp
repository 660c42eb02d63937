/*
 * Compiles whole systems and checks the standard methods by their numbers and sparsity. Two tests
 * hand a broad model to a shared checker, with and without differences by parameters. The others
 * build small models in which each equation isolates one case, so that each element of the result
 * can be traced to one equation. Methods with a pattern are compared by structure, by position or
 * as a full matrix, and the rest as plain lists of values.
 */
#include "compiled_system.hpp"
#include "engine/method_name.hpp"
#include "support/all_methods_model.hpp"

namespace test {
namespace {

using namespace mf::core;

TEST(AllMethods, AreRightOnAModelThatGivesEachContent) {
  expect_all_methods(CompiledSystem(all_methods_model()).caller(), {residualTolerance});
}

TEST(AllMethods, IncludeTheDifferencesByParametersInAParameterSystem) {
  CompiledSystem const compiled(all_methods_model(), {.isParameterSystem = true});
  expect_all_methods(compiled.caller(), {residualTolerance, true});
}

TEST(AllMethods, AreEmptyForAnEmptySystem) {
  CompiledSystem const compiled(System{});
  // Walks through every method id, so a method added to the enumeration is covered without a
  // change here.
  for (int i = 0; i < TV_DS_NUM_METHODS; ++i) {
    auto const id = static_cast<TvDsMethodIdTag>(i);
    if (torvik_engine::is_pattern_method(id)) {
      EXPECT_EQ(compiled.structure(id), Rows()) << method_name(id);
    } else {
      EXPECT_EQ(compiled.values(id), Numbers()) << method_name(id);
    }
  }
}

TEST(AllMethods, TellWhatTheRunTimeParametersLeaveLinearInAScalableBuild) {
  SystemBuilder model;
  auto const x = model.variable("x"), y = model.variable("y");
  model.equation(model.parameter("tunable") * x - 1);
  model.equation(model.parameter("fixed") * y - 1);
  // Only "tunable" is listed as a run-time parameter. Its product with x therefore gives 0 in both
  // results, while the product of "fixed" and y still counts as linear and gives 1.
  CompiledSystem const compiled(model.system(), {.scalableBuildData = ScalableBuildData{{"tunable"}}});
  EXPECT_EQ(compiled.values(TV_DS_METHOD_EQ_SCALABLE_LINEAR), (Numbers{0, 1}));
  EXPECT_EQ(compiled.values(TV_DS_METHOD_SCALABLE_LV), (Numbers{0, 1}));
}

TEST(AllMethods, RefuseAContextOfAnotherType) {
  for (MethodBuildInfo const& method : method_registry_finish(method_registry())) {
    // The dependency holds a SizedValues, which no builder expects. Each must fail at the cast
    // rather than go on with a context of the wrong type.
    EXPECT_THROW(method.builder(System(), {SizedValues()}, {}), boost::bad_any_cast) << method.name;
  }
}

TEST(MassMatrix, VariesWhereItsCoefficientIsNotConstant) {
  SystemBuilder model;
  auto const a = model.variable("a"), b = model.variable("b"), c = model.variable("c"),
             e = model.variable("e");
  auto const d = model.value("d", DiscreteExplicit{1.0, a});
  // The coefficients are a constant, a parameter, a discrete value and a state.
  model.equation(2 * dot(a) - 1);
  model.equation(model.parameter("p") * dot(b) - 1);
  model.equation(d * dot(c) - 1);
  model.equation(e * dot(e) - 1);
  CompiledSystem const compiled(model.system());
  // Each equation contains the derivative of one state, its own, so the pattern is the diagonal.
  EXPECT_EQ(compiled.structure(TV_DS_METHOD_M_P),
            (Rows{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}));
  // Only the coefficient 2 of the first equation is a plain constant. A parameter counts as
  // varying, just as a discrete value and a state do.
  EXPECT_EQ(compiled.values(TV_DS_METHOD_VMM), (Numbers{0, 1, 1, 1}));
}

TEST(Residual, VariesWhereItsRemainderIsNotConstant) {
  SystemBuilder model;
  auto const a = model.variable("a"), b = model.variable("b"), c = model.variable("c"),
             e = model.variable("e");
  auto const d = model.value("d", DiscreteExplicit{1.0, a});
  // What is left of each equation in F is a constant, a function of a parameter, of a discrete value and of a
  // state.
  model.equation(dot(a) - 3);
  model.equation(dot(b) - sin(model.parameter("p")));
  model.equation(dot(c) - sin(d));
  model.equation(dot(e) - e * e);
  // The remainder of the first equation is the constant 3, which gives 0; the other three depend
  // on something that can change.
  EXPECT_EQ(CompiledSystem(model.system()).values(TV_DS_METHOD_VMF), (Numbers{0, 1, 1, 1}));
}

/// Past 16 blocks a sort may swap equal keys; those of one column must keep the order of their rows.
TEST(MassMatrix, KeepsTheRowsOfAColumnOfManyBlocksInOrder) {
  // The smallest count past 16.
  constexpr std::size_t n = 17;
  SystemBuilder model;
  Expressions states;
  for (std::size_t i = 0; i < n; ++i) states.push_back(model.variable("a" + std::to_string(i)));
  // Each equation but the first has a coefficient of its own state under the first state.
  model.equation(dot(states[0]) - 1);
  // Row i has the coefficient 1 in column i and the value of state i in column 0, so column 0
  // collects entries from all 17 equations.
  for (std::size_t i = 1; i < n; ++i) model.equation(dot(states[i]) + states[i] * dot(states[0]));
  MethodInputs point;
  // State i is i + 1, so each entry of column 0 has a different value and two swapped rows would
  // be noticed.
  for (std::size_t i = 0; i < n; ++i) point[TV_DS_INPUT_STATES].push_back(i + 1.0);
  CompiledSystem const compiled(model.system());

  SparseMatrixPOD expected{.columns = n, .rows = n};
  // Column 0 holds a block of every row, and each further column one on the diagonal.
  Numbers entries;
  Rows slopes;
  for (std::size_t i = 0; i < n; ++i) {
    expected.ir.push_back(static_cast<std::int32_t>(i));
    // Row 0 has the constant coefficient 1; row i has state i, which is i + 1 at this point.
    entries.push_back(i == 0 ? 1 : i + 1.0);
    // `slopes` has a row for each stored entry of the mass matrix and a column for each state.
    // Entry i of column 0 is state i itself, so its slope is 1 there and 0 elsewhere, while the
    // constant entry of row 0 has none.
    slopes.push_back(Numbers(n));
    if (i != 0) slopes.back()[i] = 1;
  }
  // Column 0 ends after 17 entries and each later column adds one, so the ends run 17, 18, up to
  // 33.
  for (std::size_t j = 1; j <= n; ++j) expected.jc.push_back(static_cast<std::int32_t>(n + j - 1));
  // The remaining 16 entries are the constant ones on the diagonal, so their rows of slopes are
  // all zero.
  for (std::size_t j = 1; j < n; ++j) {
    expected.ir.push_back(static_cast<std::int32_t>(j));
    entries.push_back(1);
    slopes.push_back(Numbers(n));
  }
  SparseMatrixPOD const pattern = compiled.pattern(TV_DS_METHOD_M_P);
  EXPECT_EQ(std::tie(pattern.rows, pattern.columns, pattern.jc, pattern.ir),
            std::tie(expected.rows, expected.columns, expected.jc, expected.ir));
  EXPECT_EQ(compiled.values(TV_DS_METHOD_M, point), entries);
  EXPECT_EQ(compiled.matrix(TV_DS_METHOD_DXM, TV_DS_METHOD_DXM_P, point), slopes);
}

TEST(ParameterDifferences, AreZeroWhereTheParameterIs) {
  SystemBuilder model;
  auto const x = model.variable("x");
  auto const p = model.parameter("p"), q = model.parameter("q");
  model.equation((3 * p + 5 * q) * dot(x) - 1);
  MethodInputs point;
  // p is 0 and q is 2, in the order in which they were added to the model.
  point[TV_DS_INPUT_REAL_PARAMETERS] = {0, 2};
  CompiledSystem const compiled(model.system(), {.isParameterSystem = true});
  // The coefficient of the derivative is 3 * p + 5 * q. For q the difference comes close to the
  // slope 5, within rounding, but for p it is exactly 0 rather than 3, because p itself is 0.
  EXPECT_THAT(compiled.values(TV_DS_METHOD_DPM, point),
              testing::ElementsAre(0, testing::DoubleNear(5, 1e-6)));
}

}  // namespace
}  // namespace test
