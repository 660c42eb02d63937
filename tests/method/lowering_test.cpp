/*
 * Compiles expressions into the method "F", runs it on chosen inputs and checks the values, the
 * reported errors and the external calls made. A SystemBuilder declares the variables, compiled()
 * lowers the expression, and values() or call() runs the result on inputs such as those from
 * states(). For systems with instances, composed() assembles "F" from the system's own value and a
 * call for each instance, which needs the methods of the subsystems to be compiled beforehand. The
 * errors and calls matter as much as the values, since they show which parts were worked out, and
 * how often.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "method/subsystem_call.hpp"
#include "method_systems.hpp"
#include "mf/differentiate.hpp"
#include "mf/evaluate.hpp"
#include "mf/model_error.hpp"
#include "support/errors.hpp"
#include "support/large_expressions.hpp"
#include "support/small_stack.hpp"

namespace corvanta::compiler::core {
namespace {

using namespace mf::core;
using namespace testing;
using lang::core::Array;
using lang::core::make_matrix;
using lang::core::matrix_type;
using test::compiled;
using test::states;
using Ground = lang::core::type::Id;

// Not derived from std::exception, so a test can tell that this very type comes out.
struct Refused {
  double argument;
};

class Lowering : public Test {
 protected:
  /// Knows a function of any name, which doubles a number but refuses 13.
  ExternalFunctionResolver const resolver = [this](auto const&, auto const&) {
    return lang::core::ExternalFunctionInstance(Ground::real, [this](void* result, void const* arguments) {
      // The arguments arrive as an array of pointers, so the second dereference reads the first
      // number. It is recorded before the check, so a refused call shows up in `calls` too.
      double const argument = calls.emplace_back(**static_cast<double const* const*>(arguments));
      if (argument == 13) throw Refused{argument};
      *static_cast<double*>(result) = 2 * argument;
    });
  };
  static Expression twice(Expression const& e) { return ExternalCall("twice", e); }

  std::vector<double> calls;
  SystemBuilder model;
  Expression const x = model.variable("x");
  Expression const y = model.variable("y");
  // Counts from 0, so x = 1 reads 20 and x = 3 is the first index out of range.
  Expression const atX =
      ScalarIndex(make_matrix(3, 1, {10, 20, 30}), Expression(Conversion(x, Ground::int32)));
};

TEST_F(Lowering, ABranchThatIsNotTakenLeavesNoTrace) {
  Expression const root = select(x > 0, sqrt(x), 0.0);
  Differentiate differentiate;
  differentiate.expressionType(system_types(model.system(), {}));
  differentiate.vars(VarSet{*as_variable(x)});
  // At x = 1 this is 20 + 2 = 22. At x = -1 the assertion, the index and the call would each leave
  // a trace if the branch were worked out.
  Expression const guarded = select(x > 0, Assertion(atX, x > 0, "positive") + twice(x), 0.0);
  auto const methods =
      compiled(model, column({root, differentiate(root).at(*as_variable(x)), guarded}), resolver);

  EXPECT_THAT(methods.values("F", states({-1})), ElementsAre(0, 0, 0));
  EXPECT_THAT(calls, IsEmpty());
  EXPECT_THAT(methods.values("F", states({1})), ElementsAre(1, 0.5, 22));
  EXPECT_THAT(calls, ElementsAre(1));
}

TEST_F(Lowering, ASharedCallHappensOnceAndOnlyIfSomeUseOfItIsLive) {
  // Whether the second use is live depends on the result of the first.
  Expression const call = twice(x);
  Expression e = select(select(y > 0, call + 1, y) > -2, call + 1, 0.0);
  // Each level uses e twice, so following every path would take about 2^60 steps. It adds 1
  // wherever y is not above the level: for y = 30 the levels 30 to 59 turn 7 into 37. With y = -1
  // the inner select skips the call, but -1 > -2 makes the second use live; with y = -5 neither
  // is, and the 60 levels give 60.
  for (int level = 0; level < 60; ++level) e = select(y > level, e, e + 1);
  auto const methods = compiled(model, select(x > 0, e, -1.0), resolver);

  struct Case {
    double x, y, value;
    std::size_t callCount;
  };
  for (Case const& c :
       {Case{3, 100, 7, 1}, {3, 30, 37, 1}, {3, -1, 67, 1}, {3, -5, 60, 0}, {-3, 100, -1, 0}}) {
    calls.clear();
    EXPECT_THAT(methods.values("F", states({c.x, c.y})), ElementsAre(c.value)) << c.y;
    EXPECT_THAT(calls, SizeIs(c.callCount)) << c.y;
  }
}

TEST_F(Lowering, ErrorsGoToTheSinkInOrderWithTheNearestOrigin) {
  Origin const outer = model.origin("pump", "pump.ssc", 3);
  Expression const checked = model.value(
      "checked", Intermediate{Assertion(y, y > 0, "too low"), model.origin("tank", "tank.ssc", 7)});
  // The value of the last assertion is dropped, but it is checked all the same.
  Expression const dropped = element(column({y, Assertion(x, x < 0, "too high")}), 0);
  auto const outcome =
      compiled(model, column({at(outer, checked + atX), dropped})).call("F", states({3, -1}));

  auto const says = [](auto... texts) {
    return Property(&qbf::MessageException::what, AllOf(HasSubstr(texts)...));
  };
  EXPECT_THAT(outcome.errors,
              ElementsAre(says("too low", "'tank'", "tank.ssc:7"),
                          says("index 3", "below 3", "'pump'", "pump.ssc:3"), says("too high")));
  // The last assertion has no origin, so its error must not inherit one from the errors before it.
  EXPECT_THAT(outcome.errors.back().numCauses(), 0);
  // A failed check does not stop the method: y passes its assertion as -1, and the index out of
  // range reads the first element, so the sum is -1 + 10 = 9.
  EXPECT_THAT(elements_of(outcome.value), ElementsAre(9, -1));
}

TEST_F(Lowering, NoIndexFitsAnEmptyArray) {
  Expression const e = BlockIndex(zeros(matrix_type(0)), Conversion(x, Ground::uint32));
  EXPECT_THAT(compiled(model, e).call("F").errors, SizeIs(1));
}

TEST_F(Lowering, AnExceptionOfAnExternalFunctionEndsTheCallAndComesOutUnchanged) {
  auto const methods = compiled(model, twice(x) + twice(y), resolver);
  EXPECT_THROW(methods.values("F", states({13, 1})), Refused);
  // The second function is not called after the first has thrown. The methods can be used again
  // afterwards, and give 2 + 4 = 6.
  EXPECT_THAT(calls, ElementsAre(13));
  EXPECT_THAT(methods.values("F", states({1, 2})), ElementsAre(6));
}

TEST_F(Lowering, AValueGatheredAsBooleansAndAsDoublesIsBothOfThem) {
  // The signs are computed once and laid out twice: as bytes for the function and as doubles for the index.
  Expression const z = model.variable("z");
  Expression const signs = column({x > 0, y > 0, x > y});
  ExternalFunctionResolver const bits = [](auto const&, auto const&) {
    return lang::core::ExternalFunctionInstance(Ground::real, [](void* result, void const* arguments) {
      bool const* const b = *static_cast<bool const* const*>(arguments);
      *static_cast<double*>(result) = b[0] + 2 * b[1] + 4 * b[2];
    });
  };
  Expression const call = ExternalCall("bits", signs);
  Expression const picked = to_real(ScalarIndex(signs, Expression(Conversion(z, Ground::int32))));
  struct Case {
    double x, y, z, bits, picked;
  };
  // Whichever comes first is laid out first.
  for (bool const callFirst : {true, false}) {
    auto const methods = compiled(model, callFirst ? column({call, picked}) : column({picked, call}), bits);
    // For x = 2, y = -1 the signs are 1, 0, 1, so the function gives 1 + 4 = 5, and z = 1 picks
    // the 0 in the middle.
    for (Case const& c : {Case{2, 1, 0, 7, 1}, {2, -1, 1, 5, 0}, {-1, 3, 2, 2, 0}, {-1, -3, 2, 4, 1}}) {
      std::vector<double> expected{c.bits, c.picked};
      if (!callFirst) std::ranges::reverse(expected);
      EXPECT_EQ(methods.values("F", states({c.x, c.y, c.z})), expected) << c.x << ", " << c.y << ", " << c.z;
    }
  }
}

TEST_F(Lowering, ALookupLeavesTheAddressesOfOtherArraysAlone) {
  Expression const u = model.input("u");
  Expression const lookup =
      Call(Function::lookup1d(), {make_matrix(2, 1, {0, 1}), make_matrix(2, 1, {0, 2}), x});
  test::MethodInputs inputs = states({0.25, 0});
  inputs[TV_DS_INPUT_INPUTS] = {3};
  // u is read on both sides of the lookup, so the last value would be wrong if the lookup had
  // disturbed the address of the inputs. The lookup itself gives 0.25 * 2 = 0.5.
  EXPECT_THAT(compiled(model, column({u + 1, lookup, u * 2})).values("F", inputs), ElementsAre(4, 0.5, 6));
}

TEST_F(Lowering, ATwoAxisLookupReadsItsTableColumnByColumn) {
  // Two rows by four columns, so that a column is two values apart; the query lies in the second cell of the
  // columns, off its middle.
  Expression const rows = make_matrix(2, 1, {0, 1}), columns = make_matrix(4, 1, {0, 1, 2, 4});
  Expression const table = make_matrix(2, 4, {0, 1, 2, 4, 3, 7, 10, 20});
  auto const lookups = [&](Expression const& row, Expression const& column) {
    Function const lookup = Function::lookup2d();
    Expressions const arguments{rows, columns, table, row, column};
    return Expressions{Call(lookup, arguments), Call(lookup.slope(0), arguments),
                       Call(lookup.slope(1), arguments)};
  };
  // At row 0.25 the second column gives 2.5 and the third 4, and so 3.625 at column 1.75; along the rows
  // their slopes are 2 and 4, and so 3.5; along the columns the slope is 4 - 2.5.
  std::vector<double> const expected{3.625, 3.5, 1.5};
  EXPECT_THAT(compiled(model, column(lookups(x, y))).values("F", states({0.25, 1.75})),
              ElementsAreArray(expected));
  // The same lookups with constant queries go through the evaluator, which has to agree with the
  // compiled code.
  Expressions const evaluated = lookups(0.25, 1.75);
  for (std::size_t k = 0; k < evaluated.size(); ++k) {
    EXPECT_EQ(ExpressionEvaluator()(evaluated[k]), Constant(expected[k])) << evaluated[k];
  }
}

TEST_F(Lowering, WhatCannotBeCompiledIsNamed) {
  Origin const where = model.origin("pump", "pump.ssc", 3);
  for (auto const& [e, culprit] :
       std::vector<std::pair<Expression, char const*>>{{dot(x), "every Dot"},
                                                       {Delay(x, 1.0), "every Delay"},
                                                       {select(InitialEvent(), x, y), "every InitialEvent"},
                                                       {ValuePath("z"), "'z' is not defined"},
                                                       {SubsystemValuePath{"s", "v"}, "is not defined"},
                                                       {x + Constant(1), "do not fit"}}) {
    EXPECT_THAT(test::error_text<ModelError>([&, &e = e] { compiled(model, at(where, 2 * e)); }),
                AllOf(HasSubstr(culprit), HasSubstr("pump.ssc:3")));
  }
  // No resolver is passed here, so the function cannot be found and the error has to name it.
  EXPECT_THAT(test::error_text([&] { compiled(model, twice(x)); }), HasSubstr("'twice'"));
}

TEST_F(Lowering, EachKindOfValueIsReadFromItsInput) {
  test::MethodInputs inputs;
  Expressions reads;
  std::vector<double> expected;
  // Appends the raw number to its input, and the typed read with its expected value to the lists.
  // Values that share an input must be declared in the order in which their numbers are pushed, as
  // the three modes are.
  auto const add = [&](TvDynamicSystemInputIdTag id, Expression const& e, double item, double value) {
    inputs[id].push_back(item);
    reads.push_back(to_real(e));
    expected.push_back(value);
  };
  add(TV_DS_INPUT_TIME, Time(), 1.5, 1.5);
  add(TV_DS_INPUT_START_TIME, StartTime(), 2.5, 2.5);
  add(TV_DS_INPUT_INPUTS, model.input("u"), 3.5, 3.5);
  // A boolean is true for numbers other than 0: taking just the low byte of 256 would give false.
  add(TV_DS_INPUT_MODES, model.mode("on", x > 0), 256, 1);
  add(TV_DS_INPUT_MODES, model.mode("gear", Constant(0)), -4, -4);
  // -1 wraps around to the largest uint32, 4294967295.
  add(TV_DS_INPUT_MODES, model.mode("slot", Constant(0UL)), -1, UINT32_MAX);
  add(TV_DS_INPUT_REAL_CACHES, model.value("held", Cache{x}), 4.5, 4.5);
  add(TV_DS_INPUT_NON_REAL_DISCRETES, model.value("n", DiscreteExplicit{Constant(0), Constant(1)}), 5, 5);
  add(TV_DS_INPUT_DELAYED, model.value("late", Delayed{x, 1.0, 0.0, 1.0}), 6.5, 6.5);
  add(TV_DS_INPUT_SAMPLE_HITS, model.value("hit", SampleHit{1}), 1, 1);
  add(TV_DS_INPUT_REAL_DERIVED, model.derivedParameter("k", 0.0), 7.5, 7.5);
  EXPECT_EQ(compiled(model, column(reads)).values("F", inputs), expected);
}

TEST(LoweringOfLargeExpressions, NeedsNeitherRecursionNorASecondVisit) {
  for (test::LargeExpression const& large : test::large_expressions()) {
    SystemBuilder model;
    Expression const x = model.variable("x");
    Expression const e = large.build(model, Assertion(x, x > 0, "positive"));
    auto const methods = compiled(model, select(x < 5, e, 0.0));
    EXPECT_THAT(methods.values("F", states({2})), ElementsAre(2 * large.slope + large.offset)) << large.name;
    // The assertion lies in a part that is used many times over, so a single error shows that it
    // was checked once.
    EXPECT_THAT(methods.call("F", states({-2})).errors, SizeIs(1)) << large.name;
  }
}

TEST(LoweringOfLargeExpressions, AMillionOperationsCompileAndRunOnASmallStack) {
  constexpr int length = 1'000'000;
  std::vector<double> values;
  test::on_small_stack([&] {
    SystemBuilder model;
    Expression const x = model.variable("x");
    Expression e = 0.0;
    // The chain alternates between the left and the right operand, so neither side can be treated
    // as the short one. Half of the steps add x = 2 and half add 1, which makes 1,500,000. The
    // expression also dies inside the lambda, so its destruction has to fit the small stack too.
    for (int i = 0; i < length; ++i) e = i % 2 == 0 ? e + x : 1.0 + e;
    values = compiled(model, e).values("F", states({2}));
  });
  EXPECT_THAT(values, ElementsAre(length / 2 * 2.0 + length / 2));
}

TEST(LoweringOfLargeExpressions, WorksASharedArrayOutOnce) {
  constexpr std::size_t count = 100'000;
  SystemBuilder model;
  Expression const x = model.variable("x", zeros(matrix_type(count)));
  Expression const ones = UniformArray{1.0, {count, 1}};
  Expression const total = 2 * element(Accum(x, 1, lang::core::Reduction::sum), 0);
  Expressions rows;
  while (rows.size() < count) rows.push_back(total + element(ones, rows.size()));
  // The states not given count as 0, so the sum is 3 and each row is 2 * 3 + 1 = 7. Summing anew
  // for each row would take 100,000 × 100,000 additions.
  EXPECT_THAT(compiled(model, column(rows)).values("F", states({1, 2})), Each(7));
}

/// A system whose "F" is `own` and then the "F" of each instance.
test::CompiledMethods composed(SystemBuilder const& model, Expression const& own,
                               test::CompiledMethods::Subsystems const& subsystems,
                               bool callsDirectly = true) {
  SystemInfo info = test::system_info(model.system(), {});
  // Where the next instance's share of each input begins, at first just behind the system's own
  // values. Time and start time are common to all instances, so their offset stays 0. The size of
  // the vector so far is the number of the input at hand.
  std::vector<std::size_t> offsets;
  for (InputInfo const& input : make_input_info(info.values, info.expressionType)) {
    offsets.push_back(is_T_or_S(static_cast<TvDynamicSystemInputIdTag>(offsets.size())) ? 0 : input.size());
  }
  std::size_t constants = info.largeNamedConstants.size();
  Expressions parts{own};
  IntermediateValues calls;
  for (auto const& [id, instance] : info.subsystemInstances) {
    SubsystemMethodInfo const& sub = subsystems.at(instance.subsystemName)->info();
    // The call gets the offsets as they stand now, so it must be made before they are moved on
    // below.
    ExternalCall const call(subsystem_call_path("F", instance.subsystemName),
                            subsystem_call_arguments(offsets, sub.callArguments, constants,
                                                     sub.largeConstants.size(), calls.size()));
    calls.insert({id.str(), {call, sub.methodTypes.at("F")}});
    parts.push_back(ValuePath(id.str()));
    // callArguments covers a subsystem together with its own instances, so the next instance
    // starts behind that whole share. The constants advance likewise.
    std::ranges::transform(offsets, sub.callArguments, offsets.begin(), std::plus());
    constants += sub.largeConstants.size();
  }
  info.methodBuildInfos = {test::fixed_method("F", {.value = column(parts), .intermediates = calls})};
  return test::CompiledMethods(info, subsystems, {}, 1, callsDirectly);
}

/// Element k of a large constant that counts up from `first`, times the state, plus the time.
Expression table_term(SystemBuilder& model, int first) {
  // Each system that uses this declares one integer parameter and one state, which sets the shares
  // in the test of the inputs below.
  Expression const table =
      model.constant("table", Array<int>({12, 1}, [&](std::size_t i) { return first + i; }));
  return to_real(BlockIndex(table, model.parameter("k", Ground::int32))) * model.variable("v") + Time();
}

TEST(ConstantTable, ALargeTableIsReadInPlace) {
  SystemBuilder model;
  Expression const grid = to_real(Colon(0, 11));
  Expression const table = model.constant("table", lang::core::make_constant(matrix_type(11)));
  Function const lookup = Function::lookup1d();
  auto const methods =
      compiled(model, column({Call(lookup, {grid, table, 1.5}), Call(lookup.slope(0), {grid, table, 1.5})}));

  // Differs from the table the method was compiled with, so the results show that the numbers are
  // read through the arguments at run time: 15 lies halfway between 10 and 20, with the slope 10.
  std::array<double, 11> const other{0, 10, 20};
  void const* const entry = other.data();
  std::array<void const*, TV_DS_NUM_INPUTS + 2> arguments{};
  // The slot behind the inputs points to a list of pointers, one for each large constant; here
  // there is a single entry.
  arguments[TV_DS_NUM_INPUTS] = &entry;
  std::array<double, 2> result{};
  methods.function("F")(result.data(), arguments.data());
  EXPECT_THAT(result, ElementsAre(15, 10));
}

TEST(ConstantTable, ATableGivesItsValueAndItsSlopeAtOneQueryApart) {
  SystemBuilder model;
  Expression const grid = model.constant("grid", Array<double>({12, 1}, [](std::size_t j) { return j; }));
  Expression const squares =
      model.constant("squares", Array<double>({12, 1}, [](std::size_t j) { return j * j; }));
  Function const lookup = Function::lookup1d();
  Expression const x = model.variable("x");
  auto const methods =
      compiled(model, column({Call(lookup, {grid, squares, x}), Call(lookup.slope(0), {grid, squares, x})}));
  // Between 4 at 2 and 9 at 3.
  EXPECT_THAT(methods.values("F", states({2.5})), ElementsAre(6.5, 5));
}

TEST(SubsystemCalls, PassOnSharesOfTheInputsAndOfTheConstantTableAndTheSink) {
  SystemBuilder leaf;
  auto const leafMethods = composed(leaf, table_term(leaf, 100), {});
  SystemBuilder plain;
  auto const plainMethods = composed(plain, Assertion(plain.variable("v"), Time() < 1.0, "late"), {});
  SystemBuilder middle;
  middle.instance("inner", {"lib.leaf"});
  // The caller takes the address of leafMethods, so the methods of a subsystem have to be declared
  // before those that call them.
  auto const middleMethods = composed(middle, table_term(middle, 200), {{"lib.leaf", &leafMethods}});
  SystemBuilder top;
  top.variable("x");
  top.instance("a", {"middle"});
  top.instance("b", {"plain"});
  auto const topMethods =
      composed(top, top.instance("c", {"lib.leaf"})["v"],
               {{"middle", &middleMethods}, {"plain", &plainMethods}, {"lib.leaf", &leafMethods}});

  test::MethodInputs inputs = states({1, 2, 3, 4, 5});
  inputs[TV_DS_INPUT_INTEGER_PARAMETERS] = {1, 2, 3};
  inputs[TV_DS_INPUT_TIME] = {0.5};
  // The states go to x, a, a.inner, b and c, and the integer parameters to a, a.inner and c. The
  // top's own value is the state of c, 5. Then a gives 201 * 2 + 0.5, a.inner gives 102 * 3 + 0.5,
  // b passes 4 on, and c gives 103 * 5 + 0.5.
  EXPECT_THAT(topMethods.values("F", inputs), ElementsAre(5, 402.5, 306.5, 4, 515.5));
  EXPECT_EQ(topMethods.info().callArguments[TV_DS_INPUT_STATES], 5);
  EXPECT_EQ(topMethods.info().callArguments[TV_DS_INPUT_TIME], 0);

  // Index 12 is just past the table of a.inner, and time 2 fails the assertion of b, so errors
  // from two depths meet in one sink.
  inputs[TV_DS_INPUT_INTEGER_PARAMETERS][1] = 12;
  inputs[TV_DS_INPUT_TIME] = {2};
  EXPECT_THAT(topMethods.call("F", inputs).errors, SizeIs(2));
}

TEST(SubsystemCalls, TellTheErrorsOfAnInstanceItsPathAlsoThroughAFunction) {
  SystemBuilder leaf;
  Expression const v = leaf.variable("v");
  auto const leafMethods = composed(leaf, Assertion(v, v < 1.0, "too high"), {});
  // Both ways of calling have to give the same text, so the expectations do not depend on the
  // flag.
  for (bool const callsDirectly : {true, false}) {
    SystemBuilder middle;
    middle.instance("inner", {"lib.leaf"});
    middle.instance("other", {"lib.leaf"});
    auto const middleMethods =
        composed(middle, middle.variable("m"), {{"lib.leaf", &leafMethods}}, callsDirectly);
    SystemBuilder top;
    Expression const x = top.variable("x");
    top.instance("a", {"middle"});
    top.instance("b", {"middle"});
    auto const topMethods = composed(top, x, {{"middle", &middleMethods}}, callsDirectly);

    // The states are x, then those of a, a.inner, a.other, b, b.inner and b.other.
    std::vector<qbf::MessageException> const errors =
        topMethods.call("F", states({0, 0, 0, 2, 0, 3, 0})).errors;
    // Stops the test on another count, since the lines below access both errors by index.
    ASSERT_THAT(errors, SizeIs(2)) << callsDirectly;
    EXPECT_STREQ(errors[0].what(),
                 "Assertion failed: too high\n  In the instance 'a.other', of the subsystem 'lib.leaf'.");
    EXPECT_STREQ(errors[1].what(),
                 "Assertion failed: too high\n  In the instance 'b.inner', of the subsystem 'lib.leaf'.");
  }
}

TEST(SubsystemCalls, TheirPathsAreToldFromOthers) {
  // The method comes first when the path is made, but second in the pair that is read back. The
  // dot within the class name must survive.
  EXPECT_EQ(class_and_method_from(subsystem_call_path("DXF_P", "a.b")),
            std::pair(qbf::BasicZtIdPath<1>("a.b"), qbf::ZtId("DXF_P")));
  EXPECT_FALSE(is_subsystem_call_path("a.b.F"));
  EXPECT_THROW(class_and_method_from("a.b.F"), qbf::InternalException);
}

}  // namespace
}  // namespace corvanta::compiler::core
