/*
 * Runs typing, sorting, evaluation, extraction and differentiation on expressions that are heavily
 * shared, very deep or very long. Each is affine in x with a known slope and offset, so results
 * are checked with simple arithmetic. A separate test differentiates one deep sum by a great many
 * variables. A pass that recurses per level or revisits shared nodes would show up as a stack
 * overflow or an endless run.
 */
#include <gmock/gmock.h>

#include "mf/extract.hpp"
#include "mf/passes.hpp"
#include "mf/variability.hpp"
#include "support/large_expressions.hpp"
#include "support/point.hpp"

namespace mf::core {
namespace {

using testing::ElementsAre;

void check(test::LargeExpression const& large) {
  SystemBuilder model;
  Expression const x = model.variable("x");
  Expression const e = large.build(model, x);
  Values const values = model.system().values;
  SystemBuilder twin;
  // The second build makes its own nodes, so equality has to compare structure without expanding
  // what is shared.
  EXPECT_TRUE(e == large.build(twin, x));
  // Printing must abbreviate, as the full text could be enormous.
  EXPECT_LT(qbf::to_text(e).size(), 1000U);

  ExpressionType const types = system_types(values, {});
  EXPECT_TRUE(types(e).isScalar());
  EXPECT_EQ(system_variabilities(values)(e), variability::Id::continuous);
  EXPECT_EQ(SortValues()(values).size(), values.size());

  test::Point point{values};
  point.set(x, 3.0);
  EXPECT_THAT(point(e), ElementsAre(3 * large.slope + large.offset));

  for (bool const isShortcut :
       {false, true}) {  // Inline pieces and inline derivatives, in place of named ones.
    auto factory = SecondaryVariableFactory::build(model.system(), "new");
    auto const isX = [&](Expression const& atom) { return atom == x; };
    auto const isFreeOfX = contains_expression(isX, values, false, ce_intermediate_propagator());
    // Confirms that x is found inside e; otherwise the extractor could take the entire expression
    // as a coefficient.
    EXPECT_FALSE(isFreeOfX(e));
    auto const parts = system_extractor(values, types, isFreeOfX, isX, factory, isShortcut, false)(e);
    VarSet const byX{*as_variable(x)};
    Differentiate d =
        system_differentiator(values, factory, isShortcut ? VarSet() : byX, {}, true, false, {});
    // Sets the variables for both rounds, because the shortcut round built the differentiator with
    // an empty set.
    d.vars(byX);
    Derivatives blocks = d(e * e);
    d.simplifyDerivatives(blocks);

    // The results may refer to variables the factory created, so the point needs values that
    // include them.
    point.values = factory.incorporateCopy(values);
    // The derivative of e * e is 2 * slope * e. With slope 2, offset 1 and x = 3, the three
    // entries are 1, 6 and 28.
    EXPECT_THAT(
        point(column({*parts.offset, *parts.linear, blocks.at(*as_variable(x))})),
        ElementsAre(large.offset, 3 * large.slope, 2 * large.slope * (3 * large.slope + large.offset)));
  }
}

TEST(Scale, SharedDeepAndLongExpressionsNeedNeitherStackNorExponentialTime) {
  for (auto const& large : test::large_expressions()) {
    SCOPED_TRACE(large.name);
    check(large);
  }
}

TEST(Scale, ADeepSumOfDifferentVariablesIsDifferentiatedInLinearTime) {
  SystemBuilder model;
  VarSet variables;
  Expression sum = 0.0;
  for (int i = 0; i < 100'000; ++i) {
    Expression const x = model.variable("x" + std::to_string(i));
    variables.insert(*as_variable(x));
    // Alternating the side that holds the partial sum makes the tree deep through left and right
    // operands alike. Even indices are subtracted, so x4 has the derivative -1.
    sum = i % 2 == 0 ? sum - x : x + sum;
  }
  Differentiate d;
  d.expressionType(system_types(model.system(), {}));
  d.vars(variables);
  Derivatives const blocks = d(sum);
  EXPECT_EQ(blocks.size(), variables.size());
  EXPECT_EQ(blocks.at(Var(ValuePath("x4"))), Expression(-1.0));
}

}  // namespace
}  // namespace mf::core
