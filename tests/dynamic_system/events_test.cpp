#include <cmath>
#include <string>

#include "fixture.hpp"
#include "solver/ida_driver.hpp"

// Models driven across their events by the example's simulation, which follows docs/methods.md, "The order of
// the calls", against solutions worked out by hand.
namespace test {
namespace {

using example::Simulation;

/// A ball dropped from 5 with g = 10 bounces at 1, 2, 2.5, 2.75 and 2.875, and rises to 5 / 4^k after its
/// k-th bounce. A state cannot be reset, so the height is a state and the speed an algebraic one, whose start
/// and starting time are discrete values that each bounce updates.
System bouncing_ball() {
  SystemBuilder model;
  Expression const t = Time();
  auto const h = model.variable("h", 5.0), v = model.variable("v");
  auto const v0 = model.value("v0", DiscreteExplicit{0.0, -0.5 * v});
  auto const t0 = model.value("t0", DiscreteExplicit{0.0, t});
  model.equation(dot(h) - v);
  model.equation(v - v0 + 10 * (t - t0));
  model.zeroCrossing({h, ZcType::falling});
  return model.system();
}

/// x' = d - x under a controller that samples x as m at each hit of a sample time of 0.5 from `offset` on,
/// and sets d = 2 (1 - m) from the m of the hit before: two updates, one of which reads the other.
System sampled_controller(double offset) {
  SystemBuilder model;
  auto const x = model.variable("x");
  auto const hit = model.value("hit", SampleHit{0.5, offset});
  Expression const m = ValuePath("m"), d = ValuePath("d");
  model.value("m", DiscreteExplicit{0.0, select(hit, x, m)});
  model.value("d", DiscreteExplicit{0.0, select(hit, 2 * (1 - m), d)});
  model.equation(dot(x) - d + x);
  return model.system();
}

/// x' = 2 d - x from x = 0 and d = 1, where d turns to -1 above 1 and to 1 below -1. So x reaches 1 at
/// ln 2, and then takes ln 3 to go from one side to the other.
System relay(bool throughModes) {
  SystemBuilder model;
  auto const x = model.variable("x");
  Expression const d = ValuePath("d");
  if (throughModes) {
    auto const high = model.mode("high", x > 1.0), low = model.mode("low", x < -1.0);
    model.value("d", DiscreteExplicit{1.0, select(high, -1.0, select(low, 1.0, d))});
  } else {
    model.value("d", DiscreteExplicit{1.0, Join(Expressions{-1.0, x > 1.0, 1.0, x < -1.0})});
  }
  model.equation(dot(x) - 2 * d + x);
  model.zeroCrossing({x - 1, ZcType::rising});
  model.zeroCrossing({x + 1, ZcType::falling});
  return model.system();
}

/// x' = 1 while time <= 5, then 0. The crossing is found at 5, where the relation still holds.
System switch_at_five() {
  SystemBuilder model;
  auto const x = model.variable("x");
  auto const on = model.mode("on", Time() <= 5.0);
  model.equation(dot(x) - select(on, 1.0, 0.0));
  model.zeroCrossing({Time() - 5});
  return model.system();
}

/// x'(t) = -x(t - 1), with x = 1 + t until 0: x(1) = 1/2, x(2) = -1/3, x(3) = -3/8, integrating one delay
/// after another.
System delayed_decay() {
  SystemBuilder model;
  auto const x = model.variable("x", 1.0);
  auto const past = model.value("past", Delayed{x, 1.0, 1 + Time(), 1.0});
  model.equation(dot(x) + past);
  return model.system();
}

/// The exact x of the sampled controller at `end`: between hits x relaxes to the d that it holds.
double controlled(double offset, double end) {
  double x = 0, m = 0, d = 0, time = 0;
  for (double hit = offset; hit <= end; hit += 0.5) {
    x = d + (x - d) * std::exp(time - hit);
    time = hit;
    d = 2 * (1 - m);
    m = x;
  }
  return d + (x - d) * std::exp(time - end);
}

std::vector<double> hits(double offset, double end) {
  std::vector<double> times;
  for (double hit = offset; hit <= end; hit += 0.5) times.push_back(hit);
  return times;
}

std::vector<double> relay_switches() {
  std::vector<double> times{std::log(2.0)};
  for (int k = 1; k < 5; ++k) times.push_back(times.back() + std::log(3.0));
  return times;
}

struct Checkpoint {
  double time;
  double x;  ///< The first state.
};

struct Case {
  std::string name;
  System system;
  std::vector<Checkpoint> checkpoints;
  std::vector<double> events;  ///< All of them, up to the last checkpoint.
  double tolerance;
};

/// A case is shown by its name, in the lists of tests too.
void PrintTo(Case const& c, std::ostream* out) { *out << c.name; }

class Events : public testing::TestWithParam<Case> {};

TEST_P(Events, FollowTheirSolutionsAcrossEvents) {
  Case const& c = GetParam();
  auto const system = DynamicSystemCompiler()(c.system);
  Evaluator evaluator(*system);
  evaluator.start();
  Simulation simulation(evaluator, {.relativeTolerance = 1e-10, .absoluteTolerance = 1e-12});
  for (Checkpoint const& checkpoint : c.checkpoints) {
    simulation.advance(checkpoint.time);
    EXPECT_NEAR(evaluator.states()[0], checkpoint.x, c.tolerance) << "at " << checkpoint.time;
  }
  EXPECT_THAT(simulation.eventTimes(), Pointwise(DoubleNear(c.tolerance), c.events));
}

std::vector<Case> cases() {
  std::vector<Checkpoint> apexes;
  for (double k = 1, bounce = 1; k <= 5; bounce += std::pow(0.5, k - 1), ++k) {
    apexes.push_back({bounce + std::pow(0.5, k), 5 * std::pow(0.25, k)});
  }
  double const lastSwitch = relay_switches().back();
  double const afterRelay = -2 + 3 * std::exp(-0.1);
  return {
      {"BouncingBall", bouncing_ball(), apexes, {1, 2, 2.5, 2.75, 2.875}, 1e-10},
      {"SampledFromTheStart", sampled_controller(0), {{3.2, controlled(0, 3.2)}}, hits(0, 3.2), 1e-9},
      {"SampledLater", sampled_controller(0.25), {{3.2, controlled(0.25, 3.2)}}, hits(0.25, 3.2), 1e-9},
      {"RelayThroughModes", relay(true), {{lastSwitch + 0.1, afterRelay}}, relay_switches(), 1e-8},
      {"RelayThroughADiscreteValue", relay(false), {{lastSwitch + 0.1, afterRelay}}, relay_switches(), 1e-8},
      {"SwitchWhereTheRelationHoldsWithEquality", switch_at_five(), {{10, 5}}, {5}, 1e-9},
      {"DelayWithAHistoryOfTime", delayed_decay(), {{1, 0.5}, {2, -1.0 / 3}, {3, -3.0 / 8}}, {}, 1e-9},
  };
}

INSTANTIATE_TEST_SUITE_P(Models, Events, testing::ValuesIn(cases()),
                         [](testing::TestParamInfo<Case> const& info) { return info.param.name; });

TEST(Delays, NeedATimeThatIsPositive) {
  SystemBuilder model;
  auto const x = model.variable("x", 1.0);
  model.equation(dot(x) + model.value("now", Delayed{x, 0.0, 1.0, 1.0}));
  auto const system = DynamicSystemCompiler()(model.system());
  Evaluator evaluator(*system);
  evaluator.start();
  EXPECT_THAT(error_text<std::invalid_argument>([&] { Simulation{evaluator}; }),
              HasSubstr("not positive: 0"));
}

}  // namespace
}  // namespace test
