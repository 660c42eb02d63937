#include <cmath>
#include <limits>
#include <string>

#include "fixture.hpp"
#include "solver/ida_driver.hpp"

// Models driven across their events by the example's simulation, which follows docs/methods.md, "The order of
// the calls", against solutions worked out by hand.
namespace test {
namespace {

using example::Simulation;

double const infinity = std::numeric_limits<double>::infinity();

struct Checkpoint {
  double time;
  double x;  ///< The first state.
};

/// A ball dropped from 5 with g = 10 bounces first at 1 with the speed 10, and leaves the floor with e times
/// the speed that it met it with: it bounces again 2 e^k after its k-th bounce, and rises to 5 e^2k in
/// between. A state cannot be reset, so the height is a state and the speed an algebraic one, whose start and
/// starting time are discrete values that each bounce updates.
System bouncing_ball(double e = 0.5, ZcType::Type floor = ZcType::falling) {
  SystemBuilder model;
  Expression const t = Time();
  auto const h = model.variable("h", 5.0), v = model.variable("v");
  auto const v0 = model.value("v0", DiscreteExplicit{0.0, -e * v});
  auto const t0 = model.value("t0", DiscreteExplicit{0.0, t});
  model.equation(dot(h) - v);
  model.equation(v - v0 + 10 * (t - t0));
  model.zeroCrossing({h, floor});
  return model.system();
}

/// The tops of the ball's first `count` flights after a bounce, and the times of its first `count` bounces.
std::vector<Checkpoint> apexes(double e, int count) {
  std::vector<Checkpoint> tops;
  for (double k = 1, bounce = 1; k <= count; bounce += 2 * std::pow(e, k), ++k) {
    tops.push_back({bounce + std::pow(e, k), 5 * std::pow(e, 2 * k)});
  }
  return tops;
}
std::vector<double> bounces(double e, int count) {
  std::vector<double> times{1};
  for (int k = 1; k < count; ++k) times.push_back(times.back() + 2 * std::pow(e, k));
  return times;
}

/// x' = n, where n counts the hits of a sample time; and, if `crossingAtOne`, a crossing `time - 1` that
/// changes nothing by itself.
System counted_hits(double period, double offset, bool crossingAtOne = false) {
  SystemBuilder model;
  auto const x = model.variable("x");
  auto const hit = model.value("hit", SampleHit{period, offset});
  Expression const n = ValuePath("n");
  model.value("n", DiscreteExplicit{0.0, select(hit, n + 1, n)});
  model.equation(dot(x) - n);
  if (crossingAtOne) model.zeroCrossing({Time() - 1, ZcType::rising});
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

/// x' = d, where hits at 1, 2, 3 and 4 update d by a Join whose first slot, 1, is flagged before 2.5 and
/// whose second, 2, is flagged within 1 of 2.5. The first slot whose flag holds gives d: 1, 1, 2, and where
/// neither holds the first slot, 1.
System slots_of_a_join() {
  SystemBuilder model;
  auto const x = model.variable("x");
  model.value("hit", SampleHit{1, 1});
  Expression const t = Time();
  auto const d =
      model.value("d", DiscreteExplicit{0.0, Join(Expressions{1.0, t < 2.5, 2.0, abs(t - 2.5) < 1.0})});
  model.equation(dot(x) - d);
  return model.system();
}

/// x' = d from a million, with the relay d turning to -1 above a million and one, and to 1 below a million
/// less one: the switches come at 1, 3, 5, ... At a million a step of time moves x by less than one unit in
/// its last place, so the crossing stays exactly 0 for a while after its root, and the relation `x > level`
/// false.
System relay_at_a_million() {
  SystemBuilder model;
  auto const x = model.variable("x", 1e6);
  Expression const d = ValuePath("d");
  auto const high = model.mode("high", x > 1e6 + 1), low = model.mode("low", x < 1e6 - 1);
  model.value("d", DiscreteExplicit{1.0, select(high, -1.0, select(low, 1.0, d))});
  model.equation(dot(x) - d);
  model.zeroCrossing({x - (1e6 + 1), ZcType::rising});
  model.zeroCrossing({x - (1e6 - 1), ZcType::falling});
  return model.system();
}

/// x' = 1 from a million less one, through a million at 1 and then the next double above it, each watched by
/// a crossing. z' = a, where a turns to 1 once x is above the second level: from 1 on.
System two_crossings_at_a_million() {
  SystemBuilder model;
  auto const z = model.variable("z"), x = model.variable("x", 1e6 - 1);
  double const next = std::nextafter(1e6, 2e6);
  auto const a = model.value("a", DiscreteExplicit{0.0, select(x > next, 1.0, 0.0)});
  model.equation(dot(z) - a);
  model.equation(dot(x) - 1);
  model.zeroCrossing({x - 1e6, ZcType::rising});
  model.zeroCrossing({x - next, ZcType::rising});
  return model.system();
}

/// A charge of 100 that a current of 1e6 drains until it is gone, at 1e-4; then the current stops, and the
/// charge stays 0.
System drained_early() {
  SystemBuilder model;
  auto const q = model.variable("q", 100.0);
  auto const on = model.mode("on", q > 0.0);
  model.equation(dot(q) + select(on, 1e6, 0.0));
  model.zeroCrossing({q, ZcType::falling});
  return model.system();
}

/// x' = select(m, 1, -1) with m = y > 1 and the algebraic 0 = y - (x + 2). y starts at 0, but solved it is
/// 2, so m holds and x rises from 0.
System mode_on_an_algebraic_state() {
  SystemBuilder model;
  auto const x = model.variable("x"), y = model.variable("y");
  auto const m = model.mode("m", y > 1.0);
  model.equation(dot(x) - select(m, 1.0, -1.0));
  model.equation(y - (x + 2));
  return model.system();
}

/// x' = y with 0 = y - select(m, x + 3, x + 2) and the mode m = y > 1. Solved with m = 0, as y starts, y is
/// 2, which sets m; solved again, y is 3, which keeps it: x' = x + 3, and x = 3 (exp(t) - 1).
System mode_that_changes_its_algebraic_state() {
  SystemBuilder model;
  auto const x = model.variable("x"), y = model.variable("y");
  auto const m = model.mode("m", y > 1.0);
  model.equation(dot(x) - y);
  model.equation(y - select(m, x + 3, x + 2));
  return model.system();
}

/// x' = -x from the x that the initial equation `x - 3 = 0` gives: x = 3 exp(-t).
System decay_from_an_initial_equation() {
  SystemBuilder model;
  auto const x = model.variable("x");
  model.equation(dot(x) + x);
  model.initialEquation(x - 3);
  return model.system();
}

/// x' = -x and y' = 1 - y, and at the start x + y = 2 and y' = 0: so y = 1 and x = exp(-t).
System initial_equations_with_a_slope() {
  SystemBuilder model;
  auto const x = model.variable("x"), y = model.variable("y");
  model.equation(dot(x) + x);
  model.equation(dot(y) - 1 + y);
  model.initialEquation(x + y - 2);
  model.initialEquation(dot(y));
  return model.system();
}

/// x' = -x and y' = -y, both from 0, and one initial equation x + y = 2 for the two. The least change from
/// the initial values is x = y = 1; where x may not exceed 1/2 it is x = 1/2 and y = 3/2; where its initial
/// value is required, y takes all of it.
System shared_initial_equation(Range xRange = {-infinity, infinity},
                               Priority::Type xPriority = Priority::none) {
  SystemBuilder model;
  auto const x =
      model.value("x", Continuous{.initial_value = 0.0, .priority = xPriority, .initial_range = xRange});
  auto const y = model.variable("y");
  model.equation(dot(x) + x);
  model.equation(dot(y) + y);
  model.initialEquation(x + y - 2);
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

struct Case {
  std::string name;
  System system;
  std::vector<Checkpoint> checkpoints;
  std::vector<double> events;  ///< All of them, up to the last checkpoint.
  double tolerance;
  double start = 0;
};

/// A case is shown by its name, in the lists of tests too.
void PrintTo(Case const& c, std::ostream* out) { *out << c.name; }

class Events : public testing::TestWithParam<Case> {};

TEST_P(Events, FollowTheirSolutionsAcrossEvents) {
  Case const& c = GetParam();
  auto const system = DynamicSystemCompiler()(c.system);
  Evaluator evaluator(*system);
  evaluator.start({}, c.start);
  Simulation simulation(evaluator, {.relativeTolerance = 1e-10, .absoluteTolerance = 1e-12});
  for (Checkpoint const& checkpoint : c.checkpoints) {
    simulation.advance(checkpoint.time);
    EXPECT_NEAR(evaluator.states()[0], checkpoint.x, c.tolerance) << "at " << checkpoint.time;
  }
  EXPECT_THAT(simulation.eventTimes(), Pointwise(DoubleNear(c.tolerance), c.events));
}

std::vector<Case> cases() {
  double const lastSwitch = relay_switches().back();
  double const afterRelay = -2 + 3 * std::exp(-0.1);
  double const e = std::exp(1.0);
  return {
      {"BouncingBall", bouncing_ball(), apexes(0.5, 5), bounces(0.5, 5), 1e-10},
      {"BouncingBallOverItsFirstTenBounces", bouncing_ball(0.8), apexes(0.8, 10), bounces(0.8, 10), 1e-9},
      {"SampledFromTheStart", sampled_controller(0), {{3.2, controlled(0, 3.2)}}, hits(0, 3.2), 1e-9},
      {"SampledLater", sampled_controller(0.25), {{3.2, controlled(0.25, 3.2)}}, hits(0.25, 3.2), 1e-9},
      // Hits at 0.3, 0.4, ..., 0.9; 3 * 0.1 is one unit in the last place above the start.
      {"StartBetweenTwoDoublesOfAHit",
       counted_hits(0.1, 0),
       {{0.95, 2.45}},
       {0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9},
       1e-9,
       0.3},
      {"HitWithoutPeriodAhead", counted_hits(0, 0.5), {{1, 0.5}}, {0.5}, 1e-9},
      {"HitWithoutPeriodBeforeTheStart", counted_hits(-1, -1), {{1, 0}}, {}, 1e-9},
      {"CrossingOnAHit", counted_hits(1, 1, true), {{2.5, 2}}, {1, 2}, 1e-9},
      {"RelayThroughModes", relay(true), {{lastSwitch + 0.1, afterRelay}}, relay_switches(), 1e-8},
      {"RelayThroughADiscreteValue", relay(false), {{lastSwitch + 0.1, afterRelay}}, relay_switches(), 1e-8},
      {"JoinTakesTheFirstSlotWhoseFlagHolds",
       slots_of_a_join(),
       {{4.5, 1 + 1 + 2 + 0.5}},
       {1, 2, 3, 4},
       1e-9},
      {"RelayAtAMillion", relay_at_a_million(), {{5.5, 1e6 + 0.5}}, {1, 3, 5}, 1e-6},
      {"TwoCrossingsAtAMillion", two_crossings_at_a_million(), {{2, 1}}, {1}, 1e-8},
      {"SwitchWhereTheRelationHoldsWithEquality", switch_at_five(), {{10, 5}}, {5}, 1e-9},
      {"CurrentThatStopsEarly", drained_early(), {{1e-3, 0}}, {1e-4}, 1e-11},
      {"ModeOnAnAlgebraicState", mode_on_an_algebraic_state(), {{0.5, 0.5}}, {}, 1e-9},
      {"ModeThatChangesItsAlgebraicState",
       mode_that_changes_its_algebraic_state(),
       {{0.5, 3 * (std::exp(0.5) - 1)}},
       {},
       1e-8},
      {"DelayWithAHistoryOfTime", delayed_decay(), {{1, 0.5}, {2, -1.0 / 3}, {3, -3.0 / 8}}, {}, 1e-9},
      {"InitialEquation", decay_from_an_initial_equation(), {{1, 3 / e}}, {}, 1e-9},
      {"InitialEquationsWithASlope", initial_equations_with_a_slope(), {{1, 1 / e}}, {}, 1e-9},
      {"InitialEquationOfTwoStates", shared_initial_equation(), {{1, 1 / e}}, {}, 1e-9},
      {"InitialEquationWithinARange", shared_initial_equation({-1.0, 0.5}), {{1, 0.5 / e}}, {}, 1e-9},
      {"InitialEquationAndARequiredValue",
       shared_initial_equation({-infinity, infinity}, Priority::high),
       {{1, 0}},
       {},
       1e-9},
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

/// A ball whose bounces accumulate at 3, and one whose floor is watched in both directions, so that it
/// bounces again the moment it leaves the floor at 1.
TEST(Events, WhereTheyAccumulateAreAnErrorThatNamesTheTime) {
  for (auto const& [floor, expected] : {std::pair{ZcType::falling, "accumulate at t = 3:"},
                                        std::pair{ZcType::either, "accumulate at t = 1:"}}) {
    auto const system = DynamicSystemCompiler()(bouncing_ball(0.5, floor));
    Evaluator evaluator(*system);
    evaluator.start();
    Simulation simulation(evaluator, {.relativeTolerance = 1e-10, .absoluteTolerance = 1e-12});
    EXPECT_THAT(error_text<std::runtime_error>([&] { simulation.advance(4); }), HasSubstr(expected));
    EXPECT_GT(evaluator.states()[0], -1e-6) << "The ball is below its floor.";
  }
}

/// x' = 1 from 0, with asserts of each class that fail.
TEST(Asserts, ThatFailAreAnErrorThatNamesThemAndTheTime) {
  struct Case {
    char const* name;
    std::function<void(SystemBuilder&, Expression const& x, Expression const& p)> assertion;
    std::vector<char const*> expected;
  };
  Flags const initial{MFFlagStrings::initialFlag()};
  for (Case const &c : std::vector<Case>{
           {"parameter",
            [](auto&m, auto const&, auto const&p) { m.assertion({.pred = p > 0, .msg = u"p > 0"}); },
            {"parameter assert 0", "p > 0"}},
           {"initial",
            [&](auto&m, auto const&x, auto const&) {
              m.assertion({.pred = at(m.origin("start", "start.mdl", 4), x > 1), .flags = initial});
            },
            {"initial assert 0", "start.mdl", "t = 0"}},
           {"dynamic",
            [](auto&m, auto const&x, auto const&) {
              m.assertion({.pred = x < 0.5, .msg = u"x stays below a half"});
            },
            {"dynamic assert 0", "x stays below a half", "at t = 0.5"}},
       }) {
    SystemBuilder model;
    auto const x = model.variable("x"), p = model.parameter("p");
    model.equation(dot(x) - 1);
    c.assertion(model, x, p);
    auto const system = DynamicSystemCompiler()(model.system());
    Evaluator evaluator(*system);
    std::string const text = error_text<std::runtime_error>([&] {
      evaluator.start({.real = {-1}});
      Simulation(evaluator, {.maxStep = 0.01}).advance(1);
    });
    for (char const* part : c.expected) EXPECT_THAT(text, HasSubstr(part)) << c.name;
  }
}

}  // namespace
}  // namespace test
