/*
 * Builds contexts from small models and checks what they hold: values by kind, observables,
 * asserts, variable sets, intermediate values, and the errors for models that are refused. A test
 * fills a MixedValues with declarations and equations and hands it to context_of, where
 * constructing the BuildContext runs the whole analysis; accessors then read the result. Refusals
 * therefore surface inside context_of, so the checks of refused models wrap that call. Expected
 * numbers rest on the fixed point of MixedValues, where x = 2, y = 3 and p = 4.
 */
#include <boost/variant/get.hpp>

#include "contexts.hpp"
#include "support/errors.hpp"
#include "support/large_expressions.hpp"
#include "support/profiled_labels.hpp"

namespace {

using namespace corvanta::compiler::core;
using namespace mf::core;
using namespace test;
using namespace testing;
using lang::core::make_matrix;
using lang::core::matrix_type;
using Ground = lang::core::type::Id;

TEST(BuildContext, RunsEveryProfiledStepInOrderEvenForAnEmptySystem) {
  // Must exist before the build, because it records the labels of steps that run while it is
  // alive. ElementsAre then fixes both the order and the number of steps, so a new profiled step
  // has to be added to the list.
  ProfiledLabels const labels;
  context_of(SystemBuilder());
  EXPECT_THAT(labels(), ElementsAre("InternalDsXform.DecomposeSystem", "InternalDsXform.PreCompilationXform",
                                    "BuildContext.VisitSystemValues", "BuildContext.VisitZeroCrossings",
                                    "BuildContext.VisitAsserts", "BuildContext.VisitValuesForSystemTypes",
                                    "BuildContext.Tolerances", "BuildContext.VisitObservables",
                                    "BuildContext.ExpandedEquation", "BuildContext.RegularizationData",
                                    "BuildContext.ExtendedJacobianData", "BuildContext.CERDataVector",
                                    "BuildContext.ICRDataVector"));
}

TEST(BuildContext, SortsTheValuesByKind) {
  MixedValues m;
  m.value("ranged", Continuous{.initial_value = m.p, .initial_range = mf::core::Range{0.0, 9.0}});
  m.value("volts", Input{matrix_type(3), "kV"});
  m.parameter("enabled", Ground::boolean);
  m.derivedParameter("large", m.p > 10);
  // The cache is declared without a type and takes that of its expression, so "held" is expected
  // to have the two elements of w.
  m.value("held", Cache{m.w});
  m.value("tick", SampleHit{0.1, 0.02});
  m.value("late", Delayed{m.x, 1.0, 2.0, 3.0});
  m.zeroCrossing({m.w, ZcType::falling});
  BuildContext const c = context_of(m);

  // The states that MixedValues declares itself come first, then the added one: paths keep the
  // order of declaration.
  EXPECT_THAT(c.variableData().paths(), ElementsAre("x", "y", "z", "w", "ranged"));
  EXPECT_EQ(c.variableData().type("w"), matrix_type(2));
  EXPECT_TRUE(c.variableData().initialRange("ranged") && !c.variableData().initialRange("x"));
  EXPECT_THAT(c.ioInfo(ioInputs).paths(), ElementsAre("u", "volts"));
  EXPECT_EQ(c.ioInfo(ioInputs).unit("volts").str(), "kV");
  EXPECT_THAT(c.parameters(Ground::real), ElementsAre("p", "q"));
  EXPECT_THAT(c.parameters(Ground::boolean), ElementsAre("enabled"));
  EXPECT_THAT(c.derivedParameters(Ground::boolean), ElementsAre("large"));
  EXPECT_EQ(c.discreteData().update("d"), m.x);
  EXPECT_EQ(c.modeData().expression("on"), m.x > 0);
  EXPECT_EQ(c.cacheData().type("held"), matrix_type(2));
  EXPECT_EQ(c.sampleHitData().offset("tick"), 0.02);
  EXPECT_EQ(c.delayedData().hist("late"), 2.0);
  // One crossing over the two elements of w stays one entry, whose type has two elements.
  EXPECT_THAT(c.zcData().types(), ElementsAre(matrix_type(2)));
  EXPECT_THAT(c.zcData().zcTypes(), ElementsAre(ZcType::falling));
  // Each kind has its own table, so asking the discrete one for the continuous x is a failed
  // lookup and not an empty answer.
  EXPECT_EQ(error_text<std::out_of_range>([&] { c.discreteData().type("x"); }),
            "Unable to find key in unordered_map.");
}

TEST(BuildContext, ListsObservablesAndOutputs) {
  MixedValues m;
  // 0x142 is 256 + 64 + 2, so bits 8, 6 and 1 are set and bit 7, checked below, is clear.
  m.observable("flagged", {ObservableFlags(0x142), m.w});
  m.observable("out", {ObservableFlag::output | ObservableFlag::decomposed, m.x + 1 + m.y * m.y, "mV", "V"});
  m.output("scaled", m.p * m.x);
  BuildContext const c = context_of(m);
  auto const& all = c.observableData();

  EXPECT_THAT(all.paths(), ElementsAre("flagged", "out", "scaled"));
  EXPECT_TRUE(all.flagBit1("flagged") && all.flagBit6("flagged") && all.flagBit8("flagged"));
  EXPECT_FALSE(all.flagBit7("flagged"));
  EXPECT_EQ(all.compUnit("out").str(), "V");
  // The 3 is x + 1 at x = 2; the term y·y, which would add 9 at y = 3, is not part of it.
  EXPECT_THAT(at_point(all.expression("out")), ElementsAre(3));
  EXPECT_THAT(all.pieceCounts(), ElementsAre(1, 1));
  EXPECT_TRUE(!all.outputAnalysisFlag1() && all.outputAnalysisFlag2());

  // An observable with the output flag and a value declared by output() both land here, and both
  // are in the list of observables too. "flagged" has no output flag and stays out.
  EXPECT_THAT(c.ioInfo(ioOutputs).paths(), ElementsAre("out", "scaled"));
  EXPECT_EQ(c.ioInfo(ioOutputs).unit("out").str(), "mV");
  EXPECT_EQ(c.outputExpressions().expression("out"), all.expression("out"));
  // The logging setup is a variant: boost::get throws if it holds another alternative, so this
  // line checks the kind of setup as well as its paths.
  EXPECT_EQ(boost::get<corvanta::logging::core::SystemLoggingSetup>(c.loggingSetup()).paths(), all.paths());
}

TEST(BuildContext, GroupsAssertsByTheirFlagAndThenByTheirVariability) {
  MixedValues m;
  m.assertion({.pred = m.on, .msg = u"mode"});
  m.assertion({.pred = m.p > 0, .msg = u"parameter"});
  m.assertion({.pred = m.x > 0, .msg = u"initial", .flags = {MFFlagStrings::initialFlag()}});
  m.assertion({.pred = Constant(true), .msg = u"constant", .flags = {MFFlagStrings::initialFlag()}});
  m.assertion({.pred = m.x > 0, .msg = u"state"});
  BuildContext const c = context_of(m);
  // The initial flag decides first: "initial" and "constant" go to the initial group whatever
  // their predicates use. Of the rest, a predicate on parameters alone makes a parameter assert,
  // and one on a mode or a state a dynamic assert.
  EXPECT_THAT(c.parameterAsserts().messages(), ElementsAre(u"parameter"));
  EXPECT_THAT(c.dynamicAsserts().predicates(), ElementsAre(m.on, m.x > 0));
  EXPECT_THAT(c.initialAsserts().messages(), ElementsAre(u"initial", u"constant"));

  // A constant predicate was accepted above only because of its initial flag. The model built
  // without error before this line, so the added assertion alone causes the refusal.
  m.assertion({Constant(true)});
  EXPECT_EQ(error_text<qbf::InternalException>([&] { context_of(m); }), "Found constant assertion");
}

TEST(BuildContext, RefusesWhatItCannotHold) {
  // Each refusal has a model of its own, since the first error ends a build and would hide the
  // others.
  MixedValues discrete;
  discrete.value("old", Discrete{0.0, discrete.origin("plant.old", "plant.mdl", 4)});
  EXPECT_EQ(
      error_text<BuildContext::UnsupportedValue>([&] { context_of(discrete); }),
      "UnsupportedValue\n"
      "  The value 'old' is discrete without an update: an earlier stage must give every discrete value "
      "its update.\n"
      "    In 'plant.old', at plant.mdl:4.");

  MixedValues orphan;
  // The subsystem "missing" is not among those that context_of passes, so the lookup of it fails.
  orphan.equation(orphan.instance("other", {"missing"})["v"]);
  EXPECT_EQ(error_text<std::out_of_range>([&] { context_of(orphan); }),
            "Unable to find key in unordered_map.");

  MixedValues tuple;
  tuple.equation(Join({tuple.x, tuple.y}));
  EXPECT_THROW(context_of(tuple), qbf::MessageException);

  MixedValues empty;
  empty.value("nothing", Parameter{lang::core::TupleType(lang::core::Types{})});
  EXPECT_THAT(error_text([&] { context_of(empty); }), HasSubstr("'nothing'"));

  MixedValues unit;
  unit.value("in", Input{{}, "furlongs_per_banana"});
  EXPECT_THAT(error_text([&] { context_of(unit); }), HasSubstr("furlongs_per_banana"));
}

TEST(BuildContext, KeepsTheThreeVariableSetsAndTheLargeConstantsIfAsked) {
  MixedValues m;
  // Ten and eleven elements lie on either side of the limit: only the second counts as large.
  m.constant("ten", lang::core::make_constant(matrix_type(10)));
  m.constant("eleven", lang::core::make_constant(matrix_type(11)));
  m.equation(dot(m.x) + m.x * m.y);
  m.equation(m.p * m.z);
  BuildContext const withoutConstants = context_of(m, {.identifyLargeConstants = false});
  EXPECT_THAT(withoutConstants.largeNamedConstants(), IsEmpty());
  EXPECT_EQ(names_of(withoutConstants.nldvVariables()), "x");
  BuildContext const c = context_of(m);
  EXPECT_THAT(c.largeNamedConstants(), ElementsAre(Key("eleven")));
  // The sets differ by how a state is used. z, with the parameter p as its coefficient, is in the
  // first but not the second; x, differentiated and multiplied by y, is in all three; w is in no
  // equation and in no set.
  EXPECT_EQ(names_of(c.lvVariables()), "x y z");
  EXPECT_EQ(names_of(c.slvVariables()), "x y");
  EXPECT_EQ(names_of(c.nldvVariables()), "x");
}

/// It needs secondary values of all three kinds.
MixedValues model_with_intermediates() {
  MixedValues m;
  // j uses i, which uses x, w and p, so derivatives by states and by parameters must pass through
  // nested intermediates.
  Expression const i = m.intermediate("i", m.p * m.x * m.w);
  m.equation(m.intermediate("j", m.constant("c", 2.0) * i));
  return m;
}

TEST(BuildContext, ListsAndTypesEveryIntermediateThatItAdds) {
  // The build must be one of a parameter system for the derivatives by parameters, the
  // "intermediate_param_der" entries, to be expected.
  BuildContext const c = context_of(model_with_intermediates(), {.isParameterSystem = true});
  std::vector<std::string> stems;
  for (auto const& [path, entry] : c.intermediateValues()) {
    EXPECT_EQ(c.expressionType()(path), entry.second) << path;
    EXPECT_EQ(c.expressionType()(entry.first), entry.second) << path;
    // Cuts the number off a generated name, so that "intermediate_der_3" gives "intermediate_der".
    // A name without an underscore, such as "i", stays whole, because rfind then gives npos. The
    // stem "ej_intermediate_der" does not start with "intermediate", so its entries must not be
    // secondary values.
    std::string const stem = path.str().substr(0, path.str().rfind('_'));
    EXPECT_EQ(c.secondaryValues().contains(path), stem.starts_with("intermediate")) << path;
    // Only neighbours are merged: a kind that came back after another would appear twice and fail
    // the comparison below.
    if (stems.empty() || stems.back() != stem) stems.push_back(stem);
  }
  EXPECT_THAT(
      stems, ElementsAre("i", "c", "j", "intermediate_der", "intermediate_param_der", "ej_intermediate_der"));

  // The derivative of the equation by x is c·p·w, which still contains p, so a perturbation of p
  // must reach this block.
  Expression const& block = c.expandedEquations()[0].dxfCoefficients().at(Var(ValuePath("x")));
  EXPECT_THAT(c.parameterPerturbation()(block), ElementsAre(Key("p")));
}

TEST(BuildContext, ADetachedCopyOutlivesItsSource) {
  BuildContext source = context_of(model_with_intermediates());
  BuildContextData const* const record = source.detach();
  // A record with a single owner is not copied again, so a second detach gives the same address.
  EXPECT_EQ(source.detach(), record);
  // Copying shares the record, as the equal addresses of the systems show; detaching the copy then
  // gives it a record of its own. Changes made through the source after that must not reach it.
  BuildContext copy = source;
  EXPECT_EQ(&copy.system(), &source.system());
  EXPECT_NE(copy.detach(), record);

  *source.detach() = *context_of(SystemBuilder()).detach();
  // The record was overwritten in place just before, and now the source lets go of it. A copy that
  // still referred to it would lose its types and intermediates here.
  source = {};
  EXPECT_EQ(copy.expressionType()(ValuePath("w")), matrix_type(2));
  for (auto const& [path, entry] : copy.intermediateValues())
    EXPECT_EQ(copy.expressionType()(path), entry.second);
}

TEST(BuildContext, EveryAnalysisTakesSharedDeepAndLongExpressions) {
  for (LargeExpression const& large : large_expressions()) {
    MixedValues m;
    // The same large expression goes into an equation, a mass coefficient, a constraint, an
    // initial equation and an observable, so one build takes it through each of these analyses.
    Expression const e = large.build(m, m.x + m.p * m.y);
    m.equation(e);
    m.equation(e * dot(m.z));
    m.constraint(e);
    m.initialEquation(e);
    m.observable("o", {ObservableFlag::output | ObservableFlag::selected | ObservableFlag::decomposed, e});
    BuildContext const c = context_of(m, {.isParameterSystem = true, .isScalable = true});

    ExpandedEquation const& equation = c.expandedEquations()[0];
    // With e = slope·(x + p·y) up to an offset, x has a constant factor and goes to the A
    // coefficients, while the factor of y contains p = 4 and so appears as 4·slope in the
    // derivative of the remainder.
    EXPECT_EQ(blocks_of(equation.aCoefficients(), c), (Blocks{{"x", {large.slope}}})) << large.name;
    EXPECT_EQ(blocks_of(equation.dxfCoefficients(), c), (Blocks{{"y", {4 * large.slope}}})) << large.name;
  }
}

}  // namespace
