/*
 * Compiles small models and compares the resulting tables, statistics and errors with literal
 * expectations. Each model is put together with `SystemBuilder`; `info_of` prepares it, and
 * `compiled` gives that to a compiler and runs it. The tables are then read as texts through
 * `rows` and `fields`, so the member order in the `row` overloads is needed to read the expected
 * strings. One test stops short of compiling its top system and fills the result straight from the
 * build context.
 */
#include "corvanta_ds/system_method_compiler.hpp"

#include <boost/variant/get.hpp>
#include <gmock/gmock.h>

#include "compile/rows.hpp"
#include "mf/system_builder.hpp"
#include "qbf/instrument.hpp"
#include "support/errors.hpp"

namespace corvanta::compiler::core {
namespace {

using namespace mf::core;
using lang::core::make_uniform;
using lang::core::matrix_type;
using test::fields;
using test::rows;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using Id = lang::core::type::Id;

SystemInfo info_of(System const& system, SubsystemMethodInfos const& subsystems = {},
                   boost::optional<ScalableBuildData> const& scalable = {}) {
  return SystemMethodCompiler::getSystemInfo(system, 1e-9, unit_manager::DefaultContext::get().context(), {},
                                             false, subsystems, scalable, true);
}

// The compiler comes by value, so a caller can install callbacks first and its own object stays as
// it was. The system information has to be set before `compile`, which throws without it.
CompileResult compiled(System const& system, SystemMethodCompiler compiler = {}) {
  compiler.systemInfo(info_of(system));
  return compiler.compile();
}

TEST(SystemMethodCompiler, ReportsEveryMethodWithinItsProfiledSteps) {
  SystemBuilder model;
  auto const x = model.variable("x", zeros(matrix_type(3)));
  model.equation(dot(x) + x * x);

  std::vector<std::string> labels;
  auto& manager = qbf::get_InstrumentManager();
  // The instrument manager is shared, so its current hook is kept here and put back after the
  // compilation. The new hook refers to the local `labels` and must not stay installed once the
  // test returns.
  auto const previous = manager.instrument();
  manager.instrument([&](auto const& label, auto const& step) {
    if (label.view().starts_with("SystemMethodCompiler.")) labels.push_back(label.str());
    // The hook has to run the step itself; otherwise the profiled work would not take place.
    step();
  });
  std::set<std::string> methods;
  SystemMethodCompiler compiler;
  // The set drops repeated names, so the size checked below counts distinct methods.
  compiler.methodCompileFcn([&](auto, qbf::ZtId const& name, auto const&...) { methods.insert(name.str()); });
  CompileResult const result = compiled(model.system(), compiler);
  manager.instrument(previous);

  // Two labels in all, although many methods are compiled: they share one `MethodCompiler` step.
  EXPECT_THAT(labels,
              ElementsAre("SystemMethodCompiler.BuildContext", "SystemMethodCompiler.MethodCompiler"));
  EXPECT_EQ(methods.size(), TV_DS_NUM_METHODS);
  EXPECT_EQ(result.methodStatistics.size(), TV_DS_NUM_METHODS);
  SubsystemMethodInfo const& offered = result.subsystemMethodInfo;
  // What a parent system gets to see of this one; type and state count follow from x having three
  // elements.
  EXPECT_EQ(offered.methodTypes.at("F"), matrix_type(3));
  EXPECT_EQ(offered.callArguments.at(TV_DS_INPUT_STATES), 3);
  EXPECT_EQ(offered.patterns.count("DXF"), 1);
  EXPECT_TRUE(offered.ioInfo.interfaceVariables.contains("x"));
}

// The values differ in size, priority, flags and origin, so that a mix-up between columns or
// tables changes some expected string.
TEST(SystemMethodCompiler, PutsTheValuesOfTheModelIntoTheTables) {
  SystemBuilder model;
  Origin const part = model.origin("part", "a.mdl", 3);
  auto const u = model.value("u", Input{{}, "V"});
  auto const x = model.value("x", Continuous{0.0, Priority::high, {"NODAL"}, part});
  auto const z = model.value("z", Continuous{.initial_value = 0.0, .initial_range = Range{-1.0, 1.0}});
  auto const d = model.value("d", DiscreteExplicit{0.0, x, Priority::low, part});
  auto const p = model.value("p", Parameter{matrix_type(2), part});
  model.parameter("k", Id::uint32);
  model.derivedParameter("positive", p > 0.0);
  model.mode("on", x > 0.0);
  model.value("held", Cache{column({x, z})});
  model.value("signs", Cache{column({x, z, u}) > 0.0});
  for (char const* name : {"h1", "h2", "h3", "h4"}) model.value(name, SampleHit{1, 0});
  auto const five = zeros(matrix_type(5));
  model.value("late", Delayed{five + x, 1.0, five, 1.0});
  model.equation(dot(x) + x - u);
  model.equation(z - x);
  model.observable("x", {ObservableFlag::output | ObservableFlag::selected,
                         x,
                         "mV",
                         "V",
                         Priority::low,
                         {},
                         0.25,
                         NominalSource::model,
                         model.note("level"),
                         part});
  model.observable("z", {ObservableFlag::marked | ObservableFlag::frequency, z});
  model.observable("step", {ObservableFlag::used | ObservableFlag::partialFrequency, d});

  CompileResult const result = compiled(model.system());
  ConvertedData const& t = result.convertedData;
  // The 3, 4 and 5 can be traced to `signs` with three elements, the four sample hits, and `late`
  // with five delayed elements.
  EXPECT_EQ(fields(t.inputSize1, t.inputSize8, t.inputSize9, t.inputSize7, t.inputSize10), "1|2|3|4|5");
  EXPECT_EQ(fields(t.outputAnalysisFlag1, t.outputAnalysisFlag2, t.isScalableBuild), "1|1|0");
  EXPECT_THAT(rows(t.inputs), ElementsAre("u|1|1|V|u"));
  EXPECT_THAT(rows(t.outputs), ElementsAre("x|1|1|mV|x"));
  // x has high priority and z none, which gives 2 and 0 in `initMode`; d below has low priority
  // and gets 1. `initialRange` is 1 for z, the one with a range. `usedInEquations` is 1 for x,
  // whose derivative an equation uses, and 0 for z, although z - x contains it. The text `level`
  // comes from the observable named x.
  EXPECT_THAT(rows(t.variableElements),
              ElementsAre("x|0|1|part|1|1|0|1|0|1|1|2|level", "z|0|0||1|1|0|0|1|1|1|0|"));
  EXPECT_THAT(rows(t.realDiscreteElements), ElementsAre("d|0|0|part|1|1|0|0|0|1|1|1|"));
  // The tolerance is 0.25 where given and 1e-06 otherwise. `frequency` is 1 for the full flag and
  // 2 for the partial one. `step` has `lowVariability` 1 because it reads the discrete d.
  EXPECT_THAT(rows(t.observables), ElementsAre("x|part|1|1|mV|0.25|V|2|1|0|1|0|0|1|level",  //
                                               "z||1|1|1|1e-06|1|0|0|0|0|1|1|0|",           //
                                               "step||1|1|1|1e-06|1|0|0|1|1|2|0|0|"));
  // The classes stand in the order logical, integer, index, real: k is the one index element and p
  // gives two reals.
  EXPECT_THAT(t.numParameterElements, ElementsAre(0, 0, 1, 2));
  // Parameters have a row for each element; this is the second one of p, with the zero-based
  // element 1 of 2.
  EXPECT_EQ(rows(t.parameterElements[TV_PARAMETER_REAL]).at(1), "p|part||1|2|1");
  // `positive` compares both elements of p, which makes two logical values.
  EXPECT_THAT(t.numDerivedParameterElements, ElementsAre(2, 0, 0, 0));
  EXPECT_THAT(boost::get<logging::core::SystemLoggingSetup>(result.logging).paths(),
              ElementsAre("x", "z", "step"));
}

TEST(SystemMethodCompiler, KeepsTheOriginsOfEquationsZeroCrossingsAndAsserts) {
  SystemBuilder model;
  auto const in = [&](char const* object, Expression const& e) {
    return at(model.origin(object, "a.mdl", 3), e);
  };
  auto const x = model.variable("x");
  auto const z = model.variable("z");
  auto const p = model.parameter("p");
  // Both branches of the select are linear in x, so the row below has 1 for `switchedLinear`,
  // while z * z gives 0.
  model.equation(in("linear", dot(x) + select(model.mode("on", x > 0.0), x, 2.0 * x)));
  model.equation(in("square", z * z - x), {"NODAL"});
  model.constraint(in("tie", x - z), {"INPUT"});
  model.initialEquation(in("start", x - p), Priority::high, {"OUTPUT"});
  model.zeroCrossing({x, ZcType::falling, {model.origin("top.edge", "a.mdl", 4)}});
  model.assertion({.pred = in("top.outer", in("top.inner", x < 9.0)), .msg = u"dynamic"});
  model.assertion({p > 0.0, lang::core::AssertType::warning, qbf::MessageId("c:p"), u"parameter"});
  model.assertion({.pred = x > 0.0, .msg = u"initial", .flags = {MFFlagStrings::initialFlag()}});
  Origin const top = model.origin("top", "a.mdl", 1);
  System system = model.system();
  // Setting the root origin shortens the locations: `top.edge` keeps its full name as the object
  // but is located at `edge`.
  system.origin = top;

  ConvertedData const t = compiled(system).convertedData;
  // `firstOrigin` runs on within a table, 0 and then 1 here, and starts again at 0 in the next
  // table.
  EXPECT_THAT(rows(t.equationElements), ElementsAre("|0|2|0|linear|1|0|1|1|1", "|0|4|0|square|1|1|0|1|1"));
  EXPECT_THAT(rows(t.cerElements), ElementsAre("|0|16|tie|1|0|1"));
  EXPECT_THAT(rows(t.icrElements), ElementsAre("|0|8|start|1|0"));
  EXPECT_THAT(rows(t.zeroCrossingElements), ElementsAre("top.edge|1|0|edge|a.mdl|2"));
  // Asserts are sorted by what they depend on: x < 9 varies and is dynamic, p > 0 uses a parameter
  // alone. The initial flag overrides this for x > 0. Of two nested origins the outer one names
  // the object, and both are counted.
  EXPECT_THAT(rows(t.dynamicAsserts), ElementsAre("top.outer|2|0|outer|a.mdl|0|dynamic|"));
  EXPECT_THAT(rows(t.parameterAsserts), ElementsAre("|0|0|||1|parameter|c:p"));
  EXPECT_THAT(rows(t.initialAsserts), ElementsAre("|0|0|||0|initial|"));
}

TEST(SystemMethodCompiler, ListsItsOwnLargeConstantsAndThenThoseOfEachInstance) {
  // Eleven elements are enough to count as large; the ten of `small` below are not, and it appears
  // in neither list.
  auto const table = [](double element) { return make_uniform(matrix_type(11), element); };
  SystemBuilder leaf;
  leaf.constant("c", table(2));
  SystemBuilder top;
  top.instance("a", {"leaf"});
  top.instance("b", {"leaf"});
  top.constant("c", table(1));
  top.constant("small", make_uniform(matrix_type(10), 3));

  SystemInfo const info =
      info_of(top.system(), {{"leaf", compiled(leaf.system()).subsystemMethodInfo}}, ScalableBuildData());
  // Fills the result from the build context without compiling the methods of the top system.
  CompileResult const result = SystemMethodCompiler::fillCompileResult({}, info.buildContext);
  // The system's own constant leads although it was added after the instances. The leaf's appears
  // twice, once for each instance, so equal keys must be kept.
  EXPECT_THAT(result.subsystemMethodInfo.largeConstants,
              ElementsAre(testing::Key(table(1)), testing::Key(table(2)), testing::Key(table(2))));
  // The converted data lists just the system's own constant, not those of its instances.
  EXPECT_THAT(result.convertedData.largeConstants, ElementsAre(table(1)));
  EXPECT_TRUE(result.convertedData.isScalableBuild);
}

TEST(SystemMethodCompiler, RefusesWhatItCannotCompile) {
  // No system information was set, so reading it fails.
  EXPECT_THROW(SystemMethodCompiler().compile(), boost::bad_any_cast);

  SystemBuilder model;
  // The origin wrapped around the event lets the error point at the place in the model.
  model.mode("on", at(model.origin("trigger", "a.mdl", 3), InitialEvent()));
  EXPECT_THAT(test::error_text<qbf::MessageException>([&] { compiled(model.system()); }),
              AllOf(HasSubstr("InitialEvent"), HasSubstr("'trigger', at a.mdl:3")));
}

}  // namespace
}  // namespace corvanta::compiler::core
