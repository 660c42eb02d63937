#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "fixture.hpp"
#include "solver/ida_driver.hpp"

// Models driven across their events by the example's simulation, which follows docs/methods.md, "The order of
// the calls", against solutions worked out by hand.
namespace test {
namespace {

using example::Simulation;

double const infinity = std::numeric_limits<double>::infinity();

double ulp(double t) { return std::nextafter(t, infinity) - t; }

struct Checkpoint {
  double time;
  double x;  ///< The first state.
};

/// A ball dropped from 5 with g = 10 bounces first at 1 with the speed 10, and leaves the floor with e times
/// the speed that it met it with, an expression that may read the number n of bounces before. A state cannot
/// be reset, so the height is a state and the speed an algebraic one, whose start and starting time are
/// discrete values that each bounce updates.
System bouncing_ball(Expression const& e = 0.5, ZcType::Type floor = ZcType::falling) {
  SystemBuilder model;
  Expression const t = Time(), n = ValuePath("n");
  auto const h = model.variable("h", 5.0), v = model.variable("v");
  auto const v0 = model.value("v0", DiscreteExplicit{0.0, -e * v});
  auto const t0 = model.value("t0", DiscreteExplicit{0.0, t});
  model.value("n", DiscreteExplicit{0.0, n + 1});
  model.equation(dot(h) - v);
  model.equation(v - v0 + 10 * (t - t0));
  model.zeroCrossing({h, floor});
  return model.system();
}

/// The restitution e of the k-th bounce, k from 1.
using Restitution = std::function<double(int)>;
Restitution steady(double e) {
  return [=](int) { return e; };
}
/// e is 0.5 for `halvings` bounces, and 1.5 after them: as `bouncing_ball(halving_then_growing(halvings))`.
Restitution halving_then_growing(int halvings) {
  return [=](int k) { return k <= halvings ? 0.5 : 1.5; };
}
Expression halving_then_growing_e(int halvings) { return select(ValuePath("n") < halvings, 0.5, 1.5); }

/// The tops of the ball's first `count` flights after a bounce, and the times of its first `count` bounces:
/// after the k-th, at the speed v, it rises for v / 10 to v^2 / 20, and bounces again 2 v / 10 later.
std::vector<Checkpoint> apexes(Restitution const& e, int count) {
  std::vector<Checkpoint> tops;
  double bounce = 1, speed = 10;
  for (int k = 1; k <= count; ++k) {
    speed *= e(k);
    tops.push_back({bounce + speed / 10, speed * speed / 20});
    bounce += 2 * speed / 10;
  }
  return tops;
}
std::vector<double> bounces(Restitution const& e, int count) {
  std::vector<double> times{1};
  double speed = 10;
  for (int k = 1; k < count; ++k) {
    speed *= e(k);
    times.push_back(times.back() + 2 * speed / 10);
  }
  return times;
}

/// x' = n, where n counts the hits of a sample time; and, if `crossing` is given, a crossing `time -
/// crossing` that changes nothing by itself.
System counted_hits(double period, double offset, std::optional<double> crossing = {}) {
  SystemBuilder model;
  auto const x = model.variable("x");
  auto const hit = model.value("hit", SampleHit{period, offset});
  Expression const n = ValuePath("n");
  model.value("n", DiscreteExplicit{0.0, select(hit, n + 1, n)});
  model.equation(dot(x) - n);
  if (crossing) model.zeroCrossing({Time() - *crossing, ZcType::rising});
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
/// a crossing, the second of type `second`. z' = a, where a turns to 1 once x is above the second level: from
/// 1 on.
System two_crossings_at_a_million(ZcType::Type second) {
  SystemBuilder model;
  auto const z = model.variable("z"), x = model.variable("x", 1e6 - 1);
  double const next = std::nextafter(1e6, 2e6);
  auto const a = model.value("a", DiscreteExplicit{0.0, select(x > next, 1.0, 0.0)});
  model.equation(dot(z) - a);
  model.equation(dot(x) - 1);
  model.zeroCrossing({x - 1e6, ZcType::rising});
  model.zeroCrossing({x - next, second});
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

/// x' = 2 while x > 1 and 1 otherwise, from x = 1, with the crossing x - 1 rising: it is 0 at the start and
/// leaves it upward, which is an event, so x = 1 + 2 t.
System leaves_zero_at_the_start() {
  SystemBuilder model;
  auto const x = model.variable("x", 1.0);
  auto const up = model.mode("up", x > 1.0);
  model.equation(dot(x) - select(up, 2.0, 1.0));
  model.zeroCrossing({x - 1, ZcType::rising});
  return model.system();
}

/// x' = d from 0 at a million, with a relay d that turns to -1 above 1.5e-5 and to 1 below -1.5e-5: it
/// switches every 30 microseconds.
double const relayLevel = 1.5e-5;
System fast_relay() {
  SystemBuilder model;
  auto const x = model.variable("x");
  Expression const d = ValuePath("d");
  auto const high = model.mode("high", x > relayLevel), low = model.mode("low", x < -relayLevel);
  model.value("d", DiscreteExplicit{1.0, select(high, -1.0, select(low, 1.0, d))});
  model.equation(dot(x) - d);
  model.zeroCrossing({x - relayLevel, ZcType::rising});
  model.zeroCrossing({x + relayLevel, ZcType::falling});
  return model.system();
}
/// The switches of the fast relay up to `after` the million, and its x there.
std::vector<double> fast_relay_switches(double after) {
  std::vector<double> times;
  for (double k = 0; relayLevel * (2 * k + 1) <= after; ++k) times.push_back(1e6 + relayLevel * (2 * k + 1));
  return times;
}
double fast_relay_x(double after) {
  double const since = after - relayLevel * (2 * static_cast<double>(fast_relay_switches(after).size()) - 1);
  return fast_relay_switches(after).size() % 2 == 1 ? relayLevel - since : since - relayLevel;
}

/// Hits every 0.1 from 0.05 set t0, at first -1, to the time, and x = t - t0, with the crossing x rising:
/// each hit leaves x at 0, give or take its rounding, and rising, which is an event at once. y' = n, where n
/// counts those events: n = k from the k-th on, at 0.05 + 0.1 (k - 1).
System cascade_at_hits() {
  SystemBuilder model;
  auto const y = model.variable("y"), x = model.variable("x");
  auto const hit = model.value("hit", SampleHit{0.1, 0.05});
  Expression const t0 = ValuePath("t0"), n = ValuePath("n");
  model.value("t0", DiscreteExplicit{-1.0, select(hit, Time(), t0)});
  model.value("n", DiscreteExplicit{0.0, select(hit, n, n + 1)});
  model.equation(dot(y) - n);
  model.equation(x - (Time() - t0));
  model.zeroCrossing({x, ZcType::rising});
  return model.system();
}
std::vector<double> cascade_events(double end) {
  std::vector<double> times;
  for (int k = 0; 0.05 + 0.1 * k <= end; ++k) {
    times.push_back(0.05 + 0.1 * k);
    times.push_back(times.back());
  }
  return times;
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
  double start = 0;
  /// An error that no tolerance makes smaller, where a double resolves the time only coarsely.
  double floor = 0;
};

/// A case is shown by its name, in the lists of tests too.
void PrintTo(Case const& c, std::ostream* out) { *out << c.name; }

/// Each case runs at these tolerances, relative and absolute alike.
std::vector<double> const tolerances{1e-6, 1e-8, 1e-10, 1e-12};

/// IDA bounds the error of each step by the tolerance, relative to the value and to 1, and the error of a
/// solution is that of its steps added up: at 1e-10 it came to 24 tolerances and at 1e-12 to 240, on the
/// relay through five restarts. So a solution may be off by 40 tolerances, and by no less than 4e-10.
double bound(Case const& c, double tolerance, double value) {
  double const tolerances = 40, least = 4e-10;
  return (tolerances * tolerance + least) * std::max(1.0, std::abs(value)) + c.floor;
}

class Events : public testing::TestWithParam<std::tuple<Case, double>> {};

TEST_P(Events, FollowTheirSolutionsAcrossEvents) {
  auto const& [c, tolerance] = GetParam();
  auto const system = DynamicSystemCompiler()(c.system);
  Evaluator evaluator(*system);
  evaluator.start({}, c.start);
  Simulation simulation(evaluator, {.relativeTolerance = tolerance, .absoluteTolerance = tolerance});
  for (Checkpoint const& checkpoint : c.checkpoints) {
    simulation.advance(checkpoint.time);
    EXPECT_NEAR(evaluator.states()[0], checkpoint.x, bound(c, tolerance, checkpoint.x))
        << "at " << checkpoint.time;
  }
  double const last = c.events.empty() ? 0 : c.events.back();
  EXPECT_THAT(simulation.eventTimes(), Pointwise(DoubleNear(bound(c, tolerance, last)), c.events));
}

/// The times of the hits of a period from `offset`, up to `end`.
std::vector<double> hits(double offset, double end, double period = 0.5) {
  std::vector<double> times;
  for (double k = 0; offset + k * period <= end; ++k) times.push_back(offset + k * period);
  return times;
}

std::vector<Case> cases() {
  double const lastSwitch = relay_switches().back();
  double const afterRelay = -2 + 3 * std::exp(-0.1);
  double const e = std::exp(1.0);
  double const dayTime = 1.7e9;
  return {
      {"BouncingBall", bouncing_ball(), apexes(steady(0.5), 5), bounces(steady(0.5), 5)},
      {"BouncingBallOverThirtyBounces", bouncing_ball(0.8), apexes(steady(0.8), 30),
       bounces(steady(0.8), 30)},
      // The gaps halve 16 times, to 3e-5, and then grow again.
      {"BouncingBallWhoseBouncesHalveThenGrow", bouncing_ball(halving_then_growing_e(16)),
       apexes(halving_then_growing(16), 24), bounces(halving_then_growing(16), 24)},
      {"SampledFromTheStart", sampled_controller(0), {{3.2, controlled(0, 3.2)}}, hits(0, 3.2)},
      {"SampledLater", sampled_controller(0.25), {{3.2, controlled(0.25, 3.2)}}, hits(0.25, 3.2)},
      // At 1.7e9 a double resolves 2.4e-7 s, and x' reaches 21.
      {"SampledAtATimeOfDay",
       counted_hits(0.1, 0),
       {{dayTime + 2.05, 0.1 * 210 + 21 * 0.05}},
       hits(dayTime, dayTime + 2.05, 0.1),
       dayTime,
       1e-4},
      // Hits at 0.3, 0.4, ..., 0.9; 3 * 0.1 is one unit in the last place above the start.
      {"StartBetweenTwoDoublesOfAHit",
       counted_hits(0.1, 0),
       {{0.95, 2.45}},
       {0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9},
       0.3},
      {"HitWithoutPeriodAhead", counted_hits(0, 0.5), {{1, 0.5}}, {0.5}},
      {"HitWithoutPeriodBeforeTheStart", counted_hits(-1, -1), {{1, 0}}, {}},
      // Two units in the last place before the start: the hit is due there.
      {"HitWithoutPeriodJustBeforeTheStart", counted_hits(0, 0.3 - 2 * ulp(0.3)), {{1, 0.7}}, {0.3}, 0.3},
      {"CrossingOnAHit", counted_hits(1, 1, 1.0), {{2.5, 2}}, {1, 2}},
      {"CrossingJustAfterAHit", counted_hits(1, 1, 1 + 2 * ulp(1)), {{2.5, 2}}, {1, 2}},
      {"CrossingJustBeforeAHit", counted_hits(1, 1, 1 - 2 * ulp(1)), {{2.5, 2}}, {1, 2}},
      {"EveryHitSetsOffAnEventAtOnce",
       cascade_at_hits(),
       {{10, 0.1 * 4950 + 100 * 0.05}},
       cascade_events(10)},
      {"RelayThroughModes", relay(true), {{lastSwitch + 0.1, afterRelay}}, relay_switches()},
      {"RelayThroughADiscreteValue", relay(false), {{lastSwitch + 0.1, afterRelay}}, relay_switches()},
      // At a million IDA places a root to within 2.2e-8 s, and each of 33 switches may come that late.
      {"FastRelayAtAMillion",
       fast_relay(),
       {{1e6 + 1e-3, fast_relay_x(1e-3)}},
       fast_relay_switches(1e-3),
       1e6,
       1e-6},
      {"JoinTakesTheFirstSlotWhoseFlagHolds", slots_of_a_join(), {{4.5, 1 + 1 + 2 + 0.5}}, {1, 2, 3, 4}},
      {"RelayAtAMillion", relay_at_a_million(), {{5.5, 1e6 + 0.5}}, {1, 3, 5}},
      {"TwoCrossingsAtAMillion", two_crossings_at_a_million(ZcType::rising), {{2, 1}}, {1}},
      {"TwoCrossingsAtAMillionTheSecondEither", two_crossings_at_a_million(ZcType::either), {{2, 1}}, {1}},
      {"SwitchWhereTheRelationHoldsWithEquality", switch_at_five(), {{10, 5}}, {5}},
      {"CrossingThatLeavesZeroAtTheStart", leaves_zero_at_the_start(), {{1, 3}}, {0}},
      {"CurrentThatStopsEarly", drained_early(), {{1e-3, 0}}, {1e-4}},
      {"ModeOnAnAlgebraicState", mode_on_an_algebraic_state(), {{0.5, 0.5}}, {}},
      {"ModeThatChangesItsAlgebraicState",
       mode_that_changes_its_algebraic_state(),
       {{0.5, 3 * (std::exp(0.5) - 1)}},
       {}},
      {"DelayWithAHistoryOfTime", delayed_decay(), {{1, 0.5}, {2, -1.0 / 3}, {3, -3.0 / 8}}, {}},
      {"InitialEquation", decay_from_an_initial_equation(), {{1, 3 / e}}, {}},
      {"InitialEquationsWithASlope", initial_equations_with_a_slope(), {{1, 1 / e}}, {}},
      {"InitialEquationOfTwoStates", shared_initial_equation(), {{1, 1 / e}}, {}},
      {"InitialEquationWithinARange", shared_initial_equation({-1.0, 0.5}), {{1, 0.5 / e}}, {}},
      {"InitialEquationAndARequiredValue",
       shared_initial_equation({-infinity, infinity}, Priority::high),
       {{1, 0}},
       {}},
  };
}

/// Shown as the case and the tolerance, as in BouncingBall_Tolerance1e_8.
std::string case_name(testing::TestParamInfo<std::tuple<Case, double>> const& info) {
  auto const& [c, tolerance] = info.param;
  return c.name + "_Tolerance1e_" + std::to_string(static_cast<int>(std::lround(-std::log10(tolerance))));
}

INSTANTIATE_TEST_SUITE_P(Models, Events,
                         testing::Combine(testing::ValuesIn(cases()), testing::ValuesIn(tolerances)),
                         case_name);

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

/// x' = 1 below 1 and -slower above it, with the crossing x - 1 in both directions: from 1 on, each event
/// leaves x at its root, and it comes back at once, or, from above, a while later.
System sliding_relay(double slower) {
  SystemBuilder model;
  auto const x = model.variable("x");
  auto const below = model.mode("below", x < 1.0);
  model.equation(dot(x) - select(below, 1.0, -slower));
  model.zeroCrossing({x - 1});
  return model.system();
}

/// Events that accumulate stop the simulation at their point, at every tolerance, whether it is taken there
/// at once or read every 0.01: a ball whose bounces accumulate at 3, one whose floor is watched in both
/// directions, so that it bounces again the moment it leaves the floor at 1, one whose restitution is 0.3
/// and 0.8 in turn, whose gaps shrink by neither ratio alone, and a relay that each switch leaves at its
/// level, which comes back at once and then a thousand times as slowly.
TEST(Events, WhereTheyAccumulateAreAnErrorThatNamesTheTime) {
  Expression const n = ValuePath("n");
  double const alternating = 1 + 2 * (0.3 + 0.3 * 0.8) / (1 - 0.3 * 0.8);
  struct Case {
    char const* name;
    System system;
    double point;
    double end = 4;
  };
  for (Case const& c : std::vector<Case>{
           {"ball", bouncing_ball(), 3},
           {"ball on a floor watched both ways", bouncing_ball(0.5, ZcType::either), 1},
           {"ball whose restitution alternates", bouncing_ball(select(mod(n, 2) < 0.5, 0.3, 0.8)),
            alternating},
           // Two of its events take 1e-11 s: where they went on, they would reach the end.
           {"relay that slides", sliding_relay(1e-3), 1, 1 + 1e-9},
       }) {
    auto const system = DynamicSystemCompiler()(c.system);
    for (double const tolerance : tolerances) {
      for (double const reading : {0.0, 0.01}) {
        Evaluator evaluator(*system);
        evaluator.start();
        Simulation simulation(evaluator, {.relativeTolerance = tolerance, .absoluteTolerance = tolerance});
        std::string const text = error_text<std::runtime_error>([&] {
          for (double t = reading; reading > 0 && t < c.end; t += reading) simulation.advance(t);
          simulation.advance(c.end);
        });
        std::string const where = c.name + std::string(" at ") + std::to_string(tolerance) + " read every " +
                                  std::to_string(reading);
        EXPECT_THAT(text, HasSubstr("accumulate at t = " + example::number_text(c.point) + ":")) << where;
        EXPECT_GT(evaluator.states()[0], -1e-6) << where << ": below its floor.";
      }
    }
  }
}

/// Each event of a relay that slides along its level comes at once, but the first: the simulation stops at
/// the event that would be the last of `eventsAtOnce` of them, which it does not take.
TEST(Events, AtOnceStopTheSimulationAfterTheirNumber) {
  auto const system = DynamicSystemCompiler()(sliding_relay(1));
  for (int const atOnce : {3, 5}) {
    Evaluator evaluator(*system);
    evaluator.start();
    Simulation simulation(evaluator, {.eventsAtOnce = atOnce});
    EXPECT_THAT(error_text<std::runtime_error>([&] { simulation.advance(2); }),
                HasSubstr("accumulate at t = 1:"));
    EXPECT_EQ(simulation.eventTimes().size(), static_cast<std::size_t>(atOnce));
  }
}

/// x' = 1/16 from just below 2^40, with a crossing at 2^40 that x reaches at a million less a half. There one
/// unit in the last place of x takes 2^-8 s, some 3e7 of the time's: the move past the root goes that far,
/// and no further than its limit of 1e-8 of the time. z' = 1 once x is past the level.
TEST(Events, MovePastARootAsFarAsTheSlopeNeeds) {
  SystemBuilder model;
  double const level = std::ldexp(1.0, 40);
  auto const z = model.variable("z"), x = model.variable("x", level - 1.0 / 32);
  auto const past = model.mode("past", x > level);
  model.equation(dot(z) - select(past, 1.0, 0.0));
  model.equation(dot(x) - 1.0 / 16);
  model.zeroCrossing({x - level, ZcType::rising});
  auto const system = DynamicSystemCompiler()(model.system());
  Evaluator evaluator(*system);
  evaluator.start({}, 1e6 - 1);
  Simulation simulation(evaluator);
  simulation.advance(1e6);
  ASSERT_EQ(simulation.eventTimes().size(), 1);
  EXPECT_NEAR(simulation.eventTimes()[0], 1e6 - 0.5, 1e-2);
  EXPECT_NEAR(evaluator.states()[0], 0.5, 1e-2);
}

/// A crossing that sits at 0, as that of a diode written as a mode on vs > vc does while it conducts: x
/// follows sin t along its slope once the crossing sin t - x leaves 0 at the start.
TEST(Events, CrossingThatStaysAtItsRootIsAnErrorThatNamesItAndTheTime) {
  SystemBuilder model;
  auto const x = model.variable("x");
  Expression const t = Time();
  auto const on = model.mode("on", sin(t) > x);
  model.equation(dot(x) - select(on, cos(t), -x));
  model.zeroCrossing({sin(t) - x});
  auto const system = DynamicSystemCompiler()(model.system());
  Evaluator evaluator(*system);
  evaluator.start();
  Simulation simulation(evaluator);
  EXPECT_THAT(error_text<std::runtime_error>([&] { simulation.advance(1); }),
              HasSubstr("The zero crossing 0 keeps its sign, or 0, past its root at t = "));
}

/// The slope of a ball's height is its speed, and that of the speed -10, to the last bit: the derivative of
/// the algebraic equation v = v0 - 10 (t - t0). Where two equations with mass differ by an algebraic one,
/// x' + y' = -x and x' + y' = z with y' = 1 and z = -x, the slope comes from a small step of time.
TEST(Slopes, AreThoseOfTheEquationsAndTheirDerivatives) {
  auto const ball = DynamicSystemCompiler()(bouncing_ball());
  Evaluator evaluator(*ball);
  evaluator.start();
  evaluator.states()[1] = 3;
  EXPECT_THAT(example::consistent_slope(evaluator), ElementsAre(3.0, -10.0));

  SystemBuilder model;
  auto const x = model.variable("x", 1.0), y = model.variable("y"), z = model.variable("z", -1.0);
  model.equation(dot(x) + dot(y) + x);
  model.equation(dot(x) + dot(y) - z);
  model.equation(dot(y) - 1);
  auto const combined = DynamicSystemCompiler()(model.system());
  Evaluator other(*combined);
  other.start();
  EXPECT_THAT(example::consistent_slope(other), Pointwise(DoubleNear(1e-6), {-2.0, 1.0, 2.0}));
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
