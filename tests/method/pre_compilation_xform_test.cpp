/*
 * Runs the pass on small models and evaluates the rewritten definitions of derived parameters.
 * `from_parameters` gives every derived parameter a wrong input value, so a definition that still
 * reads one yields a wrong number. The tests also check what must stay as it was, namely origins,
 * the order of the values and the definitions used by other methods, and then try very large
 * definitions and a cycle.
 */
#include "method/pre_compilation_xform.hpp"

#include "support/errors.hpp"
#include "support/large_expressions.hpp"
#include "support/point.hpp"

namespace corvanta::compiler::core {
namespace {

using namespace mf::core;
using testing::ElementsAre;

System transformed(SystemBuilder const& model) { return PreCompilationXform({}, {})(model.system()); }

/// The value of a derived parameter at p = 3, where the inputs of all derived parameters hold nonsense.
std::vector<double> from_parameters(System const& system, ValuePath const& derived) {
  // The order matters: the point starts from the system's values, then p is set, and the loop
  // overwrites the derived parameters last.
  test::Point point{system.values};
  point.set(ValuePath("p"), 3.0);
  for (auto const& [path, value] : system.values) {
    // With -1e9 in place of a, for instance, b would come out near 1e18 rather than 55.
    if (value.is<DerivedParameter>()) point.set(path, -1e9);
  }
  return point(system.values.at(derived).get<DerivedParameter>().expression);
}

TEST(PreCompilationXform, ComputesDerivedParametersFromParametersAlone) {
  SystemBuilder model;
  auto const p = model.parameter("p");
  auto const twice = model.intermediate("twice", 2 * p);
  auto const a = model.derivedParameter("a", twice + 1);
  auto const square = model.intermediate("square", a * a);
  Origin const origin = model.origin("Pump", "pump.mdl", 7);
  auto const b = model.value("b", DerivedParameter{square + twice, origin});
  model.derivedParameter("c", b - a);

  System const system = transformed(model);
  // At p = 3, twice is 6 and a is 6 + 1 = 7. Then b is 7 * 7 + 6 = 55, and c is 55 - 7 = 48.
  EXPECT_THAT(from_parameters(system, "a"), ElementsAre(7));
  EXPECT_THAT(from_parameters(system, "b"), ElementsAre(55));
  EXPECT_THAT(from_parameters(system, "c"), ElementsAre(48));
  EXPECT_TRUE(origin_of(system.values.at("b")) == origin);
  // The other methods go on reading a from its input.
  EXPECT_EQ(*defining_expression(system.values.at("square")), a * a);

  Values const& before = model.system().values;
  // These three are what later definitions read and what depends on a derived parameter. `twice`
  // needs no second form, as it reads p alone, and nothing reads c.
  EXPECT_EQ(system.values.size(), before.size() + 3) << "one each for a, square and b";
  // The added values come after the existing ones, so each earlier value keeps its position.
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(system.values.entry(i).first, before.entry(i).first);
}

TEST(PreCompilationXform, TakesLargeDefinitions) {
  for (test::LargeExpression const& large : test::large_expressions()) {
    SystemBuilder model;
    model.derivedParameter("last", large.build(model, model.derivedParameter("first", model.parameter("p"))));
    // "first" equals p, which is 3, so a large expression that is linear in it gives 3 * slope +
    // offset.
    EXPECT_THAT(from_parameters(transformed(model), "last"),
                ElementsAre(testing::DoubleEq(3 * large.slope + large.offset)))
        << large.name;
  }
}

TEST(PreCompilationXform, RefusesACycle) {
  SystemBuilder model;
  // The inner call runs first and defines b by a path to a before a exists. Defining a by b then
  // closes the loop from a to b and back.
  model.derivedParameter("a", model.derivedParameter("b", ValuePath("a")));
  EXPECT_THAT(test::error_text<ModelError>([&] { transformed(model); }),
              testing::HasSubstr("in terms of itself"));
}

}  // namespace
}  // namespace corvanta::compiler::core
