#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "fixture.hpp"
#include "solver/ida_driver.hpp"

// The start of the example's simulation: the states that it finds for the initial equations within the
// initial ranges, and the errors where it finds none, against values worked out by hand.
namespace test {
namespace {

using example::Simulation;

double const infinity = std::numeric_limits<double>::infinity();

using InitialEquation = std::function<Expression(Expression const& x, Expression const& y)>;

/// x' = -x from `x`, and y' = -y from 0, with the one initial equation that `initial` writes of them.
System two_decays(Continuous xValue, InitialEquation const& initial) {
  SystemBuilder model;
  auto const x = model.value("x", std::move(xValue)), y = model.variable("y");
  model.equation(dot(x) + x);
  model.equation(dot(y) + y);
  model.initialEquation(initial(x, y));
  return model.system();
}

/// x' = -x from `x`, with the initial equations that `initial` writes of it.
System decay_from(Continuous xValue,
                  std::function<void(SystemBuilder&, Expression const& x)> const& initial) {
  SystemBuilder model;
  auto const x = model.value("x", std::move(xValue));
  model.equation(dot(x) + x);
  initial(model, x);
  return model.system();
}

/// A pendulum, th' = w and w' = -sin th, from `th` and w = 0, with the initial equation that `initial`
/// writes of th and w.
System pendulum(Continuous thValue, InitialEquation const& initial) {
  SystemBuilder model;
  auto const th = model.value("th", std::move(thValue)), w = model.variable("w");
  model.equation(dot(th) - w);
  model.equation(dot(w) + sin(th));
  model.initialEquation(initial(th, w));
  return model.system();
}

/// x' + y' = -x with 0 = x - y, and the initial equation x = 1: that fixes x and y, but only the derivative
/// of 0 = x - y, which the start does not take, would fix x' - y'.
System sum_of_slopes() {
  SystemBuilder model;
  auto const x = model.variable("x"), y = model.variable("y");
  model.equation(dot(x) + dot(y) + x);
  model.equation(x - y);
  model.initialEquation(x - 1);
  return model.system();
}

/// x' = -x from 0 and the algebraic 0 = y - (x + 2), with an initial assert that y > 1: y starts at 0, and
/// the start solves it to 2.
System assert_on_an_algebraic_state() {
  SystemBuilder model;
  auto const x = model.variable("x"), y = model.variable("y");
  model.equation(dot(x) + x);
  model.equation(y - (x + 2));
  model.assertion({.pred = y > 1, .msg = u"y is above 1", .flags = {MFFlagStrings::initialFlag()}});
  return model.system();
}

struct Case {
  std::string name;
  System system;
  std::vector<double> states;  ///< At the start, once it is solved.
};

void PrintTo(Case const& c, std::ostream* out) { *out << c.name; }

class Starts : public testing::TestWithParam<Case> {};

TEST_P(Starts, MeetTheInitialEquationsWithinTheRanges) {
  auto const system = DynamicSystemCompiler()(GetParam().system);
  Evaluator evaluator(*system);
  evaluator.start();
  Simulation const simulation(evaluator);
  EXPECT_THAT(copy_of(evaluator.states()), Pointwise(DoubleNear(1e-10), GetParam().states));
}

std::vector<Case> cases() {
  auto const square = [](auto& m, auto const& x) { m.initialEquation(x * x - 4); };
  return {
      // The first step, 19.95, passes 10; an eighth of it, to 2.59, is the first part that lowers x² - 4.
      {"RootWithinTheRangeBeyondWhichTheFirstStepGoes",
       decay_from({.initial_value = 0.1, .initial_range = Range{0.0, 10.0}}, square),
       {2}},
      // The first step goes from 3 to -1.07, past 0, where the derivative of cos is 0; a quarter of it
      // goes to 1.98.
      {"PendulumWithinItsRange",
       pendulum({.initial_value = 3.0, .initial_range = Range{0.0, std::numbers::pi}},
                [](auto const& th, auto const&) { return cos(th) - std::cos(2.0); }),
       {2, 0}},
      // x is held at 3 and comes first, and y alone moves, to 1. The derivative by x, which is y, is 0 at
      // the start, so the least move by the wrong column is singular.
      {"RequiredStateBeforeTheMovingOne",
       two_decays({.initial_value = 3.0, .priority = Priority::high},
                  [](auto const& x, auto const& y) { return x * y - 3; }),
       {3, 1}},
      // Only a required state is held: a preferred one moves with the others, and the least move shares 2.
      {"PreferredStateMoves",
       two_decays({.initial_value = 0.0, .priority = Priority::low},
                  [](auto const& x, auto const& y) { return x + y - 2; }),
       {1, 1}},
      // x stays at its lower bound, where the least move would take it below; y takes all of it.
      {"StateAtTheLowerBoundOfItsRange",
       two_decays({.initial_value = 1.0, .initial_range = Range{1.0, 2.0}},
                  [](auto const& x, auto const& y) { return x + y + 1; }),
       {1, -2}},
      {"InitialAssertOnAnAlgebraicStateThatTheStartSolves", assert_on_an_algebraic_state(), {0, 2}},
  };
}

INSTANTIATE_TEST_SUITE_P(Models, Starts, testing::ValuesIn(cases()),
                         [](testing::TestParamInfo<Case> const& info) { return info.param.name; });

/// Starts that no states meet, or that Newton's method cannot solve from where it is.
TEST(Starts, WithoutASolutionAreAnErrorThatNamesTheCulprit) {
  struct Case {
    char const* name;
    System system;
    std::vector<char const*> expected;
  };
  auto const decay = [](double initial, std::function<void(SystemBuilder&, Expression const&)> const& start,
                        Range range = {-infinity, infinity}) {
    return decay_from({.initial_value = initial, .initial_range = range}, start);
  };
  for (Case const &c : std::vector<Case>{
           {"outside the range",
            decay(0.5, [](auto&m, auto const&x) { m.initialEquation(x - 2); }, {0.0, 1.0}),
            {"cannot be met within the initial ranges: with x at 1."}},
           {"starting outside the range",
            decay(0.5, [](auto&, auto const&) {}, {1.0, 2.0}),
            {"The state x starts at 0.5, outside its initial range [1, 2]."}},
           {"twice asked",
            decay(0.5,
                  [](auto&m, auto const&x) {
                    m.initialEquation(x - 3);
                    m.initialEquation(x - 4);
                  }),
            {"do not determine the start, whatever the states: initial equation 1 asks, with others, more"}},
           // The first step goes from 1 to 0, where 2x, the derivative, is 0.
           {"without a real root, at a zero derivative",
            decay(1, [](auto&m, auto const&x) { m.initialEquation(x * x + 1); }),
            {"The start is singular with x at 0:", "initial equation 0 keeps the largest residual, 1."}},
           {"without a real root",
            decay(0.5, [](auto&m, auto const&x) { m.initialEquation(x * x + 1); }),
            {"initial equation 0 keeps a residual"}},
           {"slopes that only a derivative of an equation fixes",
            sum_of_slopes(),
            {"do not determine the start, whatever the states: nothing fixes the slope of y."}},
           // The energy of a release at rest from 1, asked at the bottom at rest, where it has no slope.
           {"energy at its least",
            pendulum({.initial_value = 0.0},
                     [](auto const&th, auto const&w) { return w * w / 2 - cos(th) + std::cos(1.0); }),
            {"The start is singular with th at 0 and w at 0:",
             "initial equation 0 keeps the largest residual, -0.459698."}},
       }) {
    auto const system = DynamicSystemCompiler()(c.system);
    Evaluator evaluator(*system);
    evaluator.start();
    std::string const text = error_text<std::runtime_error>([&] { Simulation{evaluator}; });
    for (char const* part : c.expected) EXPECT_THAT(text, HasSubstr(part)) << c.name;
  }
}

/// Before `start` every state, parameter and discrete value is 0, which no model says.
TEST(Starts, OfAnEvaluatorThatWasNotStartedAreRefused) {
  auto const system = DynamicSystemCompiler()(decay());
  Evaluator evaluator(*system);
  EXPECT_THAT(error_text<std::logic_error>([&] { Simulation{evaluator}; }),
              HasSubstr("The evaluator has not been started: call its `start` before a simulation"));
}

}  // namespace
}  // namespace test
