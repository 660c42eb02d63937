/*
 * Checks the matrices qx, qu, qt and q1 that a context derives from the decomposed observables of
 * one small model. circuit makes the model, context_of analyses it, and rows_of turns the blocks
 * into rounded numbers by column name. An ordinary build has a row per state and sums products of
 * coefficients over the observables; a scalable build has a row per decomposed observable and
 * keeps the coefficients themselves.
 */
#include <cmath>

#include "contexts.hpp"
#include "mf/model_error.hpp"

namespace {

using namespace corvanta::compiler::core;
using namespace mf::core;
using namespace test;
using namespace testing;

/// A switch between the nodes x and y. In SI units its decomposed observables are
///   drop = 1000·x - 1000·y,   heat = 2·x + 3·u + 4·t + (5 + 273.15),   taps = [1 2; 3 4]·w + [x; x],
/// and source = u, which uses no state.
MixedValues circuit(bool isSwitched) {
  MixedValues m;
  m.equation(dot(m.x) + m.z);
  m.equation(isSwitched ? select(m.on, m.x - m.y, m.z) : m.z);
  Expression const load = m.intermediate("load", m.constant("two", 2.0) * m.x + 5);
  m.observable("drop", {ObservableFlag::decomposed, m.x - m.y, "kV"});
  m.observable("heat", {ObservableFlag::decomposed, load + 3 * m.u + 4 * m.t, "degC"});
  m.observable("plain", {.expression = m.z});
  m.observable("taps",
               {ObservableFlag::decomposed, matmul(lang::core::make_matrix(2, 2, {1, 3, 2, 4}), m.w) + m.x});
  m.observable("source", {ObservableFlag::decomposed, m.u});
  return m;
}

/// Checks that the blocks are constants, and gives them with the digits that a hand calculation has.
std::vector<Blocks> rows_of(std::vector<Derivatives> const& matrix) {
  std::vector<Blocks> rows;
  for (Derivatives const& row : matrix) {
    // The row is added before its blocks are read, so an empty row still holds its place.
    Blocks& blocks = rows.emplace_back();
    for (auto const& [column, block] : row) {
      // The reference is to the element stored in the map, so the rounding below changes the
      // result and not a copy.
      auto& elements = blocks[qbf::to_text(column)] = elements_of(block.get<Constant>());
      for (double& element : elements) element = std::round(element * 1e6) / 1e6;
    }
  }
  return rows;
}

std::string const t = qbf::to_text(Var(Time()));
using Rows = std::vector<Blocks>;

TEST(Regularization, AnOrdinaryBuildSumsProductsIntoOneRowPerState) {
  RegularizationData const data = context_of(circuit(true)).regularizationData();
  // One size per state, in the order x, y, z, w.
  EXPECT_THAT(data.rowSizes, ElementsAre(1, 1, 1, 2));
  // For x with itself, drop gives 1000² = 1e6, heat 2² = 4 and taps 1 + 1 = 2. For x with w, [1 1]
  // times [1 2; 3 4] is [4 6]. The row of z is empty, since only "plain" uses z and it is not
  // decomposed.
  EXPECT_EQ(rows_of(data.qx), (Rows{{{"x", {1e6 + 4 + 2}}, {"y", {-1e6}}, {"w", {4, 6}}},
                                    {{"x", {-1e6}}, {"y", {1e6}}},
                                    {},
                                    {{"x", {4, 6}}, {"w", {10, 14, 14, 20}}}}));
  // Only heat has both a state and an input: 2·3 = 6. source has no state and adds nothing.
  EXPECT_EQ(rows_of(data.qu), (Rows{{{"u", {6}}}, {}, {}, {}}));
  EXPECT_EQ(rows_of(data.qt), (Rows{{{t, {8}}}, {}, {}, {}}));
  // The offset of heat in kelvin is 5 + 273.15 = 278.15, times its factor 2 for x. Rows of states
  // without an offset hold explicit zeros.
  EXPECT_EQ(rows_of(data.q1), (Rows{{{t, {556.3}}}, {{t, {0}}}, {}, {{t, {0, 0}}}}));
}

TEST(Regularization, AnOrdinaryBuildWithoutASwitchedEquationHasEmptyRows) {
  RegularizationData const data = context_of(circuit(false)).regularizationData();
  // The sizes stay even though no row has a block.
  EXPECT_THAT(data.rowSizes, ElementsAre(1, 1, 1, 2));
  for (auto const& matrix : {data.qx, data.qu, data.qt, data.q1}) EXPECT_EQ(rows_of(matrix), Rows(4));
}

TEST(Regularization, AScalableBuildKeepsOneRowPerObservable) {
  MixedValues m = circuit(false);
  m.observable("inner", {ObservableFlag::decomposed, m.intermediate("port", 7 * m.sv), "mA"});
  RegularizationData const data = context_of(m, {.isScalable = true}).regularizationData();
  // The rows are drop, heat, taps, source and inner; only taps has two elements.
  EXPECT_THAT(data.rowSizes, ElementsAre(1, 1, 2, 1, 1));
  // The factors are in SI units: kV makes 1 into 1000, and mA makes the 7 of s.v, reached through
  // the intermediate "port", into 0.007.
  EXPECT_EQ(rows_of(data.qx), (Rows{{{"x", {1000}}, {"y", {-1000}}},
                                    {{"x", {2}}},
                                    {{"x", {1, 1}}, {"w", {1, 3, 2, 4}}},
                                    {},
                                    {{"s.v", {0.007}}}}));
  EXPECT_EQ(rows_of(data.qu), (Rows{{}, {{"u", {3}}}, {}, {{"u", {1}}}, {}}));
  EXPECT_EQ(rows_of(data.qt), (Rows{{}, {{t, {4}}}, {}, {}, {}}));
  EXPECT_EQ(rows_of(data.q1), (Rows{{{t, {0}}}, {{t, {278.15}}}, {{t, {0, 0}}}, {{t, {0}}}, {{t, {0}}}}));
}

TEST(Regularization, AnOffsetMustBeConstant) {
  MixedValues m = circuit(true);
  // p is a parameter, so the offset of x + p is not a constant and the build refuses it.
  m.observable("shifted", {ObservableFlag::decomposed, m.x + m.p});
  EXPECT_THROW(context_of(m), ModelError);
}

}  // namespace
