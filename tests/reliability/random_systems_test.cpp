/*
 * Compiles models and compares the results with what is known without compiling. For random
 * systems, residuals() rebuilds the equations from M, A, B, C and F and sets them against the
 * constant evaluator at the same point. Damaged systems combine each entry of damages() with each
 * of places() and must raise an error that contains the culprit's text. Large expressions have a
 * known slope and offset, from which the expected values follow.
 */
#include <cmath>
#include <cstdlib>

#include <gmock/gmock.h>

#include "corvanta_ds/dynamic_system_compiler.hpp"
#include "reliability/random_system.hpp"
#include "support/errors.hpp"
#include "support/large_expressions.hpp"
#include "support/record_caller.hpp"

namespace corvanta::compiler::core {
namespace {

using namespace mf::core;
using lang::core::matrix_type;
using test::MethodCaller;
using test::MethodInputs;
using test::RandomSystem;
using testing::HasSubstr;

/// The environment variable CORVANTA_SEEDS asks for a longer run.
std::uint64_t seed_count() {
  char const* const asked = std::getenv("CORVANTA_SEEDS");
  // Text that does not start with a number makes stoull throw, which fails the test.
  return asked ? std::stoull(asked) : 300;
}

/// M·x' - (A·x + B·u + C·t + F).
std::vector<double> residuals(MethodCaller const& methods, MethodInputs const& inputs,
                              std::vector<double> const& slopes) {
  // F has one element per row and so sets the number of rows. The matrices are evaluated at the
  // point and multiplied by the vectors there, so it does not matter how an equation is split
  // between A and F, just what they add up to.
  std::vector<double> result = methods.values(TV_DS_METHOD_F, inputs);
  for (double& x : result) x = -x;
  auto const add = [&](double sign, TvDsMethodId matrix, TvDsMethodId pattern,
                       std::vector<double> const& vector) {
    auto const rows = test::dense_rows(methods.pattern(pattern), methods.values(matrix, inputs));
    for (std::size_t i = 0; i < result.size(); ++i) {
      for (std::size_t j = 0; j < vector.size(); ++j) result[i] += sign * rows.at(i).at(j) * vector[j];
    }
  };
  add(1, TV_DS_METHOD_M, TV_DS_METHOD_M_P, slopes);
  add(-1, TV_DS_METHOD_A, TV_DS_METHOD_A_P, inputs[TV_DS_INPUT_STATES]);
  add(-1, TV_DS_METHOD_B, TV_DS_METHOD_B_P, inputs[TV_DS_INPUT_INPUTS]);
  add(-1, TV_DS_METHOD_C, TV_DS_METHOD_C_P, inputs[TV_DS_INPUT_TIME]);
  return result;
}

// An equation times -1 says the same, so 2 matches -2. The tolerance is absolute near zero and
// relative for large values: 1e-10 for 0, about 1e-7 for 1000. NaN matches nothing.
MATCHER(IsCloseUpToSign, "") {
  auto const [actual, expected] = arg;
  return std::fabs(std::fabs(actual) - std::fabs(expected)) <= 1e-10 * (1 + std::fabs(expected));
}

TEST(RandomSystems, GiveTheirResidualsAndJacobians) {
  // Stops after the first seed that fails, whose number is in the trace.
  for (std::uint64_t seed = 0; seed < seed_count() && !HasFailure(); ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    RandomSystem const random(seed);
    DynamicSystemHandle const compiled = DynamicSystemCompiler()(random.model.system());
    MethodCaller const methods = test::record_caller(*compiled);
    // `random.inputs` lacks the derived parameters, so they are added with the help of the
    // compiled methods before the others are called.
    MethodInputs const inputs = test::with_derived_parameters(methods, random.inputs);

    std::vector<double> expected;
    for (Equation const& equation : random.model.system().equations) {
      for (double const element : random.point(equation.expression)) expected.push_back(element);
    }
    // Pointwise also demands equal lengths, so a lost or added row is noticed.
    EXPECT_THAT(residuals(methods, inputs, random.slopes), testing::Pointwise(IsCloseUpToSign(), expected));
    EXPECT_TRUE(test::matches_differences(methods, inputs));
  }
}

/// Makes a faulty scalar expression, or declares something faulty and gives a sound one.
struct Damage {
  std::function<Expression(SystemBuilder&)> make;
  std::string culprit;
};

std::vector<Damage> damages() {
  using Model = SystemBuilder;
  // Captured by value below, since the functions outlive this one. Its seven elements clash with
  // the five of the zeros, and make 7 the first index out of range.
  auto const wide = [](Model& m) { return m.input("wide", matrix_type(7)); };
  return {
      {[](Model&) { return ValuePath("nowhere"); }, "'nowhere' is not defined"},
      {[](Model& m) { return m.intermediate("loop", sin(m.intermediate("back", ValuePath("loop")))); },
       "is defined in terms of itself"},
      {[](Model& m) { return m.variable("self", ValuePath("self")); },
       "'self' is defined in terms of itself"},
      {[=](Model& m) { return element(wide(m) + zeros(matrix_type(5)), 0); }, "wide + "},
      {[=](Model& m) { return element(wide(m), 7); }, "The index 7 of 'ScalarIndex(wide, 7u)'"},
      {[](Model& m) { return sin(m.parameter("flag", lang::core::type::Id::boolean)); }, "'sin(flag)'"},
      {[](Model& m) { return ExternalCall("unheard.of", {m.input("argument")}); }, "unheard.of"},
      {[](Model& m) { return Der(m.input("signal")); }, "Der"},
      {[](Model& m) {
         return m.value("power", Input{{}, "horsefeathers"});
       },
       "horsefeathers"},
      // The text of this one is fixed.
      {[](Model& m) { return m.instance("s", {"Absent"})["v"]; }, "Unable to find key in unordered_map."}};
}

/// Every place in which an expression can stand.
std::vector<std::function<void(SystemBuilder&, Expression const&)>> places() {
  // The names here differ from those in damages() and from those of RandomSystem, which end in a
  // number: a clash could raise another error than the one sought.
  return {[](auto& m, auto const& e) { m.equation(e); },
          [](auto& m, auto const& e) { m.equation(m.intermediate("between", e) * dot(m.variable("extra"))); },
          [](auto& m, auto const& e) { m.constraint(e); },
          [](auto& m, auto const& e) { m.initialEquation(e); },
          [](auto& m, auto const& e) { m.output("seen", e); },
          [](auto& m, auto const& e) { m.mode("sign", e > 0.0); },
          [](auto& m, auto const& e) { m.assertion({e + Time() > 0.0}); },
          [](auto& m, auto const& e) { m.zeroCrossing({e}); },
          [](auto& m, auto const& e) {
            m.value("held", DiscreteExplicit{0.0, e});
          },
          [](auto& m, auto const& e) {
            m.value("lagging", Delayed{0.0, e, 0.0, 1.0});
          },
          [](auto& m, auto const& e) {
            m.value("bounded", Continuous{.initial_value = 0.0, .initial_range = Range{e, e}});
          }};
}

TEST(RandomSystems, WhenDamagedRaiseAnErrorThatNamesTheCulprit) {
  std::uint64_t seed = 0;
  for (Damage const& damage : damages()) {
    for (auto const& place : places()) {
      RandomSystem random(++seed);
      // The sound random factor buries the fault in a larger expression. The type {} keeps it
      // scalar, as the places expect.
      place(random.model, random.expression({}) * damage.make(random.model));
      EXPECT_THAT(test::error_text([&] { DynamicSystemCompiler()(random.model.system()); }),
                  HasSubstr(damage.culprit))
          << "seed " << seed;
    }
  }
}

TEST(LargeExpressions, PassThroughAWholeCompile) {
  for (auto const& large : test::large_expressions()) {
    SCOPED_TRACE(large.name);
    SystemBuilder model;
    Expression const x = model.variable("x");
    Expression const e = large.build(model, x);
    // Take slope 2 and offset 1: at x = 3, e is 7, so M = 7, A = 2 for the linear part of e, and F
    // = 1 + 7 * 7 = 50 for its offset and the square. A * 3 + F = 56 equals e + e * e, and the
    // derivative of F is 2 * 7 * 2 = 28.
    model.equation(e * dot(x) - e - e * e);
    model.constraint(e);
    model.initialEquation(e);
    model.output("y", e);
    DynamicSystemHandle const compiled = DynamicSystemCompiler()(model.system());

    MethodInputs inputs;
    inputs[TV_DS_INPUT_STATES] = {3};
    double const value = 3 * large.slope + large.offset;
    for (auto const& [id, expected] : {std::pair{TV_DS_METHOD_M, value},
                                       {TV_DS_METHOD_DXM, large.slope},
                                       {TV_DS_METHOD_A, large.slope},
                                       {TV_DS_METHOD_F, large.offset + value * value},
                                       {TV_DS_METHOD_DXF, 2 * value * large.slope},
                                       {TV_DS_METHOD_DXY, large.slope}}) {
      EXPECT_THAT(test::record_caller(*compiled).values(id, inputs),
                  testing::ElementsAre(testing::DoubleEq(expected)))
          << id;
    }
  }
}

}  // namespace
}  // namespace corvanta::compiler::core
