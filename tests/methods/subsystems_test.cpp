/*
 * Checks that a parent system passes on the methods of its instances and places its own derivative
 * entries in the right columns. Instances are compiled first and handed to the parent by the name
 * of their system; the parent's rows and columns come first, then those of each instance in order
 * of declaration. The fixture couples a parent to two instances of one cell, with empty instances
 * in between that must not shift anything.
 */
#include "compiled_system.hpp"
#include "support/all_methods_model.hpp"

namespace test {
namespace {

using namespace mf::core;

TEST(Subsystems, EveryMethodOfAnInstanceComesThroughItsParents) {
  CompiledSystem const nothing(System{}), everything(all_methods_model());
  SystemBuilder middle;
  middle.instance("before", {"Nothing"});
  middle.instance("all", {"Everything"});
  middle.instance("after", {"Nothing"});
  // The wrapper gets pointers to its subsystems, so nothing and everything are declared before it
  // and outlive it. The full model then lies two levels below the top, between empty neighbours.
  CompiledSystem const wrapper(middle.system(), {{{"Nothing", &nothing}, {"Everything", &everything}}});
  SystemBuilder top;
  top.instance("wrapper", {"Wrapper"});
  expect_all_methods(CompiledSystem(top.system(), {{{"Wrapper", &wrapper}}}).caller(), {residualTolerance});
}

System cell() {
  SystemBuilder model;
  auto const a = model.variable("a");
  auto const v = model.variable("v", lang::core::make_matrix(2, 1, {0, 0}));
  auto const u = model.input("u");
  // The term 7 * a has a constant coefficient, which the test of the matrix A finds again as the 7
  // in rows 2 and 5.
  model.equation(a * Time() * dot(a) - (7 * a + u * u * Time()));
  model.equation(dot(v) - v * v * a);
  model.constraint(a * a - 1);
  model.output("y", a * u);
  return model.system();
}

/// Its states are x, then a and v of the first cell, then those of the second; its rows use both cells.
System parent() {
  SystemBuilder model;
  auto const x = model.variable("x"), u = model.input("u");
  // An instance without states must not hide the columns of those that follow.
  model.instance("lead", {"Nothing"});
  auto const first = model.instance("first", {"Cell"});
  model.instance("gap", {"Nothing"});
  auto const second = model.instance("second", {"Cell"});
  // Elements count from 0, so v1 is the second element of v in the second cell, which is the last
  // of the seven states, column 6.
  auto const a = first["a"], v1 = element(second["v"], 1);
  auto const product = model.intermediate("product", a * v1);
  auto const on = model.mode("on", second["a"] > 0);

  model.equation(product * dot(x) - (2 * x + 3 * a + 5 * v1 + sin(product) * u * Time()));
  model.equation(select(on, x, 2 * x));
  model.constraint(x - v1);
  model.initialEquation(product * dot(x) - product * x);
  model.value("late", Delayed{.expr = x, .tau = product * u, .hist = 0.0, .taumax = 1.0});
  model.output("y", select(on, a * a, 0.0));
  model.observable("blend", {ObservableFlag::decomposed, 2 * x + 3 * a});
  return model.system();
}

struct CoupledSubsystems : testing::Test {
  // Members are built in this order and destroyed in reverse, so the subsystems exist for as long
  // as the compiled parent that points to them.
  CompiledSystem const nothing{System()}, cells{cell()};
  CompiledSystem const compiled{parent(), {{{"Nothing", &nothing}, {"Cell", &cells}}}};
};

TEST_F(CoupledSubsystems, DerivativesHoldTheParentsEntriesInTheColumnsOfItsInstances) {
  MethodInputs point;
  point[TV_DS_INPUT_TIME] = {0.5};
  // The states are x = 0.3, then a = 1.1 and v = (-0.7, 0.9), then a = 1.7 and v = (0.4, -1.3).
  // The mode must be 1 to agree with 1.7 > 0, and y of the parent is then 1.1 * 1.1. The inputs 2,
  // 3 and 5 belong to the parent and the two cells, hence 1.1 * 3 and 1.7 * 5.
  point[TV_DS_INPUT_STATES] = {0.3, 1.1, -0.7, 0.9, 1.7, 0.4, -1.3};
  point[TV_DS_INPUT_INPUTS] = {2, 3, 5};
  point[TV_DS_INPUT_MODES] = {1};
  point[TV_DS_INPUT_DELAYED] = {0};
  EXPECT_TRUE(matches_differences(compiled.caller(), point));
  EXPECT_EQ(compiled.values(TV_DS_METHOD_Y, point), (Numbers{1.1 * 1.1, 1.1 * 3, 1.7 * 5}));
  EXPECT_EQ(compiled.matrix(TV_DS_METHOD_DXCER, TV_DS_METHOD_DXCER_P, point)[0],
            (Numbers{1, 0, 0, 0, 0, 0, -1}));
}

TEST_F(CoupledSubsystems, SoDoTheConstantMatricesAndTheTotalDerivatives) {
  Rows const a = compiled.matrix(TV_DS_METHOD_A, TV_DS_METHOD_A_P);
  EXPECT_EQ(a[0], (Numbers{2, 3, 0, 0, 0, 0, 5}));
  EXPECT_EQ(a[2], (Numbers{0, 7, 0, 0, 0, 0, 0}));
  EXPECT_EQ(a[5], (Numbers{0, 0, 0, 0, 7, 0, 0}));
  EXPECT_EQ(compiled.matrix(TV_DS_METHOD_QX, TV_DS_METHOD_QX_P)[0], (Numbers{4, 6, 0, 0, 0, 0, 0}));
  // The pattern marks both elements of v, columns 5 and 6, although the equation reads one of
  // them. In the next row column 4 is set because the mode depends on a of the second cell; MDXY_P
  // keeps such entries alone.
  EXPECT_EQ(compiled.structure(TV_DS_METHOD_TDXF_P)[0], (Numbers{1, 1, 0, 0, 0, 1, 1}));
  EXPECT_EQ(compiled.structure(TV_DS_METHOD_TDXF_P)[1], (Numbers{1, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(compiled.structure(TV_DS_METHOD_TDXY_P)[0], (Numbers{0, 1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(compiled.structure(TV_DS_METHOD_MDXY_P)[0], (Numbers{0, 0, 0, 0, 1, 0, 0}));
}

}  // namespace
}  // namespace test
