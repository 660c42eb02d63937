#include "mf/differentiate.hpp"

#include <cmath>

#include <gmock/gmock.h>

#include "mf/system_builder.hpp"
#include "mf/variability.hpp"
#include "support/errors.hpp"
#include "support/point.hpp"

namespace mf::core {
namespace {

using lang::core::make_matrix;
using lang::core::matrix_type;
using lang::core::Reduction;
using lang::core::Type;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;

/// "mix" gives s·v[0]² + v[1] of a scalar and an array; "swap" gives {b·b, a} of the tuple {a, b}.
lang::core::ExternalFunctionInstance resolve(qbf::BasicZtIdPath<1> const& name,
                                             lang::core::Types const& types) {
  if (name.view() == "mix") {
    return {Type(), [](void* result, void const* arguments) {
              auto const* const in = static_cast<double const* const*>(arguments);
              *static_cast<double*>(result) = *in[0] * in[1][0] * in[1][0] + in[1][1];
            }};
  }
  return {types[0], [](void* result, void const* arguments) {
            auto const* const in = *static_cast<double const* const* const*>(arguments);
            auto const* const out = static_cast<double* const*>(result);
            *out[0] = *in[1] * *in[1];
            *out[1] = *in[0];
          }};
}

class Differentiation : public testing::Test {
 protected:
  Differentiation() {
    point.resolver = resolve;
    point.set(x, 0.3);
    point.set(y, 0.8);
    point.set(v, make_matrix(3, 1, {0.43, 0.94, 0.23}));
    point.set(A, make_matrix(2, 3, {0.9, 0.1, 0.35, 0.75, 0.5, 0.25}));
    point.set(Time(), 0.6);
    point.set(dot(x), 0.7);
  }

  /// The derivatives by all atoms, from a differentiator that was prepared for `prepared`.
  Derivatives derivatives(Expression const& e, VarSet const& prepared) {
    auto factory = SecondaryVariableFactory::build(model.system(), "der");
    d = system_differentiator(model.system().values, factory, prepared, resolve, true, false, {});
    point.values = factory.incorporateCopy(model.system().values);
    d.vars(all());
    Derivatives blocks = d(e);
    d.simplifyDerivatives(blocks);
    return blocks;
  }

  VarSet all() const {
    VarSet variables;
    for (auto const& atom : point.atoms) variables.insert(atom.first);
    return variables;
  }

  void expectDifferences(Expression const& e, VarSet const& prepared) {
    Derivatives const blocks = derivatives(e, prepared);
    Type const type = d.expressionType()(e);
    for (auto const& [variable, value] : point.atoms) {
      SCOPED_TRACE(testing::Message() << "by " << variable);
      std::vector<double> const expected = point.differences(e, variable);
      std::vector<double> actual(expected.size());
      if (blocks.count(variable) != 0) {
        bool const isScalar = type.isScalar() && value_type(value).isScalar();
        Type const shape =
            isScalar ? type : matrix_type(element_count(type), element_count(value_type(value)));
        EXPECT_EQ(d.expressionType()(blocks.at(variable)), shape);
        actual = point(blocks.at(variable));
      }
      EXPECT_THAT(actual, Pointwise(DoubleNear(2e-7), expected));
    }
  }

  /// Checks each expression as it stands, through named derivatives, and through definitions inline.
  void expectDifferences(std::vector<Expression> const& expressions) {
    for (Expression const& e : expressions) {
      SCOPED_TRACE(e);
      expectDifferences(e, all());
      std::string const name = "w" + std::to_string(model.system().values.size());
      Expression const inner = model.intermediate(name, e);
      Expression const outer = model.intermediate(name + "_outer", sin(inner) * y);
      expectDifferences(outer + inner, all());
      expectDifferences(outer + inner, {});
    }
  }

  std::vector<double> byX(Expression const& e) { return point(derivatives(e, all()).at(*as_variable(x))); }

  SystemBuilder model;
  Expression const x = model.variable("x");
  Expression const y = model.variable("y");
  Expression const v = model.variable("v", zeros(matrix_type(3)));
  Expression const A = model.variable("A", zeros(matrix_type(2, 3)));
  test::Point point;
  Differentiate d;
};

TEST_F(Differentiation, EveryElementwiseOperatorAgreesWithDifferences) {
  namespace op = lang::core::op;
  for (std::size_t i = 0; i < op::count; ++i) {
    op::Info const& info = op::info(static_cast<op::Id>(i));
    if (info.domain != op::Domain::numeric && info.domain != op::Domain::real) continue;
    if (info.arity == 1) {
      expectDifferences({Op(info.id, {x * y}), Op(info.id, {v * y}), Op(info.id, {ToArray(x)})});
    } else {
      expectDifferences({Op(info.id, {x, y}), Op(info.id, {y, x}), Op(info.id, {v, x}), Op(info.id, {y, v}),
                         Op(info.id, {v + 0.5, v * v}), Op(info.id, {x, 3.0}), Op(info.id, {2.0, v})});
    }
    if (info.accumulates) expectDifferences({Op(info.id, {v}), Op(info.id, Expressions{x, v, 2.0, x})});
  }
}

TEST_F(Differentiation, MatrixOperatorsAndReductionsAgreeWithDifferences) {
  expectDifferences({transpose(A), matmul(A, v), matmul(transpose(A), A), matmul(x, y), inverse(y),
                     inverse(matmul(A, transpose(A))), inverse(A), inverse(transpose(A)), inverse(v)});
  for (Reduction const kind : {Reduction::sum, Reduction::product, Reduction::min, Reduction::max}) {
    expectDifferences({Accum(A, 1, kind), Accum(A * x, 2, kind), Accum(A, 3, kind), Accum(x, 1, kind),
                       Accum(v - 0.43, 1, kind), Accum(Reshape(A, {1, 2, 3}), 2, kind)});
  }
}

TEST_F(Differentiation, EveryOtherKindAgreesWithDifferences) {
  Expression const largest = Extrema(v, 1, lang::core::Extremum::max) - index_constant(1);
  Expression const pair = model.intermediate("pair", Join({x * v, x > y, sin(y)}));
  expectDifferences({select(x < y, x * y, y),
                     select(x > y, v, v * v),
                     ArrayConditional(v > x, v * v, y * v),
                     ArrayConditional(v > x, x * x, y),
                     BlockIndex(A, Colon(1, 2, 6)),
                     BlockIndex(A * x, largest),
                     ArrayIndex(A, {index_constant(1), Colon(0, 3)}),
                     ScalarIndex(A * A, {index_constant(1), largest}),
                     Extract(pair, 1) * Extract(pair, 3),
                     Concatenate({A, transpose(v)}, 0),
                     column({x, 1.0, v}),
                     Reshape(A * y, {3, 2}),
                     Repmat(v * x, {2, 2}),
                     to_real(x * y),
                     x * to_real(largest),
                     Eye{{3, 1}} * x,
                     UniformArray{2.0, {3, 1}} * v,
                     Assertion(x * y, x > 0.0, "positive"),
                     at(model.origin("o", "f", 1), x * v),
                     sin(Time()) * dot(x),
                     pow(x, 2),
                     pow(x, 1),
                     pow(x, 0),
                     pow(x, -1.5)});
}

TEST_F(Differentiation, CallsAgreeWithDifferences) {
  Expression const grid = make_matrix(3, 1, {0, 0.5, 2});
  Expression const two = make_matrix(2, 1, {0, 0.7});
  Function const blend({"a", "b"}, sin(ValuePath("a")) * ValuePath("b"), "@(a, b) sin(a) .* b {}");
  Expression const swapped = ExternalCall("swap", {Join({x * y, y})});
  expectDifferences(
      {Call(Function::lookup1d(), {grid, v, y}), Call(Function::lookup1d(), {grid, v * v, A - 0.2}),
       Call(Function::lookup1d(), {grid * y, v, x}),
       Call(Function::lookup2d(), Expressions{two, grid, A, x, y}),
       Call(Function::lookup2d(), Expressions{two, grid, A, v, y}), Call(blend, {v, Call(blend, {x, y})}),
       ExternalCall("mix", {x * y, v * x}), Extract(swapped, 1) - x * Extract(swapped, 2)});
}

TEST_F(Differentiation, CentralDifferencesStepInProportionToTheArgumentButNeverBelowOne) {
  // At an argument of 0 a step in proportion would be 0; at one of -1e6 a step of the size of the one at 1
  // would be lost in the rounding of the argument and of the result.
  for (double const at : {0.0, -1e6}) {
    point.set(x, at);
    // mix(s, w) = s·w[0]² + w[1]. By s it is w[0]²; and with w = x·v, the derivative by x is 2·s·x·v[0]² +
    // v[1].
    double const byWeights = 2 * 0.8 * at * 0.43 * 0.43 + 0.94;
    EXPECT_THAT(byX(ExternalCall("mix", {x, v})), ElementsAre(DoubleNear(0.43 * 0.43, 1e-9))) << at;
    EXPECT_THAT(byX(ExternalCall("mix", {y, x * v})),
                ElementsAre(DoubleNear(byWeights, 1e-9 * std::max(1.0, std::abs(byWeights)))))
        << at;
  }
}

TEST_F(Differentiation, DerivativesCanBeDifferentiatedAgain) {
  Expression const root = model.intermediate("root", sqrt(1.0 + pow(x - 0.3, 2) * y));
  Expression const first = derivatives(root * y, all()).at(*as_variable(x));
  // The inner tangent of the root is zero at this point, and its derivative is not.
  EXPECT_THAT(point(d(first).at(*as_variable(x))), ElementsAre(DoubleNear(0.8 * 0.8, 1e-15)));
}

TEST_F(Differentiation, CornersAndBranchesNotTakenGiveFiniteDerivatives) {
  point.set(x, -1.0);
  point.set(y, 0.0);
  for (auto const& [e, expected] :
       std::vector<std::pair<Expression, double>>{{select(x > 0.0, sqrt(x), 0.0), 0},
                                                  {sqrt(max(x, 0.0)), 0},
                                                  {min(2.0, sqrt(x)), 0},
                                                  {abs(x + 1.0), 0},
                                                  {max(x, x), 1},
                                                  {pow(x + 1.0, y), 0},
                                                  {pow(y, -x), 0},
                                                  {element(sqrt(column({-x, y})), 1), 0}}) {
    EXPECT_THAT(byX(e), ElementsAre(expected)) << e;
  }
}

// In one direction, the derivative of a sum is the sum of its operands' derivatives, in their order and
// grouped as the sum groups them, whatever else is differentiated with it. Each term c·x + y_k has a state of
// its own, so that the lists of the terms of x are long, mixed with others, and of different lengths.
// The order shows with B = 2^53: B + 1 lies halfway between B and B + 2 and rounds to the even B, so a 1 is
// lost when it is added to B, and kept when it is added to a small sum or to 1 - B.
TEST_F(Differentiation, AddsTheTermsOfOneDirectionInTheOrderAndGroupingOfTheSum) {
  double const B = 0x1p53;
  VarSet variables{*as_variable(x)};
  auto const other = [&] {
    Expression const y = model.variable("y" + std::to_string(variables.size()));
    variables.insert(*as_variable(y));
    return y;
  };
  // B, sixteen 1s, and 1 - B, each times x.
  auto const terms = [&] {
    std::vector<Expression> list{B * x + other()};
    while (list.size() < 17) list.push_back(x + other());
    list.push_back((1 - B) * x + other());
    return list;
  };
  auto const leftChain = [](std::vector<Expression> const& list) {
    Expression sum = list.front();
    for (std::size_t k = 1; k < list.size(); ++k) sum = sum + list[k];
    return sum;
  };
  auto const rightChain = [](std::vector<Expression> const& list) {
    Expression sum = list.back();
    for (std::size_t k = list.size() - 1; k > 0; --k) sum = list[k - 1] + sum;
    return sum;
  };
  auto const oneNode = [](std::vector<Expression> const& list) {
    return Expression(Op(lang::core::op::Id::sum, Operands(list)));
  };
  auto const sumOfOthers = [&](std::size_t count) {
    std::vector<Expression> list;
    while (list.size() < count) list.push_back(other());
    return oneNode(list);
  };
  // Sixteen 1s in the list of a sum of 20 others, and B in the longer one of a sum of 40.
  auto const ones = [&] {
    Expression sum = sumOfOthers(20);
    for (int k = 0; k < 16; ++k) sum = sum + x;
    return sum;
  };
  auto const large = [&] { return B * x + sumOfOthers(40); };

  for (auto const& [name, e, expected] : std::vector<std::tuple<char const*, Expression, double>>{
           // B + 1 is B, sixteen times, and B + (1 - B) is 1.
           {"a sum of many operands", oneNode(terms()), 1},
           {"a chain to the left", leftChain(terms()), 1},
           // 1 + (1 - B) is 2 - B, and so on up to 17 - B; then B + (17 - B) is 17.
           {"a chain to the right", rightChain(terms()), 17},
           // The 1s add up to 16 first, and B + 16 is exact; B + 1 + 1 ... would be B.
           {"a sum of sums", ones() + large(), B + 16},
           {"a sum of sums, the longer first", large() + ones(), B + 16},
           // 1 + 1 is 2, 2 + B is exact, and B + 2 + 1 lies halfway and rounds to the even B + 4.
           {"a sum of many operands, the longest inside",
            oneNode({x + other(), x + other(), large(), x + other()}), B + 4}}) {
    SCOPED_TRACE(name);
    // By x alone, and by x with all the others.
    for (VarSet const& by : {VarSet{*as_variable(x)}, variables}) {
      auto factory = SecondaryVariableFactory::build(model.system(), "der");
      d = system_differentiator(model.system().values, factory, by, resolve, true, false, {});
      EXPECT_EQ(simplified_derivatives(d, e).at(*as_variable(x)), Expression(expected)) << by.size();
    }
  }
}

TEST_F(Differentiation, SimplifyingDropsZeroBlocksAndFoldsConstantCoefficients) {
  Expression const w = model.intermediate("w", 3.0 * x - y);
  Derivatives const blocks = derivatives(ToArray(2.0 * w + y + y + (1.0 - Expression(1.0)) * dot(x)), all());
  ASSERT_EQ(blocks.size(), 1U);
  EXPECT_EQ(blocks.at(*as_variable(x)), Expression(make_matrix(1, 1, {6})));
}

TEST_F(Differentiation, AnIndependentIntermediateIsNotFollowed) {
  Expression const w = model.intermediate("w", x * x);
  Expression const outer = model.intermediate("outer", 5.0 * w + x);
  auto factory = SecondaryVariableFactory::build(model.system(), "der");
  VarSet const variables{*as_variable(x), *as_variable(w)};
  Derivatives const blocks =
      system_differentiator(model.system().values, factory, variables, {}, true, true, {})(outer);
  EXPECT_EQ(blocks, (Derivatives{{*as_variable(x), 1.0}, {*as_variable(w), 5.0}}));
}

TEST_F(Differentiation, AnEarlyNodeIsAnErrorWithItsKindAndOrigin) {
  model.intermediate("w", 2.0 * at(model.origin("top.filter", "filter.zt", 12), x + Integ(y)));
  EXPECT_EQ(test::error_text([&] { with_notes(model.system().notes, [&] { derivatives(x, all()); }); }),
            "'Integ(y)' cannot be differentiated: an earlier stage must remove every Integ.\n"
            "  In the definition of 'w'.\n"
            "  In 'top.filter', at filter.zt:12.");
}

}  // namespace
}  // namespace mf::core
