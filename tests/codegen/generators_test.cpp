/*
 * Tests the function texts and sparsity patterns that a compile registers with the mode function
 * service. The fixture holds one small circuit model, a compiler with code generation switched on,
 * and the service, which is shared by the whole process and therefore cleared and enabled before
 * each test. Most tests compile the model, often after adding to it, and then compare the
 * registered names and contents or the error of a refusal. Others drive the method compiler or the
 * generator directly, to see in which order things are built and registered.
 */
#include "codegen/generators.hpp"

#include <algorithm>

#include "corvanta_ds/dynamic_system_compiler.hpp"
#include "corvanta_ds/system_method_compiler.hpp"
#include "corvanta_ds/zt_fcn_builder.hpp"
#include "engine/method_name.hpp"
#include "method/mode_fcn.hpp"
#include "method/sparse_pattern.hpp"
#include "mf/system_builder.hpp"
#include "support/errors.hpp"
#include "support/small_stack.hpp"

namespace corvanta::compiler::core {
namespace {

using namespace mf::core;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

/// A source feeds a capacitor through a coil and a switch; a diode lies across the capacitor.
class Generators : public testing::Test {
 protected:
  Generators() {
    // Entries of an earlier test would otherwise still be in the shared service and show up in
    // names().
    service.clear();
    service.enabled(true);
    compiler.generateZTCode(true);

    auto const closed = model.mode("closed", u > v);
    model.mode("open", !closed);
    auto const diode = model.intermediate("diode", exp(v));
    model.equation(2 * dot(v) - i + diode);
    // The selection makes F depend on a mode, so the text of F has to read one.
    model.equation(3 * dot(i) + v - select(closed, u, 0));
    model.output("power", u * i);
  }
  ~Generators() override { service.enabled(false); }

  DynamicSystemHandle compile() const { return compiler(model.system()); }
  SystemInfo systemInfo() const {
    return SystemMethodCompiler::getSystemInfo(
        model.system(), 1e-9, unit_manager::DefaultContext::get().context(), {}, false, {}, {}, true);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (auto const& entry : service.entries()) names.push_back(entry.name);
    return names;
  }
  std::string textOf(std::string const& name) const {
    auto const entries = service.entries();
    auto const found =
        std::find_if(entries.begin(), entries.end(), [&](auto const& e) { return e.name == name; });
    // The marker tells a missing entry from a registered one with empty text. An entry that holds
    // a pattern makes std::get throw.
    return found == entries.end() ? "(not registered)" : std::get<std::string>(found->content);
  }

  /// The names and texts that a compile of `system` registers, and what it throws if it is refused.
  std::string generated(System const& system) const {
    std::string text;
    try {
      compiler(system);
    } catch (CannotGenerateZENTAKFunctionInternal const& error) {
      // The refusal becomes part of the text, so two compiles can be compared whether or not they
      // succeed; entries registered before it are appended all the same.
      text = error.what();
    }
    for (auto const& [name, content] : service.entries()) {
      if (auto const* const code = std::get_if<std::string>(&content)) text += "\n" + name + ":\n" + *code;
    }
    // The next call must not list the entries of this one.
    service.clear();
    return text;
  }

  KvModeFcn& service = KvModeFcn::get();
  DynamicSystemCompiler compiler;
  SystemBuilder model;
  // These members are initialised through model and so must follow it. The order of v and i makes
  // them x(1) and x(2) in the written code.
  Expression const u = model.input("u");
  Expression const v = model.variable("v");
  Expression const i = model.variable("i");
};

TEST_F(Generators, RegisterTheModesAndThenTheMethods) {
  compile();
  // The modes come first, and every Jacobian is followed directly by its pattern.
  EXPECT_THAT(names(), ElementsAre("MODE", "F", "DXF", "DXF_P", "DUF", "DUF_P", "A", "A_P", "B", "B_P", "C",
                                   "C_P", "M", "M_P", "Y", "DXY", "DXY_P", "DUY", "DUY_P"));
  // The condition of the first mode appears twice because the second mode negates it through tmp1.
  EXPECT_EQ(textOf("MODE"), R"(function modes = compute_modes(x,u,t)

  tmp1 = (u(1) > x(1));

  mode1 = (u(1) > x(1));
  mode2 = (~ tmp1);

  modes = [mode1 mode2];

end
)");
  EXPECT_THAT(textOf("F"), AllOf(StartsWith("function fs = compute_F(x,u,t,m)\n"),
                                 HasSubstr("conditional(m(1),"), HasSubstr("fs = [f1(:)'];")));
  // The derivative of the diode's current is a value that the system itself does not have.
  EXPECT_THAT(textOf("DXF"), HasSubstr("exp(x(1))"));
  EXPECT_THAT(textOf("Y"), HasSubstr("  f1 = cat(1, (u(1) .* x(2)));\n"));
  EXPECT_EQ(textOf("C"), "") << "it has no entries";
}

TEST_F(Generators, WriteDeepEquationsOnASmallStackAsOnALargeOne) {
  // The first is written out; the second is deeper than the printers go.
  for (int const levels : {450, 100'000}) {
    // dot(x) = (...((x·x + 1)·x + 1)...)·x + 1
    SystemBuilder nest;
    Expression const x = nest.variable("x");
    Expression e = x;
    for (int k = 0; k < levels; ++k) e = e * x + 1.0;
    nest.equation(dot(x) - e);

    std::string const onLargeStack = generated(nest.system());
    std::string onSmallStack;
    // The same compile runs again with little stack. Equal results show that the depth at which
    // printing is refused does not depend on the stack at hand.
    test::on_small_stack([&] { onSmallStack = generated(nest.system()); });
    EXPECT_EQ(onSmallStack, onLargeStack) << levels;

    if (levels > 1000) {
      EXPECT_THAT(onLargeStack, StartsWith("CannotGenerateZENTAKFunctionInternal"));
      continue;
    }
    std::string product = "x(1)";
    // Counting starts at 1 because the outermost level is spelled out in the expectation below,
    // where the minus sign of the residual is spread over its sum. For 3 levels this loop wraps
    // twice and the expected text adds the third product.
    for (int k = 1; k < levels; ++k) product = "((" + product + " .* x(1)) + (1))";
    EXPECT_THAT(onLargeStack,
                HasSubstr("\n  f1 = cat(1, uminus((uminus((1)) + uminus((" + product + " .* x(1))))));\n"));
  }
}

TEST_F(Generators, RegisterThePatternsThatTheRecordGives) {
  DynamicSystemHandle const compiled = compile();
  TvDynamicSystemInput const noInput{};
  for (auto const& [name, content] : service.entries()) {
    auto const* const registered = std::get_if<Constant>(&content);
    // Patterns are registered as constants and functions as text, and the suffix of the name must
    // agree with that.
    ASSERT_EQ(registered != nullptr, name.ends_with("_P")) << name;
    if (!registered) continue;
    // The registered name is also the engine's name of the method, which leads to the allocator
    // and the function that fill the pattern at run time.
    TvDsMethodIdTag const id = torvik_engine::DynamicSystemMethodName::get().getDsId(name);
    auto* const p =
        static_cast<QbSparsityPattern*>(compiled->allocators[id](compiled.get(), qb_default_allocator()));
    compiled->methods[id](compiled.get(), &noInput, p);
    // jc has one offset more than there are columns, and its last one is the number of row
    // indices. With jc = {0, 1, 3} there are 2 columns and 3 entries in ir. This reads the arrays
    // of p and so comes before p is destroyed.
    SparseMatrixPOD const expected{
        p->numColumns, p->numRows, {p->jc, p->jc + p->numColumns + 1}, {p->ir, p->ir + p->jc[p->numColumns]}};
    qb_destroy_sparsity_pattern(p, qb_default_allocator());
    EXPECT_EQ(from(registered->get<lang::core::Tuple>()), expected) << name;
  }
}

TEST_F(Generators, NeedBothSwitches) {
  for (bool const isEnabled : {false, true}) {
    // One switch is on and the other off in both rounds, so neither is enough alone.
    service.enabled(isEnabled);
    compiler.generateZTCode(!isEnabled);
    compile();
    EXPECT_THAT(names(), testing::IsEmpty());
  }
}

TEST_F(Generators, RefuseAParameterAndNameItsObject) {
  auto const load = model.value("r", Parameter{{}, model.origin("Load", "load.mdl", 3)});
  model.equation(model.variable("leak") - v / load);
  // The message names the block of the parameter's origin, 'Load', and not the path "r".
  EXPECT_THAT(test::error_text<qbf::MessageException>([&] { compile(); }),
              AllOf(HasSubstr("cannot use parameters"), HasSubstr("'Load'\n")));
  // The mode function does not use the parameter and is registered before the methods are written,
  // so it stays although the compile fails.
  EXPECT_THAT(names(), ElementsAre("MODE"));
}

TEST_F(Generators, RefuseATableInAModeOrInAWrittenMethodAndNowhereElse) {
  Expression const grid = lang::core::make_matrix(2, 1, {0, 1});
  auto const table = [&] { return Call(Function::lookup1d(), {grid, grid, v}); };
  auto const refusal = [&](std::function<void(SystemBuilder&)> const& add) {
    // Every case changes a copy, so that a table added by one case cannot cause the refusal of the
    // next.
    SystemBuilder changed = model;
    add(changed);
    try {
      compiler(changed.system());
    } catch (qbf::MessageException const& error) {
      return error.id();
    }
    return std::string("accepted");
  };
  std::string const refused = "quelbin:corvanta:compiler:core:ds:CannotGenerateZENTAKFunction";
  // The mode function writes each mode, table and all; a method reads the modes from its parameter m.
  EXPECT_EQ(refusal([&](auto& m) { m.mode("high", table() > 0.5); }), refused);
  // Here the table is reached only through an intermediate, which must not hide it.
  EXPECT_EQ(refusal([&](auto& m) { m.mode("high", m.intermediate("level", table()) > 0.5); }), refused);
  EXPECT_EQ(refusal([&](auto& m) { m.equation(m.variable("w") - m.intermediate("level", table())); }),
            refused);
  EXPECT_EQ(refusal([&](auto& m) { m.output("level", table()); }), refused);
  // The zero crossings and the observables that are no outputs are not written.
  EXPECT_EQ(refusal([&](auto& m) { m.zeroCrossing({table() - 0.5}); }), "accepted");
  EXPECT_EQ(refusal([&](auto& m) { m.observable("level", {{}, table()}); }), "accepted");
}

TEST_F(Generators, RefuseModesThatAreNotBoolean) {
  auto const refusal = [&] { return test::error_text<qbf::MessageException>([&] { compile(); }); };
  // The conversion gives the modes an integer type, which is what the refusal is about.
  Expression const gear = Conversion(model.parameter("p"), lang::core::type::Id::int32);
  model.mode("unplaced", gear);
  // This mode has no origin, so the message ends with its sentence and no lines of objects follow.
  EXPECT_THAT(refusal(), testing::EndsWith("boolean modes only."));

  Origin const box = model.origin("Box", "gears.mdl", 1);
  Origin const lever = model.origin("Lever", "gears.mdl", 2);
  model.value("first", Mode{gear, {lever}});
  model.value("second", Mode{gear, {box, lever}});
  // The expression must match the whole message, and its wildcards do not cross line breaks, so
  // there are exactly three lines. Lever belongs to both modes yet is named once, and Box comes
  // first although the first mode names only Lever.
  EXPECT_THAT(refusal(),
              testing::MatchesRegex("[^\n]*boolean modes only.\n[^\n]*'Box'[^\n]*\n[^\n]*'Lever'[^\n]*"));
  // Unlike with a refused parameter, not even MODE is left, since the mode function itself is what
  // fails.
  EXPECT_THAT(names(), testing::IsEmpty());
}

TEST_F(Generators, RegisterAnEmptyModeFunctionForASystemWithoutModes) {
  SystemBuilder plain;
  Expression const x = plain.variable("x");
  plain.equation(dot(x) + x);
  compiler(plain.system());
  EXPECT_EQ(names().front(), "MODE");
  // An empty text means that the entry exists; without one textOf would return its marker.
  EXPECT_EQ(textOf("MODE"), "");
}

TEST_F(Generators, RegisterEverythingBeforeAMethodIsCompiled) {
  SystemMethodCompiler methods;
  methods.systemInfo(systemInfo());
  methods.generateZTCode(true);
  std::vector<std::size_t> registered;
  // Notes how many entries exist at the moment each method is handed over for compilation.
  methods.methodCompileFcn([&](auto&&...) { registered.push_back(service.entries().size()); });
  methods.compile();
  EXPECT_EQ(registered.size(), TV_DS_NUM_METHODS);
  // If a method were registered after the first compilation, the earlier counts would be below the
  // final one.
  EXPECT_THAT(registered, testing::Each(service.entries().size()));
}

TEST_F(Generators, BuildTheMethodsOfTheListInItsOrder) {
  SystemInfo info = systemInfo();
  // Each method hands on its name; a dependency that is not yet built hands nothing.
  std::vector<std::string> built;
  // Makes a list entry whose builder logs its name together with what each dependency handed it,
  // with a dash for nothing.
  auto const method = [&](char const* name, std::vector<qbf::ZtId> dependencies, Expression const& value) {
    MethodBuilder builder = [&built, name, value](boost::any const&, DependencyValues const& given, auto&) {
      std::string call = name;
      for (boost::any const& d : given) call += d.empty() ? " -" : " " + boost::any_cast<std::string>(d);
      built.push_back(call);
      return MethodBuildResult{.value = value, .dependencyValue = std::string(name)};
    };
    return MethodBuildInfo{name, builder, std::move(dependencies)};
  };
  Constant const pattern(lang::core::Tuple{{1, true}});
  // Y asks for F_P, which stands after it in the list, and so gets nothing. DXF asks for two
  // methods that stand before it and gets both names.
  info.methodBuildInfos = {method("Y", {"F_P"}, u), method("F_P", {}, pattern), method("own", {}, u),
                           method("DXF", {"Y", "own"}, 2 * v), method("M_P", {}, pattern)};
  generate_mode_fcn_code(info, {});
  EXPECT_THAT(built, ElementsAre("Y -", "F_P", "own", "DXF Y own", "M_P"));
  // F_P and own are built, and own even serves DXF, but neither is registered.
  EXPECT_THAT(names(), ElementsAre("Y", "DXF", "M_P"));
  EXPECT_THAT(textOf("DXF"), StartsWith("function fs = compute_DXF(x,u,t,m)\n"));
  EXPECT_EQ(std::get<Constant>(service.entries().back().content), pattern);

  service.clear();
  // A dependency that is nowhere in the list is an error, whereas one that merely comes later is
  // not. The error arises at A, so F is already registered and B is never reached.
  info.methodBuildInfos = {method("F", {}, u), method("A", {"unknown"}, u), method("B", {}, u)};
  EXPECT_EQ(test::error_text<std::out_of_range>([&] { generate_mode_fcn_code(info, {}); }),
            "Unable to find key in unordered_map.");
  EXPECT_THAT(names(), ElementsAre("F"));
}

TEST_F(Generators, CannotWriteTheCallOfASubsystem) {
  SystemBuilder parent;
  // The parent has nothing but the instance, and the circuit compiles on its own in other tests,
  // so the refusal is due to the call between them.
  parent.instance("circuit", {"Circuit"});
  EXPECT_THROW(compiler(SystemBundle{parent.system(), {{"Circuit", model.system()}}}),
               CannotGenerateZENTAKFunctionInternal);
}

}  // namespace
}  // namespace corvanta::compiler::core
