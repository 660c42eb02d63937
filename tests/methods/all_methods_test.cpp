#include "compiled_system.hpp"
#include "engine/method_name.hpp"
#include "support/all_methods_model.hpp"

namespace test {
namespace {

using namespace mf::core;

TEST(AllMethods, AreRightOnAModelThatGivesEachContent) {
  expect_all_methods(CompiledSystem(all_methods_model()).caller(), {residualTolerance});
}

TEST(AllMethods, IncludeTheDifferencesByParametersInAParameterSystem) {
  CompiledSystem const compiled(all_methods_model(), {.isParameterSystem = true});
  expect_all_methods(compiled.caller(), {residualTolerance, true});
}

TEST(AllMethods, AreEmptyForAnEmptySystem) {
  CompiledSystem const compiled(System{});
  for (int i = 0; i < TV_DS_NUM_METHODS; ++i) {
    auto const id = static_cast<TvDsMethodIdTag>(i);
    if (torvik_engine::is_pattern_method(id)) {
      EXPECT_EQ(compiled.structure(id), Rows()) << method_name(id);
    } else {
      EXPECT_EQ(compiled.values(id), Numbers()) << method_name(id);
    }
  }
}

TEST(AllMethods, TellWhatTheRunTimeParametersLeaveLinearInAScalableBuild) {
  SystemBuilder model;
  auto const x = model.variable("x"), y = model.variable("y");
  model.equation(model.parameter("tunable") * x - 1);
  model.equation(model.parameter("fixed") * y - 1);
  CompiledSystem const compiled(model.system(), {.scalableBuildData = ScalableBuildData{{"tunable"}}});
  EXPECT_EQ(compiled.values(TV_DS_METHOD_EQ_SCALABLE_LINEAR), (Numbers{0, 1}));
  EXPECT_EQ(compiled.values(TV_DS_METHOD_SCALABLE_LV), (Numbers{0, 1}));
}

TEST(AllMethods, RefuseAContextOfAnotherType) {
  for (MethodBuildInfo const& method : method_registry_finish(method_registry())) {
    EXPECT_THROW(method.builder(System(), {SizedValues()}, {}), boost::bad_any_cast) << method.name;
  }
}

TEST(ParameterDifferences, AreZeroWhereTheParameterIs) {
  SystemBuilder model;
  auto const x = model.variable("x");
  auto const p = model.parameter("p"), q = model.parameter("q");
  model.equation((3 * p + 5 * q) * dot(x) - 1);
  MethodInputs point;
  point[TV_DS_INPUT_REAL_PARAMETERS] = {0, 2};
  CompiledSystem const compiled(model.system(), {.isParameterSystem = true});
  EXPECT_THAT(compiled.values(TV_DS_METHOD_DPM, point),
              testing::ElementsAre(0, testing::DoubleNear(5, 1e-6)));
}

}  // namespace
}  // namespace test
