/*
 * Checks how equations, constraints and initial equations are split into coefficient blocks and a
 * remainder, and which of them count as linear. Residuals go into a MixedValues, context_of
 * analyses them, and the records come back in the order of adding, so tests read them by position.
 * The expected numbers rest on the point x = 2, y = 3, z = 5, u = 0.5, t = 0.25, d = 1.5, s.v =
 * 0.75 and p = 4, with dot(x) = 13 and dot(y) = 17.
 */
#include "contexts.hpp"
#include "mf/model_error.hpp"
#include "support/errors.hpp"

namespace {

using namespace corvanta::compiler::core;
using namespace mf::core;
using namespace test;
using namespace testing;

// Time has a column of its own; this is its key in Blocks, formed as blocks_of forms it.
std::string const t = qbf::to_text(Var(Time()));

TEST(ExpandedEquation, TermsMoveToTheRightOfAMassTerm) {
  MixedValues m;
  Origin const origin = m.origin("c", "cap.zt", 3);
  Expression const flow = m.intermediate("flow", m.y * dot(m.x) + 2 * m.x + m.y * m.y * m.z);
  m.equation(at(origin, flow + 4 * dot(m.y) - 3 * m.u + m.t + m.d * m.sv + m.p), {"MINE"});
  BuildContext const context = context_of(m);
  ExpandedEquation const& e = context.expandedEquations()[0];
  mf::core::Values const& values = context.system().values;

  // A mass coefficient may depend on states: that of dot(x) is y, 3 at this point, and it is found
  // inside the intermediate "flow".
  EXPECT_EQ(blocks_of(e.massCoefficients(), context), (Blocks{{"x", {3}}, {"y", {4}}}));
  // Terms with constant factors move to the other side and change sign: 2·x gives -2, -3·u gives 3
  // and t gives -1.
  EXPECT_EQ(blocks_of(e.aCoefficients(), context), (Blocks{{"x", {-2}}, {"u", {3}}, {t, {-1}}}));
  // The remainder takes what has no constant factor: y·y·z = 45, d·s.v = 1.125 and p = 4, negated
  // like the rest.
  EXPECT_THAT(at_point(e.fExpression(), values), ElementsAre(-(45 + 1.125 + 4)));
  // Derivatives of the negated remainder: by y it is -2·y·z = -30, by z -y·y = -9, by d -s.v and
  // by s.v -d.
  EXPECT_EQ(blocks_of(e.dxfCoefficients(), context),
            (Blocks{{"y", {-30}}, {"z", {-9}}, {"d", {-0.75}}, {"s.v", {-1.5}}}));
  // The whole expression keeps its original signs. It sums to 159.875, which is the mass terms, 39
  // + 68 = 107, minus the right side, -2.75 - 50.125.
  EXPECT_THAT(at_point(e.expression(), values), ElementsAre(39 + 4 + 45 + 68 - 1.5 + 0.25 + 1.125 + 4));
  for (Expression const& part : {e.expression(), e.fExpression(), e.massCoefficients().at("x")}) {
    EXPECT_EQ(context.expressionType()(part), lang::core::matrix_type(1));
    EXPECT_EQ(context.variabilities()(part), variability::Id::continuous);
  }
  EXPECT_THAT(e.flags(), ElementsAre("MINE"));
  EXPECT_THAT(e.origins(), ElementsAre(origin));
  EXPECT_FALSE(e.isSlf() || e.isSwitchedLinear());
}

TEST(ExpandedEquation, WithoutAMassTermTheSignsStay) {
  MixedValues m;
  m.equation(2 * m.w + m.p * m.x);
  m.equation(m.z);
  BuildContext const context = context_of(m);
  ExpandedEquation const& e = context.expandedEquations()[0];

  EXPECT_EQ(e.size(), (lang::core::ArraySize{2, 1}));
  EXPECT_THAT(e.massCoefficients(), IsEmpty());
  // Without a derivative nothing changes sides, so 2·w gives +2 on the diagonal. p·x goes to the
  // remainder although it is linear in x, because its factor is a parameter and not a constant:
  // 4·2 = 8 for each of the two elements.
  EXPECT_EQ(blocks_of(e.aCoefficients(), context), (Blocks{{"w", {2, 0, 0, 2}}}));
  EXPECT_THAT(at_point(e.fExpression()), ElementsAre(8, 8));
  EXPECT_EQ(blocks_of(e.dxfCoefficients(), context), (Blocks{{"x", {4, 4}}}));
  EXPECT_TRUE(e.isSlf() && e.isSwitchedLinear());
  // The two flags are independent: the equation of z alone has the second but not the first.
  EXPECT_FALSE(context.expandedEquations()[1].isSlf());
  EXPECT_TRUE(context.expandedEquations()[1].isSwitchedLinear());
  // There is one tolerance per equation, in the shape of that equation: a column of two, then a
  // scalar.
  EXPECT_THAT(context.tolerances(), ElementsAre(lang::core::make_matrix(2, 1, {1e-9, 1e-9}), 1e-9));
}

TEST(ConstraintEquations, AreLinearUnlessAStateIsLeftInTheRemainder) {
  MixedValues m;
  struct Case {
    Expression residual;
    bool linear;
    std::size_t size = 1;
  };
  // Parameters may be factors, and inputs and time may appear in any form, as exp(u) and t·t show.
  // A state times an input, a choice by a mode, or a state inside exp is not linear, and s.v of
  // the instance counts as a state. The size of a tuple is the number of its parts: w with two
  // elements joined with x gives 2.
  std::vector<Case> const cases{{m.p * m.w - exp(m.u), true, 2},
                                {m.intermediate("affine", m.p * m.x + m.t * m.t) - m.sv, true},
                                {Join({m.w, m.x}), true, 2},
                                {m.u * m.x, false},
                                {select(m.on, m.x, m.y), false},
                                {m.intermediate("curved", exp(m.x)) + m.y, false},
                                {exp(m.sv), false}};
  Origin const origin = m.origin("joint", "joint.zt", 5);
  for (Case const& c : cases) m.constraint(at(origin, c.residual), {"MINE"});

  auto const records = context_of(m).cerDataVector();
  // Stops the test on a wrong count, since the loop indexes the records by case.
  ASSERT_EQ(records.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_THAT(records[i], FieldsAre(at(origin, cases[i].residual), cases[i].linear, cases[i].size,
                                      ElementsAre(origin), ElementsAre("MINE")));
  }
}

TEST(InitialEquations, AreLinearInWhatIsSolvedForAtTheStart) {
  MixedValues m;
  Expression const count = m.value("count", DiscreteExplicit{Constant(0), Constant(1)});
  // Here d and time count among the unknowns, so exp(d) and exp(t) are not linear, though a
  // constraint may hold t·t. The explicit discrete value "count" and the parameter p may stand
  // inside exp.
  std::vector<std::pair<Expression, bool>> const cases{{m.p * m.x + m.d + m.u + m.t + m.sv, true},
                                                       {exp(to_real(count)) + exp(m.p) + m.x, true},
                                                       {dot(m.x), false},
                                                       {exp(m.d), false},
                                                       {exp(m.t), false},
                                                       {exp(m.sv), false},
                                                       {select(m.on, m.x, m.y), false}};
  for (auto const& c : cases) m.initialEquation(c.first);
  auto const records = context_of(m).icrDataVector();
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(records[i].linear, cases[i].second) << cases[i].first;
}

TEST(InitialEquations, ReachDerivativesThroughIntermediatesWithTheSystemsValuesAlone) {
  MixedValues m;
  Origin const origin = m.origin("c", "cap.zt", 9);
  Expression const charge = m.intermediate("charge", m.y * dot(m.x));
  m.initialEquation(at(origin, 2 * m.intermediate("flow", charge + m.x * m.z)), Priority::high, {"MINE"});
  m.initialEquation(m.p * dot(m.w));
  m.initialEquation(Join({2 * dot(m.w), m.y}));
  BuildContext const context = context_of(m);
  // These are the values of the system without the secondary ones that blocks_of adds, so the
  // results below may refer only to what the system itself holds.
  mf::core::Values const& values = context.system().values;

  ICRData const& scalar = context.icrDataVector()[0];
  EXPECT_THAT(scalar, FieldsAre(SizeIs(1), _, false, 1, ElementsAre(origin), ElementsAre("MINE")));
  // 2·(y·dot(x) + x·z) splits into the mass coefficient 2·y = 6 and the residual 2·x·z = 20.
  EXPECT_THAT(at_point(scalar.massCoefficients.at("x"), values), ElementsAre(6));
  EXPECT_THAT(at_point(scalar.residual, values), ElementsAre(20));
  EXPECT_TRUE(context.expressionType()(scalar.residual).isScalar());

  ICRData const& array = context.icrDataVector()[1];
  EXPECT_EQ(array.size, 2);
  EXPECT_EQ(blocks_of(array.massCoefficients, context), (Blocks{{"w", {4, 0, 0, 4}}}));
  // Nothing is left beside the derivative, and the residual is still a zero for each element.
  EXPECT_THAT(at_point(array.residual), ElementsAre(0, 0));

  ICRData const& tuple = context.icrDataVector()[2];
  EXPECT_EQ(tuple.size, 2);
  // Derivatives inside a tuple are not taken apart, so no mass coefficient is listed.
  EXPECT_THAT(tuple.massCoefficients, IsEmpty());
}

TEST(InitialEquations, RefuseDerivativesThatNoMassMatrixHolds) {
  // Only supplies the expressions; each goes into a fresh model, so that one refused equation
  // cannot affect the next case.
  MixedValues const d;
  std::pair<Expression, char const*> const cases[] = {{exp(dot(d.x)), "not affine in its time derivatives"},
                                                      {dot(d.u), "derivative of 'u'"},
                                                      {dot(d.sv), "derivative of 's.v'"}};
  for (auto const& [residual, text] : cases) {
    MixedValues m;
    m.initialEquation(at(m.origin("c", "cap.zt", 9), residual));
    EXPECT_THAT(error_text<qbf::MessageException>([&] { context_of(m); }),
                AllOf(HasSubstr(text), HasSubstr("cap.zt:9")));
  }
}

}  // namespace
