/*
 * Checks how residuals are split into terms and flagged, and which variables and intermediates the
 * extended Jacobian treats as unknowns. One table of residuals with expected results drives two
 * tests. The first gives each residual a system of its own and compares terms, flags and variable
 * sets, while the second puts all of them into one system and compares flags per element. The
 * remaining tests look at a build without run-time parameters and at derivatives by an
 * intermediate. Numbers come from evaluating at the fixed point of `MixedValues`.
 */
#include <gmock/gmock.h>

#include "analysed.hpp"
#include "xform/decomposed_terms.hpp"
#include "xform/extended_jacobian_data.hpp"

namespace {

using namespace corvanta::compiler::core;
using namespace mf::core;
using namespace test;
using namespace testing;

struct Case {
  Expression residual;
  // The first two terms at the point.
  std::vector<double> mass, linear;
  // The flags are in the order in which the set yields them, and the two variable sets, filled by
  // the transformation, are in alphabetical order.
  std::string flags, lv, slv;
  /// Which of Nonlinear, Switched, Parameter and sCalable are set, with q as the run-time parameter.
  std::string vectors;
  // The solver variables of a scalable build in which q is the run-time parameter. That is why q *
  // x - y lists x and y here, while p * x - y lists nothing.
  std::string scalableSlv;
};

// Adds a mode, a constant and intermediates to `m`, so the residuals fit only `m` and copies made
// afterwards. Parameters and constants stay out of the linear term: 2 * x - u + 4 * t + p gives 4
// - 0.5 + 1 = 4.5, without p = 4. Products such as p * x or x * y stay out as well, and the whole
// residual accounts for them.
std::vector<Case> cases(MixedValues& m) {
  auto const &x = m.x, &y = m.y, &z = m.z, &w = m.w, &u = m.u, &p = m.p;
  // This mode depends on a parameter alone, while `on` depends on x. The two `select` rows differ
  // in just that, and only the one with `fixedMode` is scalable.
  Expression const fixedMode = m.mode("fixedMode", p > 0);
  // The elements are listed by column, so k * w at [7, 11] is [7 + 33, 14 + 44] = [40, 58].
  Expression const k = m.constant("k", lang::core::make_matrix(2, 2, {1, 2, 3, 4}));
  Expression const affine = m.intermediate("affine", 2 * x + u + 1);
  Expression const scaled = m.intermediate("scaled", p * x + y);
  Expression const curved = m.intermediate("curved", exp(x));
  // The derivative is hidden in an intermediate and must still reach the mass term, as 3 * 13 =
  // 39. Of the rest, z + u = 5.5 is linear and y * y is not.
  Expression const flow = m.intermediate("flow", 3 * dot(x) + y * y + z);
  std::string const both = "SLF SWITCHED_LINEAR";
  std::string const switched = "SWITCHED_LINEAR";
  // clang-format off
  return {
      {2 * x - u + 4 * m.t + p,      {0},      {4.5},    switched, "",      "",      "C",    ""},
      {p * x - y,                    {0},      {-3},     both,     "x y",   "",      "NSPC", ""},
      {m.q * x - y,                  {0},      {-3},     both,     "x y",   "",      "NSP",  "x y"},
      {select(m.on, y, 2 * z),       {0},      {0},      both,     "y z",   "",      "NS",   "y z"},
      {select(fixedMode, y, 2 * z),  {0},      {0},      both,     "y z",   "",      "NSC",  ""},
      {m.d * y + 1,                  {0},      {0},      switched, "y",     "y",     "N",    "y"},
      {x * y + z,                    {0},      {5},      "",       "x y z", "x y z", "N",    "x y z"},
      {2 * dot(x) - y,               {26},     {-3},     switched, "x",     "x",     "",     "x"},
      {dot(x) - p * y,               {13},     {0},      switched, "x y",   "x",     "N",    "x"},
      {y * dot(x) + z,               {39},     {5},      switched, "x y",   "x y",   "N",    "x y"},
      {matmul(k, w) - p * w,         {0, 0},   {40, 58}, both,     "w",     "",      "NSPC", ""},
      {dot(w) - w * w + x,           {19, 23}, {2, 2},   "",       "w x",   "w x",   "N",    "w x"},
      {affine - y,                   {0},      {1.5},    switched, "",      "",      "C",    ""},
      {scaled - z,                   {0},      {-2},     both,     "x y z", "",      "SPC",  ""},
      {curved - y,                   {0},      {-3},     "",       "x y",   "x y",   "",     "x y"},
      {p * curved - y,               {0},      {-3},     "",       "x y",   "x y",   "NSP",  "x y"},
      {flow + u,                     {39},     {5.5},    "",       "x y z", "x y z", "",     "x y z"},
      {exp(m.sv) + x,                {0},      {2},      "",       "s.v x", "s.v x", "N",    "s.v x"},
      {p * m.sv + 4 * m.sv,          {0},      {3},      both,     "s.v",   "",      "NSPC", ""}};
  // clang-format on
}

// Unlike `names_of`, this does not sort, so the table has to follow the order of the set.
std::string text_of(Flags const& flags) {
  std::string text;
  for (qbf::ZtId const& flag : flags) text += (text.empty() ? "" : " ") + flag.str();
  return text;
}

// The constructor also collects intermediates, which the callers of this helper do not need.
ExtendedJacobianData scalable_data(MixedValues const& m) {
  IntermediateValues intermediates;
  return {analysed(m), intermediates, ScalableBuildData{{"q"}}};
}

TEST(Classification, EachEquationIsSplitAndFlaggedByItsCoefficients) {
  MixedValues declarations;
  for (Case const& c : cases(declarations)) {
    SCOPED_TRACE(c.residual);
    // A fresh copy for each case keeps the declarations but has no equation from an earlier case,
    // so index 0 below is the case's own.
    MixedValues m = declarations;
    m.equation(c.residual);
    PathSet lv, slv;
    System const system = internal_xform()(m.system(), lv, slv);
    Equation const& equation = system.equations[0];

    EXPECT_EQ(at_point(residual_terms(equation).mass, system.values), c.mass);
    EXPECT_EQ(at_point(residual_terms(equation).linear, system.values), c.linear);
    // The terms must add up to the original residual. Each side is evaluated with the definitions
    // of its own system, and rounding is tolerated because the terms may be added in another
    // order.
    EXPECT_THAT(at_point(whole_residual(equation), system.values),
                Pointwise(DoubleEq(), at_point(c.residual, m.system().values)));
    EXPECT_EQ(text_of(equation.flags), c.flags);
    EXPECT_EQ(names_of(lv), c.lv);
    EXPECT_EQ(names_of(slv), c.slv);
    EXPECT_EQ(names_of(scalable_data(m).slvVariables), c.scalableSlv);
  }
}

TEST(Classification, TheFlagVectorsHaveOneEntryPerElement) {
  MixedValues m;
  std::vector<Case> const table = cases(m);
  // The equations are added in table order, which `expected` relies on when it lines up its
  // entries.
  for (Case const& c : table) m.equation(c.residual);
  // The length of `mass` stands for the number of elements: the two rows with w contribute two
  // entries each, the others one.
  auto const expected = [&](char letter) {
    std::vector<bool> flags;
    for (Case const& c : table)
      flags.insert(flags.end(), c.mass.size(), c.vectors.find(letter) != std::string::npos);
    return flags;
  };

  ExtendedJacobianData const data = scalable_data(m);
  EXPECT_EQ(data.eqNonlinear, expected('N'));
  EXPECT_EQ(data.eqSwitchedLinear, expected('S'));
  EXPECT_EQ(data.eqParameterLinear, expected('P'));
  EXPECT_EQ(data.eqScalableLinear, expected('C'));
}

TEST(Classification, AnOrdinaryBuildHasNoScalableEquationAndEveryStateInItsSet) {
  MixedValues m;
  // The scalar x is subtracted from both elements of w, so this one equation has two entries in
  // the flag vector.
  m.equation(m.w - m.x);
  IntermediateValues intermediates;
  ExtendedJacobianData const data(analysed(m), intermediates, boost::none);
  EXPECT_THAT(data.eqScalableLinear, ElementsAre(false, false));
  // y and z belong to the set although the equation does not mention them.
  EXPECT_EQ(names_of(data.slvVariables), "w x y z");
}

TEST(ExtendedJacobian, NonlinearRealIntermediatesAreUnknownsOfTheirOwn) {
  MixedValues m;
  // A nonlinear real intermediate with two elements, and the only one expected in `extractPairs`.
  Expression const square = m.intermediate("square", m.w * m.w);
  // This one is boolean, so it gets no entry although x * y is nonlinear.
  m.intermediate("positive", m.x * m.y > 0);
  // A tuple gets no entry either, although its second part is nonlinear. `sum` reads the first
  // part, which is linear in x with the factor 2.
  Expression const tuple = m.intermediate("tuple", Join({m.constant("c", 2.0) * m.x, m.y * m.y}));
  Expression const sum = m.intermediate("sum", 3 * element(square, 1) + Extract(tuple, 1));
  AnalysedSystem const system = analysed(m);
  IntermediateValues intermediates;
  ExtendedJacobianData const data(system, intermediates, boost::none);
  EXPECT_THAT(data.extractPairs, ElementsAre(Pair(Var(ValuePath("square")), 2)));

  // The blocks may refer to intermediates that the constructor collected, so their definitions
  // join those of the system before evaluation.
  mf::core::Values values = system.system.values;
  for (auto const& [path, entry] : std::as_const(intermediates))
    values.insert({path, Intermediate{entry.first}});
  Differentiate differentiate;
  differentiate.expressionType(system_types(values, {}));
  // With this differentiator the derivative stops at `square` as an unknown and does not continue
  // to w.
  differentiate.idDifferentiator(data.idDifferentiator);
  differentiate.vars(VarSet{Var(ValuePath("square")), Var(ValuePath("w")), Var(ValuePath("x"))});
  Derivatives const blocks = simplified_derivatives(differentiate, sum);
  // Three variables are asked for but w has no block, because `sum` reaches it only through
  // `square`.
  ASSERT_EQ(blocks.size(), 2);
  // `element` counts from 0, so the factor 3 belongs to the second element of `square`.
  EXPECT_THAT(at_point(blocks.at(Var(ValuePath("square"))), values), ElementsAre(0, 3));
  EXPECT_THAT(at_point(blocks.at(Var(ValuePath("x"))), values), ElementsAre(2));
}

}  // namespace
