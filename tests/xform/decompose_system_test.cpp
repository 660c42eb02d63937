/*
 * Checks how a system's residuals and marked observables are split into affine terms, how
 * equations that cannot be split are reported, and how outputs are classed by linearity. The tests
 * build a small model on MixedValues, run it through internal_xform or analysed, and inspect the
 * resulting system or the error thrown. Numeric checks evaluate against the values of the
 * transformed system, since that table also holds what the pass adds.
 */
#include "xform/decompose_system.hpp"

#include "analysed.hpp"
#include "mf/model_error.hpp"
#include "support/errors.hpp"
#include "xform/decomposed_terms.hpp"

namespace {

using namespace corvanta::compiler::core;
using namespace mf::core;
using namespace test;
using namespace testing;

TEST(DecomposeSystem, KeepsFlagsOriginsNamesAndTheCallersSets) {
  MixedValues m;
  Origin const origin = m.origin("r1", "resistor.zt", 4);
  // This name is taken before the pass runs. Its 100 is far from the other values, so confusing it
  // with a generated piece would upset the 16 expected below.
  m.constant("piece_1", 100.0);
  m.equation(at(origin, m.intermediate("i", 2 * m.x + m.p * m.y)), {"MINE"});
  // Only the classifying passes split this one, and their pieces stay out of the system.
  m.equation(m.intermediate("k", m.p * m.z + m.z * m.z));
  // Both sets start with an entry of the caller's, which must survive because the pass adds to the
  // sets it is given.
  PathSet lv{ValuePath("earlier")}, slv = lv;
  System const system = internal_xform()(m.system(), lv, slv);

  Equation const& equation = system.equations[0];
  EXPECT_THAT(equation.flags, ElementsAre("MINE", "SLF", "SWITCHED_LINEAR"));
  EXPECT_THAT(deep_origin(equation.expression), ElementsAre(origin));
  // The rejoined terms must equal the original expression: with x = 2, p = 4 and y = 3, 2·2 + 4·3
  // = 16.
  EXPECT_THAT(at_point(whole_residual(equation), system.values), ElementsAre(16));
  EXPECT_THAT(system.equations[1].flags, IsEmpty());
  EXPECT_EQ(system.values.size(), m.system().values.size() + 2);
  // z reaches the second set through z·z in k, while x and y, whose coefficients are 2 and p,
  // enter the first set only.
  EXPECT_EQ(names_of(lv), "earlier x y z");
  EXPECT_EQ(names_of(slv), "earlier z");
}

TEST(DecomposeSystem, RefusesTheFirstEquationThatIsNotAffineInItsDerivatives) {
  MixedValues declarations;
  Expression const x = declarations.x, y = declarations.y;
  // Three ways to stop being affine: a product of two derivatives, a function of one, and a
  // product with one factor reached through an intermediate.
  for (Expression const& term :
       {dot(x) * dot(y), sin(dot(x)), declarations.intermediate("rate", dot(x)) * dot(x)}) {
    MixedValues m = declarations;
    m.equation(at(m.origin("good", "a.zt", 1), dot(x)) + at(m.origin("bad", "motor.zt", 12), term));
    // This equation is not affine either, yet the error must carry a single cause, with the origin
    // of the term in the equation before it.
    m.equation(at(m.origin("later", "b.zt", 2), exp(dot(y))));
    try {
      analysed(m);
      // Without this line a model that is wrongly accepted would pass the test, as the checks sit
      // in the handler.
      ADD_FAILURE() << term;
    } catch (qbf::MessageException const& error) {
      EXPECT_EQ(error.id(), "quelbin:corvanta:compiler:core:ds:UnsupportedMassMatrix");
      EXPECT_EQ(error.numCauses(), 1);
      EXPECT_THAT(error.what(), HasSubstr("motor.zt:12"));
    }
  }
}

TEST(DecomposeSystem, NamesTheCulpritOfADamagedEquationAndItsOrigin) {
  MixedValues declarations;
  Expression const i = declarations.intermediate("i", 2 * declarations.x);
  // The derivative of d is hidden in the definition of j, so there the message must name the value
  // inside the definition but give the origin of the equation that uses it.
  std::pair<Expression, char const*> const cases[] = {
      {dot(declarations.u), "derivative of 'u'"},
      {dot(i), "derivative of 'i'"},
      {dot(declarations.sv), "derivative of 's.v'"},
      {declarations.intermediate("j", dot(declarations.d)), "'d'"},
      {ValuePath("nowhere"), "'nowhere'"},
      {declarations.on, "boolean"}};
  for (auto const& [term, culprit] : cases) {
    MixedValues m = declarations;
    m.equation(at(m.origin("c", "cap.zt", 7), m.x + term));
    EXPECT_THAT(error_text<ModelError>([&] { analysed(m); }),
                AllOf(HasSubstr(culprit), HasSubstr("cap.zt:7")));
  }
}

TEST(DecomposeSystem, ADecomposedObservableKeepsItsAffineTermsOnly) {
  MixedValues m;
  Expression const sum = m.intermediate("sum", 2 * m.x + m.p + 1 + m.y * m.y);
  m.observable("plain", {.expression = sum});
  m.observable("mixed", {ObservableFlag::decomposed, sum, "mV"});
  m.observable("offset", {ObservableFlag::decomposed, lang::core::make_matrix(2, 1, {8, 9})});
  System const system = analysed(m).system;

  EXPECT_EQ(observable_expression(system.observables.at("plain")), sum);
  Observable const& mixed = system.observables.at("mixed");
  // Of the sum, p + 1 = 5 is the offset and 2·x the linear part.
  EXPECT_THAT(at_point(observable_terms(mixed).offset, system.values), ElementsAre(5));
  // Rejoining gives 2·2 + 5 = 9. The full sum would be 18, because y² = 9 is dropped from a
  // decomposed observable.
  EXPECT_THAT(at_point(observable_expression(mixed), system.values), ElementsAre(9));
  EXPECT_EQ(mixed.unit, "mV");
  // The linear part of a constant is zero but keeps its shape, hence two zeros for two rows.
  EXPECT_THAT(at_point(observable_terms(system.observables.at("offset")).linear), ElementsAre(0, 0));
}

// A residual that is no Join fails on access, whereas a Join without the expected terms is
// reported as a ModelError.
TEST(DecomposeSystem, TermsAreReadOnlyFromAJoinThatHoldsThem) {
  EXPECT_THROW(residual_terms({1.0}), qbf::BadGet);
  EXPECT_THROW(residual_terms({Join({1.0, 2.0})}), ModelError);
  EXPECT_THROW(observable_expression({ObservableFlag::decomposed, Join(Expression(1.0))}), ModelError);
}

TEST(OutputLinearity, TheWorstOutputDecides) {
  MixedValues const d;
  struct Case {
    Expression output;
    std::pair<bool, bool> expected;
  };
  // The second flag is the weaker claim: it survives a factor p or d that clears the first, but
  // not a factor t or an exponential of s.v. In the first case exp(p) stands alone as a summand
  // and costs neither flag.
  for (auto const& c :
       {Case{2 * d.x + d.u - d.t + exp(d.p), {true, true}}, Case{d.p * d.x, {false, true}},
        Case{d.d * d.u, {false, true}}, Case{d.x * d.t, {false, false}}, Case{exp(d.sv), {false, false}}}) {
    MixedValues m;
    m.output("linear", m.y);
    m.output("tested", c.output);
    // It is nonlinear in x but no output, so the first case must still give true for both flags.
    m.observable("noOutput", {.expression = exp(m.x)});
    EXPECT_EQ(DecomposeSystem::observableLinearity(analysed(m)), c.expected) << c.output;
  }
}

TEST(OutputLinearity, EachElementOfASelectedObservableTellsWhetherItIsAffineInTheStates) {
  MixedValues m;
  m.observable("a", {ObservableFlag::selected, 2 * m.w + exp(m.u)});
  m.observable("notSelected", {.expression = m.x});
  m.observable("b", {ObservableFlag::selected, m.p * m.w});
  m.observable("tuple", {ObservableFlag::selected, Join({m.x, m.w})});
  m.observable("c", {ObservableFlag::selected, exp(m.sv)});
  // The first four entries are a and b with two elements each, since w has two: exp(u) does not
  // count against a, but the factor p does against b. The unselected observable adds no entry,
  // which leaves two for tuple and c.
  EXPECT_THAT(DecomposeSystem::observableStateLinearity(analysed(m)), ElementsAre(1, 1, 0, 0, 1, 0));
}

}  // namespace
