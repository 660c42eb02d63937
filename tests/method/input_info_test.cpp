/*
 * Checks how the named values of a model are sorted into the inputs of its methods and which range
 * each gets there. Two further tests cover the choice of large constants and the typing of
 * variables that belong to instances.
 */
#include <boost/variant/get.hpp>

#include "method/system_info.hpp"
#include "mf/model_error.hpp"
#include "mf/system_builder.hpp"
#include "support/errors.hpp"

namespace corvanta::compiler::core {
namespace {

using namespace mf::core;
using lang::core::matrix_type;
using lang::core::type::Id;
using testing::HasSubstr;

std::vector<InputInfo> layout_of(SystemBuilder const& model) {
  return make_input_info(model.system().values, system_types(model.system(), {}));
}

TEST(InputInfo, PutsEachKindIntoItsInput) {
  SystemBuilder model;
  Expression const yes = Constant(true);
  // Each name carries the number of the input it belongs to, so the loop below can work out the
  // expected name from the position. Parameters take 12 onwards and derived parameters 16 onwards,
  // by ground type.
  model.value("in0", DiscreteExplicit{yes, yes});
  model.mode("in1", yes);
  model.input("in3");
  model.variable("in5");
  model.value("in6", DiscreteExplicit{1.0, 1.0});
  model.value("in7", SampleHit{});
  model.value("in8", Cache{1.0});
  model.value("in9", Cache{Constant(1)});
  model.value("in10", Delayed{1.0, 1.0, 1.0, 1.0});
  for (Id const id : lang::core::type::all) {
    model.parameter("in" + std::to_string(12 + static_cast<int>(id)), id);
    model.derivedParameter("in" + std::to_string(16 + static_cast<int>(id)), zeros(id));
  }
  // Neither an intermediate nor a constant is an input, so these two must not turn up in the
  // layout.
  model.intermediate("w", model.constant("c", 1.0));

  std::vector<InputInfo> const infos = layout_of(model);
  ASSERT_EQ(infos.size(), 20U);
  for (int id = 0; id < 20; ++id) {
    VarSizePairs expected;
    // Inputs 4 and 11 list no values, yet only 4 is empty: 11 still has the size 1. Input 2 holds
    // the time instead of a named value.
    if (id != 4 && id != 11)
      expected.push_back(
          {*as_variable(id == 2 ? Expression(Time()) : ValuePath("in" + std::to_string(id))), 1});
    EXPECT_EQ(infos[id].pairs(), expected) << id;
    EXPECT_EQ(infos[id].size(), id == 4 ? 0U : 1U) << id;
  }
}

TEST(InputInfo, LaysValuesOutInOrder) {
  SystemBuilder model;
  model.variable("a", zeros(matrix_type(2, 3)));
  model.input("u");
  model.variable("none", zeros(matrix_type(0)));
  model.variable("b");
  model.variable("c", zeros(matrix_type(1)));

  InputInfo const states = layout_of(model)[TV_DS_INPUT_STATES];
  auto const range = [&](ValuePath const& path) { return states.range(path); };
  EXPECT_EQ(states.size(), 8U);
  // a takes 0 to 6, none takes nothing at 6, b is the scalar at 6, and c ends at 8, the total
  // size.
  EXPECT_EQ(span(range("a")), std::pair(0UL, 6UL));
  EXPECT_EQ(span(range("none")), std::pair(6UL, 6UL));
  EXPECT_EQ(boost::get<ScalarRange>(range("b")).index, 6U);
  EXPECT_EQ(boost::get<ArrayRange>(range("c")).stop, 8U);
  EXPECT_THROW(range("u"), std::out_of_range);

  model.value("pair", Cache{Join({1.0, 2.0})});
  EXPECT_THAT(test::error_text<ModelError>([&] { layout_of(model); }), HasSubstr("'pair'"));
}

TEST(LargeNamedConstants, AreTheArraysAboveTheThreshold) {
  SystemBuilder model;
  model.constant("ten", make_constant(matrix_type(5, 2)));
  model.constant("eleven", make_constant(matrix_type(11, 1, Id::int32)));
  model.intermediate("unnamed", zeros(matrix_type(20)));
  // The limit itself does not count as large: 10 elements stay out and 11 go in. The intermediate
  // of 20 is no constant.
  LargeNamedConstants const large =
      identify_large_named_constants(model.system().values, system_types(model.system(), {}), 10);
  ASSERT_EQ(large.size(), 1U);
  EXPECT_EQ(large.at("eleven").second, matrix_type(11, 1, Id::int32));
}

TEST(SubsystemSymbolTyper, TypesInterfaceVariablesAndNamesWhatItDoesNotKnow) {
  SubsystemSymbolTyper typer;
  {
    // The infos go out of scope before the typer is used, so it must not refer back to them.
    SubsystemMethodInfos infos;
    infos["Cell"].ioInfo.interfaceVariables.insert({"v", {matrix_type(3)}});
    typer = subsystem_symbol_typer({{"a", {"Cell"}}, {"b", {"Missing"}}}, infos);
  }
  EXPECT_EQ(typer({"a", "v"}), matrix_type(3));
  auto const error = [&](SubsystemValuePath const& path) {
    return test::error_text<ModelError>([&] { typer(path); });
  };
  // The three failures differ: a has no variable w, the subsystem of b has no info, and c is no
  // instance.
  EXPECT_THAT(error({"a", "w"}), HasSubstr("a.w"));
  EXPECT_THAT(error({"b", "v"}), HasSubstr("'Missing'"));
  EXPECT_THAT(error({"c", "v"}), HasSubstr("c.v"));
}

}  // namespace
}  // namespace corvanta::compiler::core
