#include "c_client.h"
#include "dynamic_system/entry_points.hpp"
#include "fixture.hpp"
#include "support/all_methods_model.hpp"
#include "support/record_caller.hpp"

namespace test {
namespace {

using lang::core::type::Id;

TEST(Record, GivesEveryMethodWithOneThreadOrMany) {
  DynamicSystemCompiler compiler;
  compiler.residualTolerance(1e-7);
  for (bool const multipleThread : {false, true}) {
    compiler.multipleThread(multipleThread);
    auto const system = compiler(all_methods_model());
    expect_all_methods(record_caller(*system), {.residualTolerance = 1e-7});
  }
}

TEST(Record, ServesAProgramWrittenInC) {
  SystemBuilder model;
  auto const a = model.variable("a");
  auto const b = model.variable("b", zeros(matrix_type(2)));
  model.equation(dot(a) - a * a);
  model.equation(dot(b) - a * b);
  auto const system = DynamicSystemCompiler()(model.system());

  double const states[]{3, 5, 7};
  EXPECT_EQ(c_client_f_of(system.get(), states, "a", 0), 9);
  EXPECT_EQ(c_client_f_of(system.get(), states, "b", 1), 21);
}

TEST(Record, EmptySystemHasNoTablesAndEveryMethod) {
  auto const system = DynamicSystemCompiler()(System());
  EXPECT_FALSE(system->inputs || system->variableElements || system->equationOrigins ||
               system->largeConstantData || system->parameterElements[TV_PARAMETER_REAL]);
  Evaluator evaluator(*system);
  expect_sizes_follow_counts(evaluator);
}

TEST(EntryPoint, ThrowsAllErrorsOfOneCallAsOne) {
  for (bool const hasLargeConstant : {false, true}) {
    SystemBuilder model;
    auto const x = model.variable("x");
    auto const scale = hasLargeConstant ? element(model.constant("table", large_constant(1)), 1) : 2.0;
    for (char const* name : {"first", "second", "third"})
      model.output(name, scale * Assertion(x, x > 0, name));
    auto const system = DynamicSystemCompiler()(model.system());
    ASSERT_EQ(system->numLargeConstantData, hasLargeConstant ? 1 : 0);

    Evaluator evaluator(*system);
    try {
      evaluator.call(TV_DS_METHOD_Y);
      ADD_FAILURE() << "Nothing was thrown.";
    } catch (qbf::MessageException const& error) {
      EXPECT_EQ(error.id(), "quelbin:corvanta:compiler:core:ds:ZENTAKFunctionError");
      ASSERT_EQ(error.numCauses(), 3);
      EXPECT_THAT(error.cause(0).what(), HasSubstr("first"));
      EXPECT_THAT(error.cause(1).what(), HasSubstr("second"));
      EXPECT_THAT(error.cause(2).what(), HasSubstr("third"));
    }
    evaluator.states()[0] = 4;
    EXPECT_THAT(reals(evaluator, TV_DS_METHOD_Y), ElementsAre(8, 8, 8));
  }
}

lang::core::ExternalFunctionInstance resolve_to_throwing_function(qbf::BasicZtIdPath<1> const&,
                                                                  lang::core::Types const&) {
  return {{}, [](void*, void const*) { throw std::domain_error("off the map"); }};
}

TEST(EntryPoint, LetsTheExceptionOfAnExternalFunctionPass) {
  DynamicSystemCompiler compiler;
  compiler.resolver(resolve_to_throwing_function);
  SystemBuilder model;
  model.output("y", ExternalCall("f", {model.variable("x")}));
  auto const system = compiler(model.system());
  EXPECT_EQ(error_text<std::domain_error>([&] { Evaluator(*system).call(TV_DS_METHOD_Y); }), "off the map");
}

TEST(Allocator, UsesTheEnginesAllocatorAndKnowsNoContainerForSomeTypes) {
  QbAllocator exhausted{[](QbAllocator*, std::size_t) -> void* { return nullptr; }, nullptr};
  auto const system = DynamicSystemCompiler()(decay());
  for (TvAllocatorFcn const allocate : system->allocators)
    EXPECT_EQ(allocate(system.get(), &exhausted), nullptr);

  using corvanta::compiler::core::create_output_for_type;
  EXPECT_EQ(create_output_for_type(qb_default_allocator(), Id::real), nullptr);
  EXPECT_EQ(create_output_for_type(qb_default_allocator(), matrix_type(3, 1, Id::uint32)), nullptr);
}

}  // namespace
}  // namespace test
