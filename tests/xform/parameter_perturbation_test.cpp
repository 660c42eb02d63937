/*
 * Checks the copies of expressions in which one parameter is moved by a small step, as needed for
 * difference quotients. A helper builds the perturbation and a table of values that includes the
 * new steps and copies, and the tests evaluate quotients against that table.
 */
#include "xform/parameter_perturbation.hpp"

#include <cmath>
#include <thread>

#include <gmock/gmock.h>

#include "analysed.hpp"
#include "mf/model_error.hpp"

namespace {

using namespace corvanta::compiler::core;
using namespace mf::core;
using namespace test;
using namespace testing;

/// The perturbation of `parameters`, and the model's values with those that it named.
struct Perturbed {
  Perturbed(MixedValues const& m, boost::unordered_set<ValuePath> const& parameters)
      : values(m.system().values) {
    // The order matters: the perturbation registers its steps and copies with the factory, and
    // incorporating them afterwards puts them into the values that quotient evaluates against.
    auto factory = SecondaryVariableFactory::build(m.system(), "copy");
    perturb = ParameterPerturbation(parameters, values, factory, analysed(m).types);
    factory.incorporate(values);
  }

  // Throws if the expression does not depend on p, as the map then has no entry for it. Only the
  // first element of the result is returned.
  double quotient(Expression const& e, ValuePath const& p) const {
    return at_point((perturb(e).at(p) - e) / perturb.step(p), values).front();
  }

  mf::core::Values values;
  ParameterPerturbation perturb;
};

TEST(ParameterPerturbation, CopiesGiveDifferenceQuotientsThroughDefinitions) {
  MixedValues m;
  Expression const alias = m.intermediate("alias", ValuePath("both"));
  Expression const twice = m.derivedParameter("twice", 2 * m.p);
  m.intermediate("both", twice * m.q * m.x + m.sv);
  Expression const held = m.value("held", Cache{m.p});
  Perturbed const perturbed(m, {"p", "q"});

  // 2·p·q·x + s.v + p² at p = 4, q = 6 and x = 2.
  Expression const e = alias + m.p * m.p;
  // The derivative by p is 2·q·x + 2·p = 24 + 8 = 32, and by q it is 2·p·x = 16.
  EXPECT_NEAR(perturbed.quotient(e, "p"), 32, 1e-5);
  EXPECT_NEAR(perturbed.quotient(e, "q"), 16, 1e-5);
  // At p = 4 the step is 4·2⁻²⁶, about 6e-8, which keeps the error of the quotient for p² well
  // below the tolerance.
  EXPECT_THAT(at_point(perturbed.perturb.step("p"), perturbed.values), ElementsAre(std::ldexp(4, -26)));
  EXPECT_THAT(perturbed.perturb(twice), ElementsAre(Key("p")));
  // The Cache stops the dependence on p, so no copy arises although held is defined by it.
  EXPECT_THAT(perturbed.perturb(held * m.x + m.t), IsEmpty());
  // A step and a copy per parameter, one copy of `twice`, two of `both`, and none of `alias`.
  EXPECT_EQ(perturbed.values.size(), m.system().values.size() + 7);
}

TEST(ParameterPerturbation, KnowsTheTypesOfItsCopiesAndRefusesStrangers) {
  MixedValues m;
  Expression const scaled = m.intermediate("scaled", m.p * m.w);
  // The helper is a temporary, so the calls below run after its table of values is gone.
  ParameterPerturbation const perturb = Perturbed(m, {"p"}).perturb;
  EXPECT_EQ(perturb.expressionType()(perturb(scaled).at("p")), lang::core::matrix_type(2));
  EXPECT_THAT(perturb(m.q), IsEmpty());
  // A known parameter that was not selected gives an empty map above but has no step, while an
  // unknown name is an error in both places.
  EXPECT_THROW(perturb.step("q"), std::out_of_range);
  EXPECT_THROW(perturb(ValuePath("nowhere")), ModelError);
  EXPECT_THROW(Perturbed(m, {"nowhere"}), std::out_of_range);
}

TEST(ParameterPerturbation, ThreadsWalkSharedNodesOnce) {
  MixedValues m;
  Expression e = m.intermediate("i", m.p * m.x);
  // Sixty doublings make 2⁶⁰ paths over about sixty shared nodes, so a walk that revisits nodes
  // would not finish.
  for (int i = 0; i < 60; ++i) e = e + e;
  Perturbed const perturbed(m, {"p"});
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) {
    // The sum is 2⁶⁰·p·x, so scaling its quotient by 2⁻⁶⁰ leaves x = 2. The threads are joined
    // before the objects they refer to are destroyed, as the vector is declared last.
    threads.emplace_back([&] { EXPECT_NEAR(std::ldexp(perturbed.quotient(e, "p"), -60), 2, 1e-6); });
  }
}

}  // namespace
