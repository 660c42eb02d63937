#include <cmath>

#include "fixture.hpp"
#include "solver/ida_driver.hpp"

// The transistor amplifier is integrated by its example program, which runs as a test too.
namespace test {
namespace {

// The problem "rober" of F. Mazzia and C. Magherini, Test Set for Initial Value Problem Solvers.
TEST(Integration, RobertsonReachesSixDigits) {
  SystemBuilder model;
  auto const k1 = model.parameter("k1"), k2 = model.parameter("k2"), k3 = model.parameter("k3");
  auto const y1 = model.variable("y1", 1.0), y2 = model.variable("y2"), y3 = model.variable("y3");
  model.equation(dot(y1) + k1 * y1 - k3 * y2 * y3);
  model.equation(dot(y2) - k1 * y1 + k3 * y2 * y3 + k2 * pow(y2, 2));
  model.equation(dot(y3) - k2 * pow(y2, 2));
  auto const system = DynamicSystemCompiler()(model.system());

  Evaluator evaluator(*system);
  evaluator.start({.real = {0.04, 3e7, 1e4}});
  auto const work = integrate(evaluator, 1e11, {.relativeTolerance = 1e-8, .absoluteTolerance = 1e-18});
  std::vector const published{0.2083340149701255e-7, 0.8333360770334713e-13, 0.9999999791665050};
  EXPECT_GE(example::correct_digits(evaluator.states(), published), 6);
  // The right Jacobian needs about 2,500; with a wrong one the solver still arrives, but slowly.
  EXPECT_LT(work.steps, 3000);
}

TEST(Integration, StartsFromInitialValuesThatReadOtherStates) {
  // c = a + 1 and a = 2 b, with b = 3: each call of X_INITIAL settles one more link of the chain.
  SystemBuilder model;
  Expression const a = ValuePath("a"), b = ValuePath("b");
  auto const c = model.variable("c", a + 1.0);
  model.variable("a", 2.0 * b);
  model.variable("b", 3.0);
  for (Expression const& x : {c, a, b}) model.equation(dot(x));
  auto const system = DynamicSystemCompiler()(model.system());

  Evaluator evaluator(*system);
  evaluator.start();
  EXPECT_THAT(evaluator.states(), testing::ElementsAre(7.0, 6.0, 3.0));
}

TEST(Integration, FollowsAStateDependentMassAndAnAlgebraicEquation) {
  // x = sqrt(1 + 2 u t), and z = x^2 + 3 t + sin t.
  SystemBuilder model;
  Expression const t = Time();
  auto const x = model.variable("x", 1.0), z = model.variable("z", 1.0);
  model.equation(x * dot(x) - model.input("u"));
  model.equation(z - x * x - 3 * t - sin(t));
  auto const system = DynamicSystemCompiler()(model.system());

  Evaluator evaluator(*system);
  evaluator.start();
  evaluator.inputs()[0] = 4;
  EXPECT_THAT(consistent_slope(evaluator), Pointwise(DoubleNear(1e-5), {4.0, 12.0}));
  integrate(evaluator, 1);
  EXPECT_THAT(copy_of(evaluator.states()), Pointwise(DoubleNear(1e-5), {3.0, 12 + std::sin(1.0)}));
}

TEST(Integration, StopsWithTheErrorOfAMethod) {
  SystemBuilder model;
  auto const level = model.variable("level", 1.0);
  model.equation(dot(level) + exp(Assertion(level, level > 0, "The tank is empty.")));
  auto const system = DynamicSystemCompiler()(model.system());

  Evaluator evaluator(*system);
  evaluator.start();
  EXPECT_THAT(error_text<qbf::MessageException>([&] { integrate(evaluator, 10); }),
              HasSubstr("The tank is empty."));
}

}  // namespace
}  // namespace test
