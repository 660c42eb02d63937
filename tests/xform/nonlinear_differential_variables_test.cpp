/*
 * Checks which differentiated variables are reported because they share a nonlinear term with an
 * algebraic one. Each case adds a residual to a copy of common declarations, analyses the model
 * and compares the names found. The second test also passes in which states of an instance are
 * algebraic or differentiated, as the enclosing model's equations do not tell.
 */
#include "xform/nonlinear_differential_variables.hpp"

#include <gtest/gtest.h>

#include "analysed.hpp"

namespace {

using namespace corvanta::compiler::core;
using namespace mf::core;
using namespace test;

TEST(NonlinearDifferentialVariables, ShareATermWithAnAlgebraicState) {
  MixedValues declarations;
  Expression const x = declarations.x, y = declarations.y, z = declarations.z;
  // x and y are differentiated, and z is not.
  std::pair<Expression, char const*> const cases[] = {
      {dot(x) + x * y + z, ""},
      {dot(x) + y * z + x, "y"},
      {dot(x) + exp(x + z) + y, "x"},
      {z * dot(x) + y, "x"},
      {dot(x) + (y + z), ""},
      {dot(x) + declarations.intermediate("sum", y + z), ""},
      {dot(x) + declarations.intermediate("mixed", y * z + x), "y"},
      {dot(x) + y * declarations.sv, ""},
      // A parameter is a coefficient and a discrete value is not, which leaves x within the remainder.
      {dot(x) + declarations.p * (x + z), ""},
      {dot(x) + declarations.d * (x + z), "x"},
      {y * z, ""}};
  for (auto const& [residual, expected] : cases) {
    MixedValues m = declarations;
    m.equation(residual);
    // Makes y differentiated in every case, even where the tested residual does not contain its
    // derivative.
    m.equation(dot(y));
    EXPECT_EQ(names_of(identify_nonlinear_differential_variables(analysed(m))), expected) << residual;
  }
}

TEST(NonlinearDifferentialVariables, TakeTheStatesOfInstancesForWhatTheirOwnEquationsMakeThem) {
  MixedValues declarations;
  Expression const x = declarations.x, z = declarations.z, sv = declarations.sv;
  SubsystemValuePath const& v = sv.get<SubsystemValuePath>();
  InstanceStates const algebraic{.algebraic = {v}}, differentiated{.differentiated = {v}};
  struct Case {
    Expression residual;
    // A reference suffices because both sets are locals that outlive the loop.
    InstanceStates const& instances;
    char const* expected;
  };
  // The same product x·s.v changes its result with the set: x is reported when s.v is algebraic,
  // and nothing when both are differentiated. Beside the algebraic z, a differentiated s.v is
  // itself reported.
  for (auto const& [residual, instances, expected] :
       {Case{dot(x) + x * sv, algebraic, "x"}, Case{dot(x) + x + sv, algebraic, ""},
        Case{dot(x) + z * sv, differentiated, "s.v"}, Case{dot(x) + x * sv, differentiated, ""},
        Case{dot(x) + tanh(sv + z), differentiated, "s.v"}}) {
    MixedValues m = declarations;
    m.equation(residual);
    m.equation(dot(declarations.y));
    EXPECT_EQ(names_of(identify_nonlinear_differential_variables(analysed(m), instances)), expected)
        << residual;
  }
}

}  // namespace
