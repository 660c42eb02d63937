/*
 * Checks the transform that validates a model, moves differentiated variables ahead of algebraic
 * ones and removes repeated asserts. One deliberately untidy model feeds the tests, and a
 * predicate tells whether the last two stages have done their work on it. Recorded profiling
 * labels show which stages ran and in what order.
 */
#include "corvanta_ds/ds_xform.hpp"

#include "mf/system_builder.hpp"
#include "support/errors.hpp"
#include "support/profiled_labels.hpp"

namespace {

using namespace corvanta::compiler::core;
using namespace mf::core;
using namespace test;
using namespace testing;

/// Its algebraic variable comes first, and its assert twice.
SystemBuilder untidy_model() {
  SystemBuilder model;
  Expression const a = model.variable("a");
  model.equation(a - 1);
  model.equation(dot(model.variable("x")) - a);
  model.assertion({a > 0});
  model.assertion({a > 0});
  return model;
}

// The model above fails both conditions, with a in front and two asserts, so a true result needs
// both the reordering and the removal.
bool is_tidy(System const& system) {
  return system.values.entry(0).first == "x" && system.asserts.size() == 1;
}

TEST(DsXform, RunsItsThreeStagesOnASystem) {
  ProfiledLabels const labels;
  EXPECT_TRUE(is_tidy(DsXform({})(untidy_model().system())));
  EXPECT_THAT(labels(), ElementsAre("DsXform.CheckBasic", "DsXform.ReorderDiffAlg", "DsXform.UniqueAsserts"));
}

TEST(DsXform, TransformsSubsystemsUnlessAskedForASingleSystem) {
  SystemBuilder top = untidy_model();
  top.instance("s", {"sub"});
  // The instance refers to its subsystem by the key "sub", so the bundle must hold a system under
  // that name.
  SystemBundle const bundle{top.system(), {{"sub", untidy_model().system()}}};
  SystemBundleTransformContext context;

  SystemBundle const whole = DsXform({})(bundle, context);
  EXPECT_TRUE(is_tidy(whole.topSystem));
  EXPECT_TRUE(is_tidy(whole.subsystems.at("sub")));
  // The last argument asks for a single system: the top one is still tidied, but the result
  // carries no subsystems.
  SystemBundle const single = DsXform({}).xformImpl(bundle, context, true);
  EXPECT_TRUE(is_tidy(single.topSystem));
  EXPECT_TRUE(single.subsystems.empty());
}

TEST(DsXform, StopsAtAFailedCheck) {
  SystemBuilder model = untidy_model();
  model.equation(ValuePath("nowhere"));
  ProfiledLabels const labels;
  EXPECT_THAT(error_text([&] { DsXform({})(model.system()); }), HasSubstr("'nowhere'"));
  // The recorder exists before the transform starts, so the lone label shows that the failed check
  // kept the two later stages from running.
  EXPECT_THAT(labels(), ElementsAre("DsXform.CheckBasic"));
}

}  // namespace
