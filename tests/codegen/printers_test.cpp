/*
 * Pins the exact text that the printers give for expressions over one small model system. A test
 * may add more values to the fixture's model; printed() then derives the types and input infos
 * from the model as it stands, runs print_text and puts the temporaries gathered on the way in
 * front of the text. Tables of expression and text cover the syntax, and the remaining tests cover
 * refusals, nesting depth, text length and the round trip of numbers.
 */
#include "codegen/printers.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include "mf/system_builder.hpp"
#include "support/errors.hpp"
#include "support/random.hpp"
#include "support/small_stack.hpp"

namespace corvanta::compiler::core {
namespace {

using namespace mf::core;
using lang::core::Array;
using lang::core::Extremum;
using lang::core::make_matrix;
using lang::core::matrix_type;
using lang::core::Reduction;
using lang::core::type::Id;
using OpId = lang::core::op::Id;

// The positions in the expected texts follow from the members: x has one element and v three, so
// they print as x(1) and x(2:4); u has one and g six, hence u(1) and u(2:7). A variable or input
// inserted ahead of these shifts the positions in the expected strings.
class Printers : public testing::Test {
 protected:
  struct Case {
    Expression e;
    std::string text;
  };

  /// The temporaries of `e` in the order of their definition, and then its text.
  std::string printed(Expression const& e, bool inlineModes = false) const {
    // Derived anew in each call, because tests add values to the model after the fixture is built.
    ExpressionType const types = system_types(model.system(), {});
    std::vector<InputInfo> const infos = make_input_info(model.system().values, types);
    // Hands out references into infos, which therefore has to stay alive and unchanged while the
    // context is in use.
    auto const inputInfo = [&](TvDynamicSystemInputIdTag id) -> InputInfo const& { return infos[id]; };
    PrintContext context{inputInfo, model.system().values, types, inlineModes};
    std::string const text = print_text(context, e);
    std::string temporaries;
    // Valid only after print_text, which fills the context. The order has to come from
    // definitionOrder, since names are not defined in the order of their numbers: a table lookup
    // defines tmp4 before tmp3.
    for (auto const& name : context.definitionOrder)
      temporaries += name + " = " + context.definitions.at(name) + "; ";
    return temporaries + text;
  }
  void expectTexts(std::initializer_list<Case> cases) const {
    // A fresh context for each case makes the numbering start at tmp1 again, so the cases do not
    // influence each other.
    for (Case const& c : cases) EXPECT_EQ(printed(c.e), c.text);
  }
  // The function has the one parameter a whatever the arguments are, which lets a test pass too
  // few.
  static Expression callOf(std::string const& text, Operands arguments) {
    return Call(Function({"a"}, ValuePath("a"), text), std::move(arguments));
  }

  // Has to stay the first of the members, as the initialisers below add to it and run in the order
  // of declaration.
  SystemBuilder model;
  Expression const x = model.variable("x");
  Expression const v = model.variable("v", zeros(matrix_type(3)));
  Expression const u = model.input("u");
  Expression const g = model.input("g", matrix_type(2, 3));
  Expression const on = model.mode("on", x > u);
  Expression const w = model.intermediate("w", x* u);
  Expression const i = Conversion(u, Id::int32);
  std::string const tmpV = "tmp1 = reshape(x(2:4), 3, 1); ";
  std::string const tmpG = "tmp1 = reshape(u(2:7), 2, 3); ";
};

TEST_F(Printers, ValuesAndConstants) {
  // An intermediate is defined once and then used by name: both uses of w read tmp1, and outer
  // becomes tmp2. An assertion leaves only its value, x(1). Empty arrays keep both dimensions, as
  // in reshape([], 0, 3).
  expectTexts({
      {x, "x(1)"},
      {on, "m(1)"},
      {Time(), "(t)"},
      {v + v, tmpV + "(tmp1 + tmp1)"},
      {model.intermediate("outer", w + w) - w, "tmp1 = (x(1) .* u(1)); tmp2 = (tmp1 + tmp1); (tmp2 - tmp1)"},
      {model.constant("c", 2.5), "(2.5)"},
      {ToArray(at({}, Assertion(x, on, "off"))), "x(1)"},
      {Constant(true), "(true)"},
      {Constant(-3), "(-3)"},
      {Constant(3UL), "(3)"},
      {-std::numeric_limits<double>::infinity(), "(-Inf)"},
      {Constant(Array<bool>({true, false})), "(reshape([true, false], 2, 1))"},
      {Constant(Array<int>(std::vector{1, -2})), "(reshape([1, -2], 2, 1))"},
      {Constant(Array<unsigned long>(std::vector{10UL, 2UL})), "reshape([10, 2], 2, 1)"},
      {make_matrix(2, 2, {1, 0.5, -3, 1e-9}), "reshape([1, 0.5, -3, 1e-09], 2, 2)"},
      {zeros(matrix_type(0, 3)), "reshape([], 0, 3)"},
      {zeros(matrix_type(0, 1, Id::uint32)), "reshape([], 0, 1)"},
      {zeros(matrix_type(2, 0, Id::int32)), "(reshape([], 2, 0))"},
      {Constant(lang::core::Tuple{{1, true}}), "({1, true})"},
  });
  // With inlineModes the mode is written as its condition instead of m(1), and its two uses share
  // one temporary.
  EXPECT_EQ(printed(on && on, true), "tmp1 = (x(1) > u(1)); (tmp1 && tmp1)");
}

TEST_F(Printers, Operators) {
  // Only the first entry spells out std::pair: the element type of the list is deduced from it,
  // and the plain braces that follow convert to that type.
  for (auto const& [id, symbol] : {std::pair{OpId::sum, "+"},
                                   {OpId::difference, "-"},
                                   {OpId::product, ".*"},
                                   {OpId::quotient, "./"},
                                   {OpId::less, "<"},
                                   {OpId::lessEqual, "<="},
                                   {OpId::greater, ">"},
                                   {OpId::greaterEqual, ">="},
                                   {OpId::equal, "=="},
                                   {OpId::notEqual, "~="},
                                   {OpId::logicalAnd, "&&"},
                                   {OpId::logicalOr, "||"}}) {
    EXPECT_EQ(printed(Op(id, {x, u})), "(x(1) " + std::string(symbol) + " u(1))");
  }
  // Three summands stay in one flat group, and a product of a single operand is just that operand
  // in brackets. The inverse depends on the shape: the 2 by 2 Eye gets inv, the 2 by 3 matrix g
  // gets pinv.
  expectTexts({
      {Op(OpId::sum, {x, u, x}), "(x(1) + u(1) + x(1))"},
      {Op(OpId::product, x), "(x(1))"},
      {!on, "(~ m(1))"},
      {-x, "uminus(x(1))"},
      {pow(x, 2), "power(x(1), (2))"},
      {inverse(x), "inv(x(1))"},
      {inverse(Eye{{2, 2}}), R"(inv(eye(2, 2,"double")))"},
      {inverse(g), tmpG + "pinv(tmp1)"},
      {matmul(g, v), tmpG + "tmp2 = reshape(x(2:4), 3, 1); mtimes(tmp1, tmp2)"},
  });
}

TEST_F(Printers, Indexing) {
  // The end is exclusive, so this holds 0 and 1 and prints as colon(0, 1, 1)', that is start, step
  // and last.
  Expression const two = Colon(0, 2);
  // Indices count from 0 in the expressions and from 1 in the text, so element 2 of v prints as
  // ((2) + 1); Extract counts from 1 already and its 2 stays 2. The indexed array gets a name of
  // its own, even if that only gives tmp2 = tmp1. BlockIndex adds a reshape to the shape of the
  // index when the index or the array is a row: 1 by 2 for transpose(two), 2 by 1 for two on the
  // transposed v.
  expectTexts({
      {ScalarIndex(v, i) + element(v, 2),
       tmpV + "tmp2 = tmp1; (tmp2([(int32(u(1)) + 1)]) + tmp2([((2) + 1)]))"},
      {ScalarIndex(g, {Constant(1), i}), tmpG + "tmp2 = tmp1; tmp2([((1) + 1), (int32(u(1)) + 1)])"},
      {ArrayIndex(g, {two, two}),
       tmpG + "tmp2 = tmp1; tmp3 = colon(0, 1, 1)' ; reshape(tmp2((tmp3(:) +1),(tmp3(:) +1)), 2, 2)"},
      {BlockIndex(v, two), tmpV + "tmp2 = tmp1; tmp2(colon(0, 1, 1)' +1)"},
      {BlockIndex(v, transpose(two)),
       tmpV + "tmp2 = tmp1; reshape(tmp2(transpose(colon(0, 1, 1)' )+1), 1, 2)"},
      {BlockIndex(transpose(v), two),
       tmpV + "tmp2 = transpose(tmp1); reshape(tmp2(colon(0, 1, 1)' +1), 2, 1)"},
      {Extract(Join({x, u}), 2) + Extract(Join({x, u}), 1), "tmp1 = {x(1), u(1)}; ((tmp1{2}) + (tmp1{1}))"},
  });
}

TEST_F(Printers, Conditionals) {
  Expression const flags = Constant(Array<bool>({true, false}));
  std::string const tmpFlags = "tmp1 = (reshape([true, false], 2, 1)); ";
  // The array form becomes one conditional per flag, here two, which reshape gathers into the
  // shape of the flags. Scalar branches are repeated as they are, array branches are indexed at
  // the same element. Flags of 0 by 2 leave no conditional, yet they are still defined as tmp1.
  expectTexts({
      {select(on, x, u), "conditional(m(1),x(1),u(1))"},
      {ArrayConditional(flags, x, u), tmpFlags + "reshape([ conditional(tmp1([((0) + 1)]),x(1),u(1)), "
                                                 "conditional(tmp1([((1) + 1)]),x(1),u(1))], 2, 1)"},
      {ArrayConditional(flags, Colon(0, 2), Colon(2, 4)),
       tmpFlags + "tmp2 = colon(0, 1, 1)' ; tmp3 = colon(2, 1, 3)' ; reshape([ conditional(tmp1([((0) + "
                  "1)]),tmp2([((0) + 1)]),tmp3([((0) + 1)])), "
                  "conditional(tmp1([((1) + 1)]),tmp2([((1) + 1)]),tmp3([((1) + 1)]))], 2, 1)"},
      {ArrayConditional(zeros(matrix_type(0, 2, Id::boolean)), x, u),
       "tmp1 = (reshape([], 0, 2)); reshape([], 0, 2)"},
  });
}

TEST_F(Printers, Arrays) {
  // Colon(1, 2, 8) runs over 1, 3, 5 and 7, so 7 is printed as its last; the empty Colon(0, 0)
  // ends at -1, before its start. Concatenate counts dimensions from 0 and turns 1 into cat(2,
  // ...), whereas Accum and Extrema count from 1 and pass theirs on. Extrema prints its operand
  // twice.
  expectTexts({
      {Colon(1, 2, 8), "colon(1, 2, 7)' "},
      {Colon(0, 0), "colon(0, 1, -1)' "},
      {Eye{{3, 2}, Id::boolean}, R"(eye(3, 2,"boolean"))"},
      {Eye{{2, 2}, static_cast<Id>(7)}, R"(eye(2, 2,"double"))"},
      {UniformArray{1.5, {2, 1, 4}}, "((1.5).* ones(2, 1, 4))"},
      {Concatenate({x, u}, 1), "cat(2, x(1), u(1))"},
      {Reshape(g, {3, 2}), tmpG + "reshape(tmp1, [3, 2])"},
      {Repmat(x, {1, 4}), "repmat(x(1), 1, 4)"},
      {to_real(Conversion(x, Id::uint32)), "double(uint32(x(1)))"},
      {Accum(x, 1, Reduction::sum), "sum((x(1)), 1)"},
      {Accum(x, 2, Reduction::product), "prod((x(1)), 2)"},
      {Accum(on, 1, Reduction::any), "any((m(1)), 1)"},
      {Accum(on, 1, Reduction::all), "all((m(1)), 1)"},
      {Accum(x, 1, Reduction::min), "min((x(1)),[], 1)"},
      {Accum(x, 2, Reduction::max), "max((x(1)),[], 2)"},
      {Extrema(v, 1, Extremum::min), tmpV + "find((tmp1) == min(tmp1, [], 1))"},
      {Extrema(x, 2, Extremum::max), "find((x(1)) == max(x(1), [], 2))"},
  });
}

TEST_F(Printers, Calls) {
  // As intermediates the constants become temporaries, and their values tell in the expected text
  // which argument went where.
  auto const named = [&](char const* name, double value) { return model.intermediate(name, value); };
  Expression const a = named("a", 1), b = named("b", 2), c = named("c", 3), d = named("d", 4),
                   e = named("e", 5);
  // Used twice in a sum, this one expression still gives two interpolants, tmp1 and tmp2, unlike
  // the equal joins in Indexing, which share a temporary.
  Expression const lookup = Call(Function::lookup1d(), {x, u, x});
  std::string const tail = R"(, "linear", "linear"); )";
  // The interpolant takes its name before the point does but is defined after it: c is tmp4 and
  // stands ahead of tmp3. The text of a called function is cut at its first brace, so "@(a)
  // a{p{q}}" becomes "@(a) a", and two calls with the same text share that temporary.
  expectTexts({
      {Call(Function::lookup1d(), {a, b, c}),
       "tmp1 = (2); tmp2 = (1); tmp4 = (3); tmp3 = griddedInterpolant(tmp2, tmp1" + tail + "tmp3(tmp4)"},
      {Call(Function::lookup2d(), Expressions{a, b, c, d, e}),
       "tmp1 = (3); tmp2 = (2); tmp3 = (1); tmp5 = (5); tmp6 = (4); tmp4 = griddedInterpolant({tmp3, tmp2}, "
       "tmp1" +
           tail + "tmp4(tmp6, tmp5)"},
      {lookup + lookup, "tmp1 = griddedInterpolant(x(1), u(1)" + tail +
                            "tmp2 = griddedInterpolant(x(1), u(1)" + tail + "(tmp1(x(1)) + tmp2(x(1)))"},
      {callOf("@(a) a{p{q}}", a) + callOf("@(a) a{p{q}}", u),
       "tmp1 = @(a) a; tmp2 = (1); (tmp1(tmp2) + tmp1(u(1)))"},
      // The function and its value at 0 are two things.
      {element(callOf("@(a) a{}", Expression(0.0)), 0), "tmp1 = @(a) a; tmp2 = tmp1((0)); tmp2([((0) + 1)])"},
      {ExternalCall("lib.air.density", {x, u}), "lib.air.density(x(1), u(1))"},
  });
}

TEST_F(Printers, RefuseWhatTheLanguageCannotExpress) {
  // The list is complete before the first pass, so the model already holds p and cache in each of
  // them. The lookups are one and two arguments short; the calls at the end lack their argument,
  // have braces that do not pair up, or have no text.
  for (Expression const& e : Expressions{Der(x),
                                         Integ(x),
                                         Delay(x, u),
                                         TransferFunction(x, u, u),
                                         Edge(on),
                                         Last(x),
                                         InitialEvent(),
                                         Update(x),
                                         Sample(x, u),
                                         SubsystemValuePath{"cell", "v"},
                                         StartTime(),
                                         dot(x),
                                         ValuePath("undefined"),
                                         model.parameter("p"),
                                         model.value("cache", Cache{x}),
                                         Call(Function::lookup1d(), {x, x}),
                                         Call(Function::lookup2d(), {x, x, x}),
                                         callOf("@(a) a{}", {}),
                                         callOf("@(a) a}}", x),
                                         callOf("@(a) a}{", x),
                                         callOf("", x)}) {
    // Adding x puts the refused expression below the root, so the error has to get out of a nested
    // print.
    EXPECT_EQ(test::error_text<CannotGenerateZENTAKFunctionInternal>([&] { printed(x + e); }),
              "CannotGenerateZENTAKFunctionInternal")
        << e;
  }
}

TEST_F(Printers, GoAsDeepAsPromisedAndNoDeeper) {
  // Each of these takes a different way through the printers' frames.
  std::vector<std::function<Expression(Expression const&)>> const steps{
      [&](Expression const& e) { return e + x; },
      [&](Expression const& e) { return ArrayIndex(Constant(0), e); },
      [&](Expression const& e) { return ArrayConditional(ToArray(on), e, e); },
      [&](Expression const& e) {
        return Call(Function::lookup1d(), {x, x, e});
      },
      [&](Expression const& e) {
        // The number of values grows with each call, which gives each link a name of its own.
        return model.intermediate("w" + std::to_string(model.system().values.size()), e);
      }};
  // The printers keep their frames off the thread's stack.
  test::on_small_stack([&] {
    for (auto const& step : steps) {
      // A single element, so that the chain can serve as summand, index, branch and table argument
      // alike.
      Expression e = Colon(0, 1);
      // Runs 989 times, a depth that has to print; the 20 steps added below make 1,009, which has
      // to be refused. The conditional step uses e twice, so visiting both branches separately
      // would double the work at each level.
      for (int depth = 1; depth < 990; ++depth) e = step(e);
      EXPECT_NO_THROW(printed(e));
      for (int depth = 0; depth < 20; ++depth) e = step(e);
      EXPECT_THROW(printed(e), CannotGenerateZENTAKFunctionInternal);
    }
  });
}

TEST_F(Printers, NameVeryLongTextsInsteadOfRepeatingThem) {
  Expression sum = x, position = x, index = Colon(0, 1);
  for (int k = 0; k < 60; ++k) {
    // Each of the three steps doubles the text, Extrema because its operand is printed twice.
    // Written out in full, 60 steps would hold 2 to the power of 60 copies of the start.
    sum = sum + sum;
    position = Extrema(position, 1, Extremum::max);
    index = ArrayIndex(Constant(0), {index, index});
  }
  for (Expression const& e : {sum, position, index}) EXPECT_LT(printed(e).size(), 2'000'000U);

  std::string const text = printed(sum);
  EXPECT_THAT(text, testing::HasSubstr("; tmp2 = (tmp1 + tmp1); tmp3 = (tmp2 + tmp2); "));
  // The sum after 13 doublings is the first to be named, as tmp1, so the one after k doublings is
  // tmp(k - 12). The 60th adds the 59th, tmp47, to itself; its left operand is still written out
  // and ends in tmp46.
  EXPECT_THAT(text, testing::EndsWith(" + tmp46) + tmp47)"));
}

TEST(FormatDouble, ReadsBackToTheSameBits) {
  using Limits = std::numeric_limits<double>;
  std::vector<double> numbers{
      0.0, -0.0, 0.1, 1e23, Limits::max(), Limits::min(), Limits::denorm_min(), Limits::infinity()};
  // The fixed seed gives the same numbers in each run, so a failure can be repeated.
  test::Random random(1);
  while (numbers.size() < 10'000) {
    // Random bits rather than random values reach tiny and huge magnitudes alike. Patterns that
    // mean NaN are dropped, hence a loop on the size and not a fixed number of rounds.
    double const number = std::bit_cast<double>(random.below(SIZE_MAX));
    if (!std::isnan(number)) numbers.push_back(number);
  }
  for (double const number : numbers) {
    std::string const text = format_double(number);
    // Compared as bits, because 0.0 == -0.0 would hide a lost sign.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)),
              std::bit_cast<std::uint64_t>(number))
        << text;
  }
  // NaN has many bit patterns and the text does not tell which one it was, so only the text is
  // checked.
  EXPECT_EQ(format_double(Limits::quiet_NaN()), "NaN");
}

}  // namespace
}  // namespace corvanta::compiler::core
