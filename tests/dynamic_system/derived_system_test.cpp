/*
 * Tests the systems derived from a compiled one, and the functions that carry a simulation over to
 * them: expandFcn for the states and fillFcn for the parameters. The source asks for its derived
 * system through a getter given at compile time, so most tests change what the getter returns and
 * then derive or expand again. Values go through transfer, which also checks that a failing call
 * leaves the target untouched. Ordinary derived systems, parameter systems and bundles each have
 * their own rules for what must match.
 */
#include <cmath>

#include "fixture.hpp"
#include "method/mode_fcn.hpp"

namespace test {
namespace {

using corvanta::compiler::core::ParameterSystem;

// Marks elements that nobody wrote; no expected result in these tests equals it.
constexpr double unwritten = -99;

/// What `expandFcn` or `fillFcn` leaves in a vector of `length` elements; if it throws, it must leave
/// nothing.
std::vector<double> transfer(TvTransferFcn function, Evaluator const& from, std::size_t length,
                             bool parameterSystem = false) {
  std::vector<double> elements(length, unwritten);
  QbRealVector vector{length, elements.data()};
  try {
    function(&from.system(), &from.input(), &vector, parameterSystem);
  } catch (...) {
    // Checked before the exception goes on, so each error test also proves that nothing was
    // written halfway.
    EXPECT_THAT(elements, testing::Each(unwritten));
    throw;
  }
  return elements;
}

std::vector<double> expand(Evaluator const& from, std::size_t length, bool parameterSystem = false) {
  return transfer(from.system().expandFcn, from, length, parameterSystem);
}

DynamicSystemHandle derive(DynamicSystemHandle const& source, bool parameterSystem = false) {
  return DynamicSystemHandle(source->derivedSystemFcn(source.get(), parameterSystem));
}

/// A system of states that stay where they are, with their element counts.
System resting_states(std::initializer_list<std::pair<char const*, std::size_t>> states) {
  SystemBuilder model;
  // The equation is the bare derivative, so the state has rate zero. A count of 2 gives a state of
  // two elements.
  for (auto const& [name, count] : states)
    model.equation(dot(model.variable(name, zeros(matrix_type(count)))));
  return model.system();
}

/// The state x, which must not be negative, and observables of it.
System observed() {
  auto const selected = ObservableFlag::selected;
  SystemBuilder model;
  auto const x = model.variable("x", 20.0);
  model.equation(dot(x) + x);
  // Without the selected flag its value is not carried over, even to a state of the same path and
  // size.
  model.observable("hidden", {.expression = x});
  // The plain derived system has no state of this name, yet its assertion must still stop an
  // expansion when x is negative.
  model.observable("unused", {selected, Assertion(x, x >= 0, "x is negative")});
  model.observable("length", {selected, column({x, 2 * x}), "km", "m"});
  // Three elements, while the derived state has two, so the sizes do not match and the state gets
  // zeros.
  model.observable("triple", {selected, column({x, x, x})});
  model.observable("heat",
                   {.flags = selected, .expression = x + 5, .unit = "degC", .compUnit = "K", .abstol = 0.5});
  return model.system();
}

TEST(Expand, ConvertsSelectedObservablesToTheStatesOfTheirPathAndSize) {
  int requests = 0;
  auto const getter = [&] {
    ++requests;
    return resting_states({{"hidden", 1}, {"heat", 1}, {"triple", 2}, {"length", 2}});
  };
  DynamicSystemCompiler compiler;
  auto const plain = compiler(observed(), getter);
  compiler.variableNormalization(true);
  auto const normalized = compiler(observed(), getter);
  // Compiling alone must not ask for the derived system.
  EXPECT_EQ(requests, 0);

  Evaluator evaluator(*plain);
  evaluator.start();
  // With x = 20, heat is 25 degC or 298.15 K, and length is 20 km and 40 km, or 2e4 m and 4e4 m.
  // The states hidden and triple get zeros, as does the seventh element, which lies beyond the six
  // states.
  EXPECT_THAT(expand(evaluator, 7), Pointwise(DoubleNear(1e-9), {0.0, 298.15, 0.0, 0.0, 2e4, 4e4, 0.0}));
  EXPECT_EQ(derive(plain)->counts.numVariableElements, 6);
  // One expansion and one derivation have shared a single request, so the answer is kept.
  EXPECT_EQ(requests, 1);

  // The states need 1 + 1 + 2 + 2 = 6 elements. A longer vector is accepted, a shorter one is not.
  EXPECT_THAT(error_text([&] { expand(evaluator, 5); }), HasSubstr("has 5 elements, but needs 6"));
  evaluator.states()[0] = -1;
  EXPECT_THAT(error_text([&] { expand(evaluator, 6); }), HasSubstr("x is negative"));

  evaluator = Evaluator(*normalized);
  evaluator.start();
  // Normalization divides by the absolute tolerance before the offset to kelvin is added: 25 / 0.5
  // + 273.15 = 323.15.
  EXPECT_NEAR(expand(evaluator, 6)[1], 25 / 0.5 + 273.15, 1e-9);
}

/// (a * b * b) x' = exp(c) * x^3. Either c is a parameter, which comes first and so must be moved, or it is
/// 0.5.
System cubic(bool withExtraParameter) {
  SystemBuilder model;
  auto const c = withExtraParameter ? model.parameter("c") : 0.5;
  // An integer parameter between the real ones. It travels in the integer input and so takes no
  // place in the real vectors.
  model.parameter("count", lang::core::type::Id::int32);
  auto const a = model.parameter("a"), b = model.parameter("b");
  auto const x = model.variable("x", 2.0);
  model.equation(a * model.derivedParameter("square", b * b) * dot(x) - exp(c) * pow(x, 3));
  model.observable("x", {ObservableFlag::selected, x});
  return model.system();
}

ParameterSystem cubic_parameters() {
  // The values for a and b differ from the 3 and 5 of the running simulation, which shows later
  // whose values win; c exists only here.
  auto const value = [](double v) { return make_matrix(1, 1, {v}); };
  return {cubic(true), {{"a", value(10)}, {"b", value(20)}, {"c", value(0.5)}}};
}

TEST(ParameterSystem, TakesOverTheSimulationAndDifferentiatesByTheParameters) {
  auto source = DynamicSystemCompiler()(cubic(false), {}, cubic_parameters);
  Evaluator before(*source);
  before.start({.integer = {1}, .real = {3, 5}});
  before.states()[0] = 1.5;
  // Must run while the source is alive; the result starts the derived system further down.
  auto const parameters = transfer(source->fillFcn, before, 3, true);
  auto const states = expand(before, 1, true);
  // The values of a and b come from the simulation, not the given 10 and 20. Only c takes its
  // given value, and it lands behind them although it was declared first.
  EXPECT_THAT(parameters, ElementsAre(3, 5, 0.5));
  EXPECT_THAT(transfer(source->fillFcn, before, 2), ElementsAre(3, 5));
  // Unlike expandFcn, fillFcn wants the exact length: 3 with the parameter system, 2 without.
  for (auto const& [length, parameterSystem] : {std::pair{1, true}, {4, true}, {3, false}}) {
    EXPECT_THROW(transfer(source->fillFcn, before, length, parameterSystem), qbf::MessageException) << length;
  }
  auto const ordinary = derive(source);
  // Only a parameter system has derivatives by the parameters; the ordinary one returns an empty
  // vector.
  EXPECT_EQ(Evaluator(*ordinary).call(TV_DS_METHOD_DPM).reals().size(), 0);

  auto const derived = derive(source, true);
  // Released before the derived system is used, which must therefore not depend on it.
  source.reset();
  Evaluator after(*derived);
  after.start({.integer = {1}, .real = parameters});
  after.states()[0] = states.at(0);
  // The mass matrix is a * b^2, so with a = 3 and b = 5 its derivatives are b^2 = 25 by a, 2ab =
  // 30 by b, and 0 by c.
  EXPECT_THAT(dense(after.matrix(TV_DS_METHOD_DPM, TV_DS_METHOD_DPM_P)),
              Pointwise(DoubleNear(1e-5), {25.0, 30.0, 0.0}));
  // The derivative of exp(c) * x^3 by x is exp(c) * 3x^2. It does not depend on a or b, and its
  // derivative by c is itself, here at x = 1.5.
  EXPECT_THAT(dense(after.matrix(TV_DS_METHOD_DPDXF, TV_DS_METHOD_DPDXF_P)),
              Pointwise(DoubleNear(1e-5), {0.0, 0.0, std::exp(0.5) * 3 * 1.5 * 1.5}));
}

TEST(ParameterSystem, RefusesWhatDoesNotFitAndTriesAgain) {
  ParameterSystem given;
  // The last getter reads the local variable by reference, so each derivation sees what the test
  // has put there last.
  auto const source = DynamicSystemCompiler()(
      cubic(false), [] { return cubic(true); }, [&] { return given; });
  auto const failure = [&] { return error_text([&] { derive(source, true); }); };
  EXPECT_EQ(failure(), "InconsistentRuntimeParameterSets");
  // The ordinary derived system is refused for another reason: its getter returns a model with the
  // parameter c, which the source lacks.
  EXPECT_EQ(error_text([&] { derive(source, false); }), "InconsistentRuntimeParameterSets");

  given = cubic_parameters();
  given.values.erase("b");
  EXPECT_THAT(failure(), HasSubstr("no value for 'b'"));
  given.values["b"] = make_matrix(2, 1, {1, 2});
  EXPECT_THAT(failure(), HasSubstr("'b' has 1 elements"));
  given = cubic_parameters();
  // Every parameter becomes a 2x1 double, and the message names 'count', whose type differs as
  // well.
  for (auto& [path, value] : given.system.values) {
    if (value.is<Parameter>()) value = Parameter{lang::core::matrix_type(2)};
  }
  EXPECT_THAT(failure(), HasSubstr("'count' has the type int32, but in the derived system double[2x1]"));
  given = cubic_parameters();
  // After all these refusals a fitting answer succeeds, so a failure is not remembered.
  EXPECT_NO_THROW(derive(source, true));

  EXPECT_EQ(error_text<qbf::InternalException>([] { derive(DynamicSystemCompiler()(decay()), true); }),
            "ParameterSystemUnsupported");
}

TEST(DerivedSystem, WritesNoZentakText) {
  // The service outlives the test, so it is cleared and switched off again for those that follow.
  auto& service = corvanta::compiler::core::KvModeFcn::get();
  service.enabled(true);
  DynamicSystemCompiler compiler;
  compiler.generateZTCode(true);
  auto const source = compiler(decay());
  // Shows that the setting does write entries for the source; otherwise the empty list after
  // deriving would prove nothing.
  EXPECT_FALSE(service.entries().empty());
  service.clear();
  derive(source);
  EXPECT_TRUE(service.entries().empty());
  service.enabled(false);
}

/// `system` with the instances "a", "b", ... of the given subsystems.
System with_instances(System system, std::initializer_list<char const*> subsystems) {
  // Only the letter is counted up, and the terminating zero stays in place.
  char id[] = "a";
  for (char const* name : subsystems) {
    system.subsystemInstances.insert({id, {name}});
    ++id[0];
  }
  return system;
}

SystemBundle observed_bundle() {
  return {with_instances(observed(), {"Part", "Part"}), {{"Part", observed()}}};
}

TEST(DerivedBundle, ExpandsInstanceByInstance) {
  // The first instance gains one of its own, whose state lies before those of the second.
  SystemBundle derived{with_instances(resting_states({{"heat", 1}}), {"Grown", "Leaf"}),
                       {{"Grown", with_instances(resting_states({{"unused", 1}}), {"Leaf"})},
                        {"Leaf", resting_states({{"length", 2}})}}};
  DynamicSystemCompiler compiler;
  compiler.scalableBuildConfig({.bundleExpansion = true});
  auto source = compiler(observed_bundle(), [&] { return derived; });
  // A bundle offers no way to fill parameters.
  EXPECT_EQ(source->fillFcn, nullptr);

  Evaluator evaluator(*source);
  // One state x per instance: 1 in the top system, 2 in a, 3 in b.
  std::ranges::copy(std::array{1, 2, 3}, evaluator.states().begin());
  // heat is 1 + 5 = 6 degC or 279.15 K, and a.unused is 2. The state a.a.length has no counterpart
  // in the source and gets zeros, while b.length becomes 3 km and 6 km in metres.
  EXPECT_THAT(expand(evaluator, 6), Pointwise(DoubleNear(1e-9), {279.15, 2.0, 0.0, 0.0, 3e3, 6e3}));
  auto const compiled = derive(source);
  source.reset();
  // The derived bundle can be derived again after its source is gone. Index 2 follows heat and
  // a.unused.
  EXPECT_STREQ(derive(compiled)->variableElements[2].path, "a.a.length");

  // The source has the instances a and b, but the derived top system now has only a, so the error
  // must name the missing one.
  derived.topSystem = with_instances({}, {"Leaf"});
  EXPECT_THAT(error_text([&] { derive(compiler(observed_bundle(), [&] { return derived; })); }),
              HasSubstr("'b'"));
}

TEST(DerivedBundle, NeedsItsSetting) {
  auto const source = DynamicSystemCompiler()(observed_bundle());
  EXPECT_THAT(error_text([&] { derive(source); }), HasSubstr("bundleExpansion"));
  EXPECT_THAT(error_text([&] { expand(Evaluator(*source), 3); }), HasSubstr("bundleExpansion"));
  // A parameter system is refused for a bundle whatever the setting, hence the different message.
  EXPECT_EQ(error_text([&] { derive(source, true); }), "ParameterSystemUnsupported");
}

}  // namespace
}  // namespace test
