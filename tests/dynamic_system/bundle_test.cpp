#include <bit>
#include <cmath>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>

#include <boost/exception/exception.hpp>

#include "fixture.hpp"
#include "method/types.hpp"
#include "solver/ida_driver.hpp"
#include "support/method_checks.hpp"
#include "support/random.hpp"

namespace test {
namespace {

using corvanta::compiler::core::method_name;
using lang::core::type::Id;

/// Lets one description of a component yield a system of a bundle, or a part of one flat system.
class Component {
 public:
  using Description = std::function<void(Component&)>;

  static SystemBundle bundle(Description top) {
    SystemBundle bundle;
    bundle.topSystem = describe(top, &bundle.subsystems);
    return bundle;
  }
  static System flat(Description top) { return describe(top, nullptr); }

  SystemBuilder* operator->() { return model_; }
  /// The path of a value of this component.
  ValuePath operator[](char const* name) const { return qbf::join_dotted(prefix_, name); }
  Expression valueOf(char const* instance, char const* name) const {
    if (subsystems_) return SubsystemValuePath{instance, name};
    return ValuePath(qbf::join_dotted((*this)[instance].view(), name));
  }

  /// Comes after the component's own declarations. The flat form ignores the arguments.
  void instance(char const* id, char const* name, Description description,
                std::vector<InstanceArgument> arguments) {
    if (subsystems_) {
      subsystems_->insert({name, describe(description, subsystems_)});
      model_->instance(id, {name, std::move(arguments)});
    } else {
      Component part(model_, nullptr, (*this)[id].str());
      description(part);
    }
  }

 private:
  Component(SystemBuilder* model, Subsystems* subsystems, std::string prefix)
      : model_(model), subsystems_(subsystems), prefix_(std::move(prefix)) {}

  static System describe(Description description, Subsystems* subsystems) {
    SystemBuilder model;
    Component component(&model, subsystems, "");
    description(component);
    return model.system();
  }

  SystemBuilder* model_;
  Subsystems* subsystems_;
  std::string prefix_;
};

/// Has a large constant, and a parameter of every class.
void cell(Component& c) {
  Expression const t = Time();
  auto const g = c->parameter(c["g"]), w = c->parameter(c["w"], matrix_type(2));
  auto const on = c->parameter(c["on"], Id::boolean), turns = c->parameter(c["turns"], Id::int32);
  auto const pick = c->parameter(c["pick"], Id::uint32);
  auto const gain = c->derivedParameter(c["gain"], g * to_real(turns));
  auto const table = c->constant(c["table"], large_constant(1));
  auto const u = c->input(c["u"]);
  auto const v = c->variable(c["v"], g), q = c->variable(c["q"], w);
  auto const isHigh = c->mode(c["isHigh"], v > 1);
  auto const leak = c->intermediate(c["leak"], ScalarIndex(table, pick) * tanh(v));
  c->equation((2 + v * v) * dot(v) + leak + select(isHigh, gain, 0.5) * v - 2 * u + 0.1 * t);
  c->equation(dot(q) + 3 * q + w * sin(select(on, v, u)));
  c->constraint(v * element(q, 1) - g);
  c->initialEquation(v - g);
  c->output(c["y"], v * element(q, 0) + u);
  c->observable(c["q"], {ObservableFlag::selected, q});
  c->zeroCrossing({v - 1});
  c->assertion({v < 100});
}

/// Has no large constant, and no instance that has one.
void plain(Component& c) {
  auto const k = c->parameter(c["k"]), u = c->input(c["u"]);
  auto const z = c->variable(c["z"], 0.25);
  c->equation(0.5 * dot(z) + 4 * z + k * z * z * u - u);
  c->output(c["y"], k * z);
  c->value(c["held"], DiscreteExplicit{column({k, k}), column({z, u})});
  c->value(c["count"], DiscreteExplicit{Constant(0), Constant(1)});
  c->value(c["past"], Delayed{z, 1 + z * z, k, 5.0});
  c->value(c["cached"], Cache{z});
  c->value(c["tick"], SampleHit{0.1});
}

/// Has no large constant of its own.
void pair(Component& c) {
  auto const g = c->parameter(c["g"]), w = c->parameter(c["w"], matrix_type(2));
  auto const on = c->parameter(c["on"], Id::boolean);
  auto const m = c->variable(c["m"], 2 * g);
  auto const left = c.valueOf("left", "v"), right = c.valueOf("right", "q");
  c->equation(dot(m) + 2 * m - 0.5 * left + g * sin(element(right, 1) * m));
  c->output(c["y"], left * element(right, 0));
  c.instance("left", "Cell", cell,
             {{"g", g},
              {"w", make_matrix(2, 1, {0.3, 0.4})},
              {"on", on},
              {"turns", Constant(2)},
              {"pick", index_constant(1)}});
  c.instance("between", "Plain", plain, {{"k", g}});
  c.instance(
      "right", "Cell", cell,
      {{"pick", index_constant(4)}, {"w", w}, {"g", 0.7}, {"on", Constant(false)}, {"turns", Constant(3)}});
}

void plant(Component& c) {
  auto const k = c->parameter(c["k"]), g = c->parameter(c["g"]), w = c->parameter(c["w"], matrix_type(2));
  auto const on = c->parameter(c["on"], Id::boolean), turns = c->parameter(c["turns"], Id::int32);
  auto const pick = c->parameter(c["pick"], Id::uint32);
  auto const table = c->constant(c["table"], large_constant(20));
  auto const u = c->input(c["u"]);
  auto const x = c->variable(c["x"], 1.0);
  auto const m = c.valueOf("pair", "m"), v = c.valueOf("cell", "v");
  auto const flow = c->intermediate(c["flow"], tanh(m - v));
  c->equation(dot(x) + 0.1 * ScalarIndex(table, pick) * x * x + flow - 3 * c.valueOf("plain", "z") - u * v);
  c->constraint(x * x - k);
  c->output(c["y"], flow * x + 2 * m);
  c.instance("plain", "Plain", plain, {{"k", k}});
  c.instance("pair", "Pair", pair, {{"g", g}, {"w", w}, {"on", on}});
  c.instance("cell", "Cell", cell,
             {{"g", k}, {"w", w}, {"on", Constant(true)}, {"turns", turns}, {"pick", pick}});
}

/// The plant as a bundle and as one system, both at the start of a simulation.
class Plant : public testing::Test {
 protected:
  /// Sets the parameters of the top system, and in the flat form what follows from them for all others.
  void start(double k, double g, double w0, double w1, int on, int turns, int pick) {
    bundle.start({{on}, {turns}, {pick}, {k, g, w0, w1}});
    flat.start(
        {.logical = {on, on, on, 0, 1},
         .integer = {turns, 2, 3, turns},
         .index = {pick, 1, 4, pick},
         .real = {k, g, w0, w1, /* plain */ k, /* pair */ g, w0, w1, /* left */ g, 0.3, 0.4, /* between */ g,
                  /* right */ 0.7, w0, w1, /* cell */ k, w0, w1}});
    for (Evaluator* e : {&bundle, &flat}) {
      for (std::size_t i = 0; i < e->inputs().size(); ++i) e->inputs()[i] = 0.2 + 0.1 * i;
    }
  }
  void SetUp() override { start(0.6, 1.5, 0.8, -0.9, 1, 5, 7); }

  DynamicSystemHandle const bundleSystem = DynamicSystemCompiler()(Component::bundle(plant));
  DynamicSystemHandle const flatSystem = DynamicSystemCompiler()(Component::flat(plant));
  Evaluator bundle{*bundleSystem};
  Evaluator flat{*flatSystem};
};

/// Checks that a bundle and its flat form give the same numbers, to the bit, and that each matrix holds some.
void expect_same_results(Evaluator& bundle, Evaluator& flat) {
  for (auto const id : {TV_DS_METHOD_F, TV_DS_METHOD_Y, TV_DS_METHOD_X_INITIAL, TV_DS_METHOD_CER,
                        TV_DS_METHOD_ICR, TV_DS_METHOD_ZC, TV_DS_METHOD_OBS}) {
    EXPECT_THAT(reals(bundle, id), Pointwise(testing::Eq(), reals(flat, id))) << method_name(id);
  }
  for (auto const& [id, pattern] : {std::pair{TV_DS_METHOD_M, TV_DS_METHOD_M_P},
                                    {TV_DS_METHOD_A, TV_DS_METHOD_A_P},
                                    {TV_DS_METHOD_B, TV_DS_METHOD_B_P},
                                    {TV_DS_METHOD_C, TV_DS_METHOD_C_P},
                                    {TV_DS_METHOD_DXF, TV_DS_METHOD_DXF_P},
                                    {TV_DS_METHOD_DUF, TV_DS_METHOD_DUF_P},
                                    {TV_DS_METHOD_DXY, TV_DS_METHOD_DXY_P},
                                    {TV_DS_METHOD_DXCER, TV_DS_METHOD_DXCER_P},
                                    {TV_DS_METHOD_DXM, TV_DS_METHOD_DXM_P}}) {
    auto const expected = dense(flat.matrix(id, pattern));
    EXPECT_THAT(expected, testing::Contains(testing::Ne(0))) << method_name(id);
    EXPECT_THAT(dense(bundle.matrix(id, pattern)), Pointwise(testing::Eq(), expected)) << method_name(id);
  }
  EXPECT_EQ(copy_of(bundle.call(TV_DS_METHOD_EQ_NONLINEAR).flags()),
            copy_of(flat.call(TV_DS_METHOD_EQ_NONLINEAR).flags()));
}

TEST_F(Plant, GivesWhatItsFlatFormGivesForAnyParameters) {
  expect_same_results(bundle, flat);
  auto const before = reals(bundle, TV_DS_METHOD_F);

  start(1.2, 0.4, -0.1, 0.2, 0, -2, 11);
  expect_same_results(bundle, flat);
  EXPECT_NE(reals(bundle, TV_DS_METHOD_F), before);
}

TEST_F(Plant, TakesTheTrajectoryOfItsFlatForm) {
  for (double const time : {0.1, 0.5}) {
    auto const before = copy_of(flat.states());
    integrate(bundle, time);
    integrate(flat, time);
    EXPECT_THAT(copy_of(flat.states()), testing::Not(Pointwise(DoubleNear(1e-2), before)));
    EXPECT_THAT(copy_of(bundle.states()), Pointwise(DoubleNear(1e-7), copy_of(flat.states())));
  }
}

TEST_F(Plant, NamesEveryStateAndStoresEqualConstantsOnce) {
  ASSERT_EQ(bundle.states().size(), flat.states().size());
  for (std::size_t i = 0; i < flat.states().size(); ++i) {
    EXPECT_STREQ(bundleSystem->variableElements[i].path, flatSystem->variableElements[i].path);
  }
  EXPECT_TRUE(bundleSystem->isScalableBuild && !flatSystem->isScalableBuild);
  for (TvDynamicSystem const* system : {bundleSystem.get(), flatSystem.get()}) {
    ASSERT_EQ(system->numLargeConstantData, 4);
    void const* const* const slots = system->largeConstantData;
    EXPECT_TRUE(slots[0] != slots[1] && slots[1] == slots[2] && slots[2] == slots[3]);
  }
}

TEST_F(Plant, HasEveryMethodInTheSizeOfTheCounts) { expect_sizes_follow_counts(bundle); }

/// Reads its share of the states, the inputs, the real parameters and the constant table, and gives every
/// matrix content.
void bead(Component& c) {
  auto const k = c->parameter(c["k"]);
  auto const table = c->constant(c["table"], large_constant(3));
  auto const u = c->input(c["u"]);
  auto const z = c->variable(c["z"], 0.1);
  c->equation((1 + z * z) * dot(z) + k * z * z * u - element(table, 2) * u + 0.1 * Time());
  c->constraint(z * k - u);
  c->initialEquation(z - 0.1);
  c->output(c["y"], z * u);
  c->observable(c["z"], {ObservableFlag::selected, z});
  c->zeroCrossing({z - u});
}

/// Has no states.
void gauge(Component& c) {
  auto const u = c->input(c["u"]);
  c->output(c["y"], u * u);
}

/// Has nothing but a state.
void lone(Component& c) {
  auto const s = c->variable(c["s"], 0.5);
  c->equation(dot(s) + s * s * s);
}

/// Two beads one level down.
void string(Component& c) {
  auto const k = c->parameter(c["k"]);
  auto const x = c->variable(c["x"]);
  c->equation(dot(x) + x * c.valueOf("first", "z") - c.valueOf("second", "z"));
  c.instance("first", "Bead", bead, {{"k", k}});
  c.instance("second", "Bead", bead, {{"k", k}});
}

/// Beads three levels down, in strings two levels down.
void necklace(Component& c) {
  auto const k = c->parameter(c["k"]);
  auto const n = c->variable(c["n"]);
  c->equation(dot(n) - c.valueOf("a", "x") * c.valueOf("b", "x") + n);
  c.instance("a", "String", string, {{"k", k}});
  c.instance("b", "String", string, {{"k", k}});
}

/// Runs of instances of one subsystem, of several lengths and at several depths, and instances of two
/// subsystems in turn.
void row(Component& c) {
  auto const k = c->parameter(c["k"]);
  auto const x = c->variable(c["x"]);
  c->equation(dot(x) + x * c.valueOf("bead1", "z") - c.valueOf("lone2", "s") +
              c.valueOf("necklace0", "n") * c.valueOf("necklace1", "n"));
  c->output(c["y"], c.valueOf("bead3", "z") + x);
  for (char const* name : {"bead0", "bead1", "bead2", "bead3"}) c.instance(name, "Bead", bead, {{"k", k}});
  for (char const* name : {"gauge0", "gauge1", "gauge2"}) c.instance(name, "Gauge", gauge, {});
  for (char const* name : {"lone0", "lone1", "lone2"}) c.instance(name, "Lone", lone, {});
  for (char const* name : {"necklace0", "necklace1"}) c.instance(name, "Necklace", necklace, {{"k", k}});
  c.instance("string", "String", string, {{"k", k}});
  for (char const* name : {"bead4", "lone3", "bead5", "lone4"}) {
    if (name[0] == 'b') c.instance(name, "Bead", bead, {{"k", k}});
    if (name[0] == 'l') c.instance(name, "Lone", lone, {});
  }
}

TEST(Bundle, GivesWhatItsFlatFormGivesForRunsOfInstancesOfOneSubsystem) {
  DynamicSystemHandle const bundleSystem = DynamicSystemCompiler()(Component::bundle(row));
  DynamicSystemHandle const flatSystem = DynamicSystemCompiler()(Component::flat(row));
  Evaluator bundle(*bundleSystem);
  Evaluator flat(*flatSystem);
  for (Evaluator* e : {&bundle, &flat}) {
    std::span<double> const parameters = e->reals(TV_DS_INPUT_REAL_PARAMETERS);
    e->start({.real = std::vector<double>(e == &bundle ? 1 : parameters.size())});
    // Both hold each system's parameters in the same order, so that each instance can get its own.
    for (std::size_t i = 0; i < parameters.size(); ++i) parameters[i] = 1 + 0.25 * i;
    for (std::size_t i = 0; i < e->states().size(); ++i) e->states()[i] = 0.3 + 0.05 * i;
    for (std::size_t i = 0; i < e->inputs().size(); ++i) e->inputs()[i] = -0.4 + 0.15 * i;
    e->time() = 0.7;
  }
  ASSERT_EQ(bundle.states().size(), 1 + 4 + 3 + 2 * (1 + 2 * 3) + 3 + 4);
  expect_same_results(bundle, flat);
}

/// `count` instances of `subsystem`, named `stem` and their position.
void add_instances(SystemBuilder& model, char const* stem, std::size_t count, char const* subsystem) {
  for (std::size_t i = 0; i < count; ++i) model.instance((stem + std::to_string(i)).c_str(), {subsystem});
}

TEST(Bundle, NamesTheInstanceOfAnErrorAmongManyOfOneSubsystem) {
  SystemBuilder leaf;
  auto const v = leaf.variable("v");
  leaf.equation(dot(v) + Assertion(v, v < 1, "v is small"));
  auto const report = [](std::string const& first, std::string const& second) {
    return "A method of the system reported errors.\n  Assertion failed: v is small\n    In the instance '" +
           first + "', of the subsystem 'Leaf'.\n  Assertion failed: v is small\n    In the instance '" +
           second + "', of the subsystem 'Leaf'.";
  };

  SystemBuilder row;
  add_instances(row, "leaf", 300, "Leaf");
  auto const many = DynamicSystemCompiler()(SystemBundle{row.system(), {{"Leaf", leaf.system()}}});
  Evaluator evaluator(*many);
  evaluator.states()[136] = evaluator.states()[299] = 2;
  EXPECT_EQ(error_text([&] { evaluator.call(TV_DS_METHOD_F); }), report("leaf136", "leaf299"));

  // Three levels down: the states of inner i of mid m are those from 20 m + 5 i on.
  SystemBuilder inner, middle, top;
  add_instances(inner, "leaf", 5, "Leaf");
  add_instances(middle, "inner", 4, "Inner");
  add_instances(top, "mid", 3, "Mid");
  auto const deep = DynamicSystemCompiler()(SystemBundle{
      top.system(), {{"Mid", middle.system()}, {"Inner", inner.system()}, {"Leaf", leaf.system()}}});
  Evaluator nested(*deep);
  nested.states()[20 + 10 + 3] = nested.states()[40 + 15 + 4] = 2;
  EXPECT_EQ(error_text([&] { nested.call(TV_DS_METHOD_F); }),
            report("mid1.inner2.leaf3", "mid2.inner3.leaf4"));
}

TEST(Bundle, NamesTheInstanceThatGivesNoArgumentForAParameterWhichItsFlatFormHas) {
  auto const leaf = [](Component& c) {
    auto const k = c->parameter(c["k"]), v = c->variable(c["v"]);
    c->equation(dot(v) + k * v);
  };
  auto const middle = [&](Component& c) {
    auto const g = c->parameter(c["g"]), w = c->variable(c["w"]);
    c->equation(dot(w) + g * w - c.valueOf("leaf", "v"));
    c.instance("leaf", "Leaf", leaf, {});
  };
  auto const top = [&](Component& c) { c.instance("mid", "Mid", middle, {{"g", 2.0}}); };
  auto const compile = [&] { DynamicSystemCompiler()(Component::bundle(top)); };
  EXPECT_EQ(error_text<std::out_of_range>(compile), "Unable to find key in unordered_map.");
  // Whoever takes a failed lookup by its Boost base takes this one too.
  EXPECT_THROW(compile(), boost::exception);
  EXPECT_EQ(nested_error_text<std::out_of_range>(compile),
            "The instance 'mid.leaf' gives no argument for the parameter 'k' of its subsystem 'Leaf'.");
  EXPECT_EQ(DynamicSystemCompiler()(Component::flat(top))->counts.numVariableElements, 2);
}

struct Refused {};

/// Knows every function as the square root, which refuses a negative number.
lang::core::ExternalFunctionInstance resolve_to_root(qbf::BasicZtIdPath<1> const&, lang::core::Types const&) {
  return {{}, [](void* result, void const* arguments) {
            double const v = **static_cast<double const* const*>(arguments);
            if (v < 0) throw Refused{};
            *static_cast<double*>(result) = std::sqrt(v);
          }};
}

/// Knows every function as the sum of its six arguments.
lang::core::ExternalFunctionInstance resolve_to_sum(qbf::BasicZtIdPath<1> const&, lang::core::Types const&) {
  return {{}, [](void* result, void const* arguments) {
            auto const* const terms = static_cast<double const* const*>(arguments);
            *static_cast<double*>(result) =
                *terms[0] + *terms[1] + *terms[2] + *terms[3] + *terms[4] + *terms[5];
          }};
}

TEST(Bundle, LetsTheExceptionOfAnExternalFunctionInOneOfManyInstancesPassAndStaysUsable) {
  DynamicSystemCompiler compiler;
  compiler.resolver(resolve_to_root);
  SystemBuilder leaf;
  auto const v = leaf.variable("v");
  leaf.equation(dot(v) + ExternalCall("root", {v}));
  SystemBuilder row;
  add_instances(row, "leaf", 50, "Leaf");
  auto const system = compiler(SystemBundle{row.system(), {{"Leaf", leaf.system()}}});

  Evaluator evaluator(*system);
  for (std::size_t i = 0; i < 50; ++i) evaluator.states()[i] = static_cast<double>(i * i);
  evaluator.states()[20] = -1;
  EXPECT_THROW(evaluator.call(TV_DS_METHOD_F), Refused);
  evaluator.states()[20] = 400;
  std::vector<double> expected(50);
  for (std::size_t i = 0; i < 50; ++i) expected[i] = -static_cast<double>(i);
  EXPECT_EQ(reals(evaluator, TV_DS_METHOD_F), expected);
}

TEST(Bundle, CallsAnInstanceRightAfterAnExternalFunctionOfSixArguments) {
  DynamicSystemCompiler compiler;
  compiler.resolver(resolve_to_sum);
  SystemBuilder leaf;
  auto const z = leaf.variable("z");
  leaf.equation(dot(z) + z * z * z);
  SystemBuilder top;
  auto const x = top.variable("x");
  top.instance("a", {"Leaf"});
  // The derivative of the sum by b.z comes between the calls of a and b.
  auto const b = top.instance("b", {"Leaf"});
  top.equation(dot(x) + ExternalCall("sum", std::vector<Expression>{x, b["z"], x, x, x, x}));
  auto const system = compiler(SystemBundle{top.system(), {{"Leaf", leaf.system()}}});

  Evaluator evaluator(*system);
  std::ranges::copy(std::vector{0.5, 2.0, 3.0}, evaluator.states().begin());
  // Column by column; the sum is differenced.
  EXPECT_THAT(dense(evaluator.matrix(TV_DS_METHOD_DXF, TV_DS_METHOD_DXF_P)),
              Pointwise(DoubleNear(1e-6), std::vector<double>{-5, 0, 0, 0, -12, 0, -1, 0, -27}));
}

TEST(Threads, CallTheInstancesOfOneBundleAtOnce) {
  DynamicSystemHandle const system = DynamicSystemCompiler()(Component::bundle(row));
  SystemBuilder leaf, many;
  auto const v = leaf.variable("v");
  leaf.equation(dot(v) + Assertion(v, v < 1, "v is small"));
  add_instances(many, "leaf", 300, "Leaf");
  DynamicSystemHandle const failing =
      DynamicSystemCompiler()(SystemBundle{many.system(), {{"Leaf", leaf.system()}}});
  // Each thread has its own point, and so its own results and its own failing instance.
  auto const task = [&](std::size_t thread) {
    Evaluator evaluator(*system);
    evaluator.start({.real = {1.5}});
    for (std::size_t i = 0; i < evaluator.states().size(); ++i) evaluator.states()[i] = 0.1 * (i + thread);
    Evaluator failure(*failing);
    failure.states()[thread] = 2;
    std::string text;
    for (int round = 0; round < 20; ++round) {
      for (double const x : reals(evaluator, TV_DS_METHOD_F)) text += std::to_string(x) + " ";
      for (double const x : dense(evaluator.matrix(TV_DS_METHOD_DXF, TV_DS_METHOD_DXF_P)))
        text += std::to_string(x) + " ";
      text += error_text([&] { failure.call(TV_DS_METHOD_F); });
    }
    return text;
  };
  std::vector<std::future<std::string>> results;
  for (std::size_t thread = 0; thread < 8; ++thread)
    results.push_back(std::async(std::launch::async, task, thread));
  for (std::size_t thread = 0; thread < 8; ++thread) {
    std::string const text = results[thread].get();
    EXPECT_EQ(text, task(thread));
    EXPECT_THAT(text, HasSubstr("'leaf" + std::to_string(thread) + "'"));
  }
}

/// One state, alone in a linear equation.
void unit(Component& c) { c->equation(c->variable(c["z"]) - 1); }

/// Uses one instance of the unit nonlinearly and another of the same subsystem linearly.
void nonlinear_user(Component& c) {
  auto const x = c->variable(c["x"]), y = c->variable(c["y"]);
  c->equation(dot(x) + x * c.valueOf("a", "z"));
  c->equation(y - 2 * c.valueOf("b", "z"));
  c.instance("a", "Unit", unit, {});
  c.instance("b", "Unit", unit, {});
}

void linear_user(Component& c) {
  auto const x = c->variable(c["x"]);
  c->equation(dot(x) + x + 2 * c.valueOf("a", "z"));
  c.instance("a", "Unit", unit, {});
}

/// Its coefficient of the unit's state changes with a mode.
void switched_user(Component& c) {
  auto const y = c->variable(c["y"]), z = c.valueOf("a", "z");
  c->equation(y - select(c->mode(c["high"], y > 0), z, 3 * z));
  c.instance("a", "Unit", unit, {});
}

void inner(Component& c) {
  c->equation(c->variable(c["w"]) - 1);
  c->equation(c->variable(c["v"], make_matrix(2, 1, {0, 0})) - make_matrix(2, 1, {2, 3}));
}

/// Uses w of its instance linearly, and one element of v not, which takes the flags of both.
void middle(Component& c) {
  auto const s = c->variable(c["s"]), q = c->variable(c["q"]);
  auto const v1 = element(c.valueOf("b", "v"), 1);
  c->equation(s - 2 * c.valueOf("b", "w"));
  c->equation(q - v1 * v1);
  c.instance("b", "Inner", inner, {});
}

/// Uses s of its instance nonlinearly, which the equation of s ties to w one level further down.
void deep_user(Component& c) {
  auto const x = c->variable(c["x"]);
  c->equation(dot(x) + x * c.valueOf("m", "s"));
  c.instance("m", "Middle", middle, {});
}

TEST(Bundle, FlagsTheStatesOfItsInstancesLinearAsItsFlatFormDoes) {
  using Flags = std::vector<bool>;
  struct Case {
    char const* name;
    Component::Description top;
    Flags lv, slv, scalableLv;
  };
  // A state in a derivative term, or in an equation that is not linear in the sense of the mask, is 0.
  for (auto const& [name, top, lv, slv, scalableLv] :
       {Case{"nonlinear use", nonlinear_user, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}},
        Case{"linear use", linear_user, {0, 1}, {0, 1}, {0, 1}},
        // Switched linear, but the mode rests on a state, which no run-time parameter fixes.
        Case{"switched-linear use", switched_user, {0, 0}, {1, 1}, {0, 0}},
        Case{"three levels", deep_user, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0}}}) {
    SCOPED_TRACE(name);
    DynamicSystemHandle const bundle = DynamicSystemCompiler()(Component::bundle(top));
    // A bundle of one system, so that it too is a scalable build.
    DynamicSystemHandle const flat = DynamicSystemCompiler()(SystemBundle{Component::flat(top), {}});
    Evaluator bundled(*bundle), written(*flat);
    for (auto const& [id, expected] :
         {std::pair{TV_DS_METHOD_LV, lv}, {TV_DS_METHOD_SLV, slv}, {TV_DS_METHOD_SCALABLE_LV, scalableLv}}) {
      EXPECT_EQ(copy_of(bundled.call(id).flags()), expected) << method_name(id);
      EXPECT_EQ(copy_of(written.call(id).flags()), expected) << method_name(id);
    }
  }
}

/// The paths of the states whose flag is set, in alphabetical order, with blanks between them: the states of
/// a flat form come in another order where a system of the bundle has both kinds.
std::string flagged_states(Evaluator& evaluator, TvDsMethodId id) {
  std::set<std::string> paths;
  std::span<bool> const flags = evaluator.call(id).flags();
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i]) paths.insert(evaluator.system().variableElements[i].path);
  }
  std::string text;
  for (std::string const& path : paths) text += (text.empty() ? "" : " ") + path;
  return text;
}

/// One differentiated state.
void cell_of_one(Component& c) {
  auto const y = c->variable(c["y"]);
  c->equation(dot(y) + y);
}

void state_in_a_term_with_an_instances_algebraic_state(Component& c) {
  auto const x = c->variable(c["x"]);
  c->equation(dot(x) + x + tanh(x + c.valueOf("a", "z")));
  c.instance("a", "Unit", unit, {});
}

void state_of_an_instance_in_a_term_with_an_algebraic_state(Component& c) {
  auto const x = c->variable(c["x"]), z = c->variable(c["z"]);
  c->equation(dot(x) + x + tanh(c.valueOf("a", "y") + z));
  c->equation(z - 1);
  c.instance("a", "One", cell_of_one, {});
}

void algebraic_state_times_the_state_of_an_instance(Component& c) {
  auto const x = c->variable(c["x"]), z = c->variable(c["z"]);
  c->equation(dot(x) + x + z * c.valueOf("a", "y"));
  c->equation(z - 1);
  c.instance("a", "One", cell_of_one, {});
}

void state_times_the_algebraic_state_of_an_instance(Component& c) {
  auto const x = c->variable(c["x"]);
  c->equation(dot(x) + x + x * c.valueOf("a", "z"));
  c.instance("a", "Unit", unit, {});
}

void state_of_one_instance_times_the_algebraic_state_of_another(Component& c) {
  auto const x = c->variable(c["x"]);
  c->equation(dot(x) + x + c.valueOf("a", "y") * c.valueOf("b", "z"));
  c.instance("a", "One", cell_of_one, {});
  c.instance("b", "Unit", unit, {});
}

/// Two instances of one subsystem, of which only `a` shares a term with an algebraic state.
template <bool aFirst>
void one_of_two_instances(Component& c) {
  auto const x = c->variable(c["x"]), z = c->variable(c["z"]);
  c->equation(dot(x) + x + z * c.valueOf("a", "y") + c.valueOf("b", "y"));
  c->equation(z - 1);
  for (char const* id : aFirst ? std::array{"a", "b"} : std::array{"b", "a"})
    c.instance(id, "One", cell_of_one, {});
}

void two_of_a_run_of_instances(Component& c) {
  auto const x = c->variable(c["x"]), z = c->variable(c["z"]);
  auto const y = [&](char const* id) { return c.valueOf(id, "y"); };
  c->equation(dot(x) + x + z * (y("c1") + y("c4")) + y("c6") * y("c6"));
  c->equation(z - 1);
  for (char const* id : {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"})
    c.instance(id, "One", cell_of_one, {});
}

/// w is algebraic, and tied to a state of its instance.
void algebraic_over_a_state(Component& c) {
  c->equation(c->variable(c["w"]) - c.valueOf("b", "v"));
  c.instance("b", "Inner",
             [](Component& inner) {
               auto const v = inner->variable(inner["v"]);
               inner->equation(dot(v) + v);
             },
             {});
}

void state_times_an_algebraic_state_two_levels_down(Component& c) {
  auto const x = c->variable(c["x"]);
  c->equation(dot(x) + x * c.valueOf("m", "w"));
  c.instance("m", "Middle", algebraic_over_a_state, {});
}

/// Shares a term of its algebraic w with the state of its instance.
void state_of_an_instance_times_an_algebraic_state(Component& c) {
  auto const s = c->variable(c["s"]), w = c->variable(c["w"]);
  c->equation(dot(s) + s + w * c.valueOf("b", "y"));
  c->equation(w - 1);
  c.instance("b", "One", cell_of_one, {});
}

void algebraic_state_times_a_state_three_levels_deep(Component& c) {
  auto const x = c->variable(c["x"]), z = c->variable(c["z"]);
  c->equation(dot(x) + x + z * c.valueOf("m", "s"));
  c->equation(z - 1);
  c.instance("m", "Middle", state_of_an_instance_times_an_algebraic_state, {});
}

TEST(Bundle, FlagsTheNonlinearDifferentialVariablesOfItsFlatForm) {
  struct Case {
    Component::Description top;
    char const* flagged;
  };
  // A differentiated state is flagged where an equation with a derivative has it in a term that is not free
  // of algebraic states: as a coefficient of one, or with one in a term that is not affine in them.
  Case const cases[] = {
      Case{state_in_a_term_with_an_instances_algebraic_state, "x"},
      Case{state_of_an_instance_in_a_term_with_an_algebraic_state, "a.y"},
      Case{algebraic_state_times_the_state_of_an_instance, "a.y"},
      Case{state_times_the_algebraic_state_of_an_instance, "x"},
      Case{state_of_one_instance_times_the_algebraic_state_of_another, "a.y"},
      Case{one_of_two_instances<true>, "a.y"},
      Case{one_of_two_instances<false>, "a.y"},
      Case{two_of_a_run_of_instances, "c1.y c4.y"},
      Case{state_times_an_algebraic_state_two_levels_down, "x"},
      Case{algebraic_state_times_a_state_three_levels_deep, "m.b.y m.s"},
  };
  for (Case const& row : cases) {
    SCOPED_TRACE("row " + std::to_string(&row - cases));
    DynamicSystemHandle const bundleSystem = DynamicSystemCompiler()(Component::bundle(row.top));
    DynamicSystemHandle const flatSystem = DynamicSystemCompiler()(Component::flat(row.top));
    Evaluator bundle(*bundleSystem), flat(*flatSystem);
    EXPECT_EQ(flagged_states(bundle, TV_DS_METHOD_NLDV), row.flagged);
    EXPECT_EQ(flagged_states(flat, TV_DS_METHOD_NLDV), row.flagged);
  }
}

/// Its coefficient q is whatever its instance binds.
void scaled(Component& c) {
  auto const q = c->parameter(c["q"]);
  c->equation(c->variable(c["w"]) - q * c.valueOf("b", "z"));
  c.instance("b", "Unit", unit, {});
}

/// Binds the q of each instance to the run-time parameter p where its letter is p, and to 2 elsewhere.
template <char const* bindings>
void scaled_instances(Component& c) {
  auto const p = c->parameter(c["p"]);
  for (char const* binding = bindings; *binding != 0; ++binding) {
    std::string const id = "s" + std::to_string(binding - bindings);
    c.instance(id.c_str(), "Scaled", scaled, {{"q", *binding == 'p' ? p : Expression(2.0)}});
  }
}

/// Binds the r of each Middle as `scaled_instances` binds q, and each Middle passes its r on to one Scaled.
template <char const* bindings>
void scaled_two_levels_down(Component& c) {
  auto const p = c->parameter(c["p"]);
  for (char const* binding = bindings; *binding != 0; ++binding) {
    std::string const id = "m" + std::to_string(binding - bindings);
    c.instance(id.c_str(), "Middle",
               [](Component& middle) {
                 middle.instance("s", "Scaled", scaled, {{"q", middle->parameter(middle["r"])}});
               },
               {{"r", *binding == 'p' ? p : Expression(2.0)}});
  }
}

constexpr char runTimeFirst[] = "p2", runTimeLast[] = "2p", runTimeNowhere[] = "22",
               runTimeAmongMany[] = "222p22";

TEST(Bundle, FlagsNoInstanceScalableWhereTheRunTimeParameterOfAnotherChangesItsCoefficient) {
  using Flags = std::vector<bool>;
  struct Case {
    char const* name;
    Component::Description top;
    Flags equations;
    char const* scalableStates;
  };
  // The equations are those of each Scaled and its Unit in turn. A subsystem is compiled once for all its
  // instances, so one whose q is p takes the flags of all others.
  for (auto const& [name, top, equations, scalableStates] : {
           Case{"run-time parameter first", scaled_instances<runTimeFirst>, {0, 1, 0, 1}, ""},
           Case{"run-time parameter last", scaled_instances<runTimeLast>, {0, 1, 0, 1}, ""},
           Case{"numbers alone", scaled_instances<runTimeNowhere>, {1, 1, 1, 1}, "s0.b.z s0.w s1.b.z s1.w"},
           Case{"among many", scaled_instances<runTimeAmongMany>, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, ""},
           Case{"two levels down", scaled_two_levels_down<runTimeFirst>, {0, 1, 0, 1}, ""},
           Case{"two levels down, last", scaled_two_levels_down<runTimeLast>, {0, 1, 0, 1}, ""},
       }) {
    DynamicSystemHandle const system = DynamicSystemCompiler()(Component::bundle(top));
    Evaluator bundle(*system);
    EXPECT_EQ(copy_of(bundle.call(TV_DS_METHOD_EQ_SCALABLE_LINEAR).flags()), equations) << name;
    EXPECT_EQ(flagged_states(bundle, TV_DS_METHOD_SCALABLE_LV), scalableStates) << name;
  }
}

/// What holds the coefficient k of b.z in the equation w = k b.z of a subsystem, and what that rests on: its
/// parameter `fixed`, which its instance binds to 2, its parameter `free`, bound to the run-time parameter p,
/// or its state w.
enum class Holder { mode, cache, discreteValue };
enum class Base { fixedParameter, runTimeParameter, state };

Component::Description scaled_by(Holder holder, Base base) {
  return [=](Component& top) {
    auto const p = top->parameter(top["p"]);
    auto const scaled = [&](Component& c) {
      auto const fixed = c->parameter(c["fixed"]), runTime = c->parameter(c["free"]);
      auto const w = c->variable(c["w"]);
      Expression const on = base == Base::fixedParameter     ? fixed
                            : base == Base::runTimeParameter ? runTime
                                                             : w;
      Expression const k = holder == Holder::mode    ? select(c->mode(c["on"], on > 1.0), 2.0, 3.0)
                           : holder == Holder::cache ? c->value(c["held"], Cache{2 * on})
                                                     : c->value(c["held"], DiscreteExplicit{fixed, on});
      c->equation(w - k * c.valueOf("b", "z"));
      c.instance("b", "Unit", unit, {});
    };
    top.instance("s", "Scaled", scaled, {{"fixed", 2.0}, {"free", p}});
  };
}

TEST(Bundle, FlagsScalableWhereAModeOrCacheInACoefficientRestsOnFixedParametersAlone) {
  using Flags = std::vector<bool>;
  struct Case {
    char const* name;
    Holder holder;
    Base base;
    bool scalable;
  };
  // A mode or a cache is held between events, and is fixed where what it rests on is; a discrete value
  // changes at events whatever it rests on.
  for (auto const& [name, holder, base, scalable] : {
           Case{"mode on a fixed parameter", Holder::mode, Base::fixedParameter, true},
           Case{"mode on a run-time parameter", Holder::mode, Base::runTimeParameter, false},
           Case{"mode on a state", Holder::mode, Base::state, false},
           Case{"cache on a fixed parameter", Holder::cache, Base::fixedParameter, true},
           Case{"cache on a run-time parameter", Holder::cache, Base::runTimeParameter, false},
           Case{"cache on a state", Holder::cache, Base::state, false},
           Case{"discrete value on a fixed parameter", Holder::discreteValue, Base::fixedParameter, false},
       }) {
    DynamicSystemHandle const system = DynamicSystemCompiler()(Component::bundle(scaled_by(holder, base)));
    Evaluator bundle(*system);
    // The equations are those of Scaled and of its Unit, whose own z - 1 is scalable throughout.
    EXPECT_EQ(copy_of(bundle.call(TV_DS_METHOD_EQ_SCALABLE_LINEAR).flags()), (Flags{scalable, true})) << name;
    EXPECT_EQ(flagged_states(bundle, TV_DS_METHOD_SCALABLE_LV), scalable ? "s.b.z s.w" : "") << name;
  }
}

/// A random component: differentiated and algebraic states, instances of the kinds before it, and for each
/// state an equation that mixes its own states with those of its instances. All components of one kind are
/// alike, as a subsystem's instances are.
struct RandomKind {
  /// A state of the component itself, or of its instance `instance`.
  struct Atom {
    std::optional<std::size_t> instance;
    std::size_t state;
  };
  enum class Shape { atom, scaled, product, tanhOfSum, switched };
  struct Term {
    Shape shape;
    Atom a, b;
    double factor;
  };

  std::size_t differentiated = 0, algebraic = 0;
  std::vector<std::size_t> instanceKinds;
  bool hasMode = false, massVaries = false;
  /// One per state, in the order of the states: the differentiated ones first.
  std::vector<std::vector<Term>> terms;

  std::size_t states() const { return differentiated + algebraic; }
};

std::vector<RandomKind> random_kinds(Random& random) {
  std::vector<RandomKind> kinds(2 + random.below(3));
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    RandomKind& kind = kinds[k];
    kind.differentiated = random.below(3);
    kind.algebraic = random.below(kind.differentiated == 0 ? 2 : 3) + (kind.differentiated == 0 ? 1 : 0);
    for (std::size_t i = 0, count = k == 0 ? 0 : random.below(4); i < count; ++i)
      kind.instanceKinds.push_back(random.below(k));
    kind.hasMode = random.oneIn(3);
    kind.massVaries = random.oneIn(3);
    std::vector<RandomKind::Atom> atoms;
    for (std::size_t s = 0; s < kind.states(); ++s) atoms.push_back({std::nullopt, s});
    for (std::size_t i = 0; i < kind.instanceKinds.size(); ++i) {
      for (std::size_t s = 0; s < kinds[kind.instanceKinds[i]].states(); ++s) atoms.push_back({i, s});
    }
    kind.terms.resize(kind.states());
    for (auto& terms : kind.terms) {
      for (std::size_t t = 0, count = random.below(4); t < count; ++t) {
        auto const shape = static_cast<RandomKind::Shape>(random.below(kind.hasMode ? 5 : 4));
        terms.push_back({shape, random.pick(atoms), random.pick(atoms), random.between(-2, 2)});
      }
    }
  }
  return kinds;
}

/// Describes a component of `kinds[k]`.
void describe_random(Component& c, std::vector<RandomKind> const& kinds, std::size_t k) {
  RandomKind const& kind = kinds[k];
  auto const name = [](std::size_t s, RandomKind const& of) {
    return (s < of.differentiated ? "d" : "a") + std::to_string(s);
  };
  std::vector<Expression> own;
  for (std::size_t s = 0; s < kind.states(); ++s)
    own.push_back(c->variable(c[name(s, kind).c_str()], 0.1 * s));
  auto const value = [&](RandomKind::Atom const& atom) {
    if (!atom.instance) return own[atom.state];
    std::string const id = "i" + std::to_string(*atom.instance);
    return c.valueOf(id.c_str(), name(atom.state, kinds[kind.instanceKinds[*atom.instance]]).c_str());
  };
  Expression const on = kind.hasMode ? c->mode(c["on"], own.front() > 0.5) : Expression(Constant(true));
  for (std::size_t s = 0; s < kind.states(); ++s) {
    Expression residual = own[s];
    if (s < kind.differentiated)
      residual = (kind.massVaries ? 1 + 0.1 * own[s] * own[s] : 1) * dot(own[s]) + own[s];
    for (auto const& [shape, a, b, factor] : kind.terms[s]) {
      switch (shape) {
        case RandomKind::Shape::atom: residual = residual + value(a); break;
        case RandomKind::Shape::scaled: residual = residual + factor * value(a); break;
        case RandomKind::Shape::product: residual = residual + value(a) * value(b); break;
        case RandomKind::Shape::tanhOfSum: residual = residual + tanh(value(a) + factor * value(b)); break;
        case RandomKind::Shape::switched:
          residual = residual + select(on, value(a), factor * value(b));
          break;
      }
    }
    c->equation(residual);
  }
  // Affine in the states or not, as the first term happens to be.
  if (!kind.terms.front().empty()) {
    auto const& [shape, a, b, factor] = kind.terms.front().front();
    Expression const term = shape == RandomKind::Shape::product ? value(a) * value(b) : factor * value(a);
    c->observable(c["o"], {ObservableFlag::selected, term + own.front()});
    c->initialEquation(own.front() - term);
  }
  for (std::size_t i = 0; i < kind.instanceKinds.size(); ++i) {
    std::size_t const of = kind.instanceKinds[i];
    std::string const id = "i" + std::to_string(i), subsystem = "Kind" + std::to_string(of);
    c.instance(id.c_str(), subsystem.c_str(),
               [&kinds, of](Component& part) { describe_random(part, kinds, of); }, {});
  }
}

/// The methods whose results have one element per equation or per state, which come in the same order: each
/// state has its equation, and each system states its differentiated states and their equations first.
constexpr TvDsMethodId perStateOrEquation[] = {TV_DS_METHOD_F,
                                               TV_DS_METHOD_X_INITIAL,
                                               TV_DS_METHOD_X_TOLERANCE,
                                               TV_DS_METHOD_EQ_TOLERANCE,
                                               TV_DS_METHOD_VMF,
                                               TV_DS_METHOD_EQ_PARAMETER_LINEAR,
                                               TV_DS_METHOD_EQ_SCALABLE_LINEAR,
                                               TV_DS_METHOD_SLF,
                                               TV_DS_METHOD_EQ_SWITCHED_LINEAR,
                                               TV_DS_METHOD_EQ_NONLINEAR,
                                               TV_DS_METHOD_LV,
                                               TV_DS_METHOD_SLV,
                                               TV_DS_METHOD_NLDV,
                                               TV_DS_METHOD_SCALABLE_LV};

/// The elements of a method's result, flags as 0 and 1.
std::vector<double> elements_of(Evaluator& evaluator, TvDsMethodId id) {
  example::Result const& result = evaluator.call(id);
  if (result.kind() == TV_DS_RESULT_REAL) return copy_of(result.reals());
  std::span<bool> const flags = result.flags();
  return {flags.begin(), flags.end()};
}

TEST(Bundle, GivesEveryResultOfItsFlatFormForRandomBundles) {
  for (std::uint64_t seed = 0; seed < 300 && !testing::Test::HasFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random random(seed);
    std::vector<RandomKind> const kinds = random_kinds(random);
    Component::Description const top = [&](Component& c) { describe_random(c, kinds, kinds.size() - 1); };
    DynamicSystemHandle const bundleSystem = DynamicSystemCompiler()(Component::bundle(top));
    // A bundle of one system, so that it too is a scalable build.
    DynamicSystemHandle const flatSystem = DynamicSystemCompiler()(SystemBundle{Component::flat(top), {}});
    Evaluator bundle(*bundleSystem), flat(*flatSystem);
    bundle.start();
    flat.start();
    // The flat form puts the differentiated states of all systems first.
    std::size_t const n = bundle.states().size();
    ASSERT_EQ(flat.states().size(), n);
    std::map<std::string, std::size_t> flatIndex;
    for (std::size_t j = 0; j < n; ++j) flatIndex[flatSystem->variableElements[j].path] = j;
    std::vector<std::size_t> place(n);
    for (std::size_t i = 0; i < n; ++i) place[i] = flatIndex.at(bundleSystem->variableElements[i].path);
    for (std::size_t i = 0; i < n; ++i) bundle.states()[i] = flat.states()[place[i]] = random.between(-1, 1);

    for (TvDsMethodId const id : perStateOrEquation) {
      std::vector<double> const ofBundle = elements_of(bundle, id), ofFlat = elements_of(flat, id);
      ASSERT_EQ(ofBundle.size(), n) << method_name(id);
      ASSERT_EQ(ofFlat.size(), n) << method_name(id);
      for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(ofBundle[i], ofFlat[place[i]])
            << method_name(id) << " of " << bundleSystem->variableElements[i].path;
    }
    // The observables and the initial equations of each system come in the same order in both.
    for (TvDsMethodId const id : {TV_DS_METHOD_OBS, TV_DS_METHOD_OBS_LINEAR, TV_DS_METHOD_ICR,
                                  TV_DS_METHOD_ICR_LINEAR, TV_DS_METHOD_ICR_RESERVED}) {
      EXPECT_EQ(elements_of(bundle, id), elements_of(flat, id)) << method_name(id);
    }
    EXPECT_EQ(copy_of(bundle.call(TV_DS_METHOD_ICR_INIT_MODE).integers()),
              copy_of(flat.call(TV_DS_METHOD_ICR_INIT_MODE).integers()));
    // Matrices by equations and states, and VMM as the matrix of its flags at the entries of M.
    auto const dense_flags = [&](Evaluator& e, TvDsMethodId id, TvDsMethodId patternId) {
      std::span<bool> const flags = e.call(id).flags();
      QbSparsityPattern const& pattern = e.call(patternId).pattern();
      std::vector<double> elements(n * n, -1);
      for (std::size_t column = 0; column < n; ++column) {
        for (std::int32_t k = pattern.jc[column]; k < pattern.jc[column + 1]; ++k)
          elements[column * n + pattern.ir[k]] = flags[k];
      }
      return elements;
    };
    std::vector<std::pair<std::vector<double>, std::vector<double>>> matrices;
    for (auto const& [id, pattern] : {std::pair{TV_DS_METHOD_M, TV_DS_METHOD_M_P},
                                      {TV_DS_METHOD_A, TV_DS_METHOD_A_P},
                                      {TV_DS_METHOD_DXF, TV_DS_METHOD_DXF_P}})
      matrices.emplace_back(dense(bundle.matrix(id, pattern)), dense(flat.matrix(id, pattern)));
    matrices.emplace_back(dense_flags(bundle, TV_DS_METHOD_VMM, TV_DS_METHOD_M_P),
                          dense_flags(flat, TV_DS_METHOD_VMM, TV_DS_METHOD_M_P));
    for (auto const& [ofBundle, ofFlat] : matrices) {
      for (std::size_t column = 0; column < n; ++column) {
        for (std::size_t row = 0; row < n; ++row)
          EXPECT_EQ(ofBundle[column * n + row], ofFlat[place[column] * n + place[row]])
              << row << ", " << column;
      }
    }
  }
}

/// One state, which the parent mixes with its own.
void knot(Component& c) {
  auto const z = c->variable(c["z"], 0.5);
  c->equation(dot(z) + z * z - 1);
}

/// Adds up the terms of the state of its instance in lists that the parent's own states make long and of
/// different lengths. The bundle differentiates its rows by the instance's state alone, where the lists are
/// short, and the flat form by all states at once.
void tangle(Component& c) {
  std::vector<Expression> x;
  for (char const* name : {"x0", "x1", "x2", "x3", "x4", "x5"}) x.push_back(c->variable(c[name], 0.1));
  Expression const z = c.valueOf("knot", "z");
  Expression const four = x[0] + x[1] + x[2] + x[3];
  Expression const mixed = z * (four + x[4] + x[5]) + (four + z + sin(z));
  c->equation((1 + 0.1 * mixed) * dot(x[0]) + x[0]);
  for (std::size_t k = 1; k < x.size(); ++k) c->equation(dot(x[k]) + x[k] - x[k - 1]);
  c->constraint(mixed * x[1]);
  c->initialEquation(mixed * dot(x[1]) + mixed);
  c->output(c["y"], mixed);
  c->value(c["late"], Delayed{x[2], 1 + 0.01 * mixed * mixed, Constant(0.0), 5.0});
  c.instance("knot", "Knot", knot, {});
}

std::vector<std::uint64_t> bits_of(std::vector<double> const& values) {
  std::vector<std::uint64_t> bits;
  for (double const value : values) bits.push_back(std::bit_cast<std::uint64_t>(value));
  return bits;
}

TEST(Bundle, GivesTheBitsOfTheDerivativesOfItsFlatFormByTheStatesOfItsInstances) {
  DynamicSystemHandle const bundleSystem = DynamicSystemCompiler()(Component::bundle(tangle));
  DynamicSystemHandle const flatSystem = DynamicSystemCompiler()(Component::flat(tangle));
  Evaluator bundle(*bundleSystem), flat(*flatSystem);
  bundle.start();
  flat.start();
  Random random(17);
  for (int point = 0; point < 200 && !HasFailure(); ++point) {
    for (std::size_t i = 0; i < flat.states().size(); ++i)
      bundle.states()[i] = flat.states()[i] = random.between(-2, 2);
    for (auto const& [id, pattern, of, by] : derivative_methods()) {
      if (by != TV_DS_INPUT_STATES) continue;
      // The last column is that of the instance's state.
      auto const expected = dense(flat.matrix(id, pattern));
      std::size_t const rows = flat.matrix(id, pattern).pattern.numRows;
      ASSERT_THAT(std::vector(expected.end() - rows, expected.end()), testing::Contains(testing::Ne(0)))
          << method_name(id);
      EXPECT_EQ(bits_of(dense(bundle.matrix(id, pattern))), bits_of(expected))
          << method_name(id) << " at point " << point;
    }
  }
}

TEST(Bundle, GivesEachInstanceTheLargeConstantOfItsOwnSubsystem) {
  auto const reader = [](double first) {
    SystemBuilder model;
    auto const v = model.variable("v");
    model.equation(v - element(model.constant("table", large_constant(first)), 3));
    return model.system();
  };
  SystemBuilder top;
  top.instance("a", {"A"});
  top.instance("b", {"B"});
  auto const system =
      DynamicSystemCompiler()(SystemBundle{top.system(), {{"A", reader(1)}, {"B", reader(100)}}});
  ASSERT_EQ(system->numLargeConstantData, 2);
  // At v = 0 each residual is minus the fourth element of its own table.
  Evaluator evaluator(*system);
  EXPECT_THAT(reals(evaluator, TV_DS_METHOD_F), ElementsAre(-4, -103));
}

TEST(Bundle, ReportsAnErrorDeepInsideToTheCallerAtTheTop) {
  for (bool const hasLargeConstant : {false, true}) {
    SystemBuilder inner, middle, top;
    auto const level = inner.variable("level");
    inner.equation(dot(level) + at(inner.origin("Tank", "tank.mdl", 12),
                                   sqrt(Assertion(level, level >= 0, "It is empty."))));
    middle.instance("tank", {"Inner"});
    if (hasLargeConstant) middle.constant("table", large_constant(0));
    top.instance("a", {"Middle"});
    top.instance("b", {"Middle"});
    auto const system = DynamicSystemCompiler()(
        SystemBundle{top.system(), {{"Middle", middle.system()}, {"Inner", inner.system()}}});

    Evaluator evaluator(*system);
    evaluator.states()[1] = -1;
    EXPECT_THAT(error_text<qbf::MessageException>([&] { evaluator.call(TV_DS_METHOD_F); }),
                AllOf(HasSubstr("reported errors"), HasSubstr("It is empty."), HasSubstr("tank.mdl:12")));
  }
}

TEST(Bundle, NamesObjectsAfterTheirInstance) {
  SystemBuilder part, top;
  part.value("v",
             Continuous{.initial_value = 0.0, .origin = part.origin("Library/Filter/C1", "filter.mdl", 2)});
  auto const origin = part.origin("Library/Filter", "filter.mdl", 1);
  System filter = part.system();
  filter.origin = origin;
  top.instance("f", {"Filter", {}, top.origin("Radio/Input filter", "radio.mdl", 9)});
  auto const system = DynamicSystemCompiler()(SystemBundle{top.system(), {{"Filter", filter}}});
  EXPECT_STREQ(system->variableElements[0].object, "Radio/Input filter/C1");
}

/// What a subsystem's equation w = 2 b.z + a, or w = a b.z, holds in the place of a, where its instance binds
/// its parameter `free` to the run-time parameter p.
enum class Held {
  runTimeParameter,
  squareOfIt,
  startTime,
  discreteValueOfAState,
  sampleHit,
  delayedValueOfAState,
  modeOnAState,
  cacheOfAState,
  functionOfTime
};

Component::Description holding(Held held, bool asOffset) {
  return [=](Component& top) {
    auto const p = top->parameter(top["p"]);
    auto const scaled = [&](Component& c) {
      auto const free = c->parameter(c["free"]);
      auto const w = c->variable(c["w"]), z = c.valueOf("b", "z");
      Expression const a = [&]() -> Expression {
        switch (held) {
          case Held::runTimeParameter: return free;
          case Held::squareOfIt: return free * free;
          case Held::startTime: return StartTime();
          case Held::discreteValueOfAState: return c->value(c["held"], DiscreteExplicit{0.0, w});
          case Held::sampleHit: return select(c->value(c["tick"], SampleHit{0.1}), 1.0, 0.0);
          case Held::delayedValueOfAState: return c->value(c["late"], Delayed{w, 1.0, 0.0, 1.0});
          case Held::modeOnAState: return select(c->mode(c["on"], w > 1.0), 2.0, 3.0);
          case Held::cacheOfAState: return c->value(c["held"], Cache{2 * w});
          case Held::functionOfTime: return sin(Time());
        }
        throw std::logic_error("no such value");
      }();
      c->equation(asOffset ? w - 2 * z - a : w - a * z);
      c.instance("b", "Unit", unit, {});
    };
    top.instance("s", "Scaled", scaled, {{"free", p}});
  };
}

TEST(Bundle, FlagsScalableWhateverTheOffsetRestsOnThatHasNoStateInputOrTime) {
  struct Case {
    char const* name;
    Held held;
    bool asOffset, asCoefficient;
  };
  // The offset, the terms without a state, an input or time, has no part in the matrix of the equation, which
  // is what the flag says is fixed: anything may be there, in any form. In a coefficient each of these leaves
  // the equation unmarked. Time, like a state, may appear only linearly, by a fixed factor.
  for (auto const& [name, held, asOffset, asCoefficient] : {
           Case{"run-time parameter", Held::runTimeParameter, true, false},
           Case{"its square", Held::squareOfIt, true, false},
           Case{"start time", Held::startTime, true, false},
           Case{"discrete value of a state", Held::discreteValueOfAState, true, false},
           Case{"sample hit", Held::sampleHit, true, false},
           Case{"delayed value of a state", Held::delayedValueOfAState, true, false},
           Case{"mode on a state", Held::modeOnAState, true, false},
           Case{"cache of a state", Held::cacheOfAState, true, false},
           Case{"function of time", Held::functionOfTime, false, false},
       }) {
    for (bool const isOffset : {true, false}) {
      SCOPED_TRACE(std::string(name) + (isOffset ? " as the offset" : " as a coefficient"));
      bool const scalable = isOffset ? asOffset : asCoefficient;
      DynamicSystemHandle const system = DynamicSystemCompiler()(Component::bundle(holding(held, isOffset)));
      Evaluator bundle(*system);
      // The equations are those of Scaled and of its Unit, whose own z - 1 is scalable throughout.
      EXPECT_EQ(copy_of(bundle.call(TV_DS_METHOD_EQ_SCALABLE_LINEAR).flags()),
                (std::vector<bool>{scalable, true}));
      EXPECT_EQ(flagged_states(bundle, TV_DS_METHOD_SCALABLE_LV), scalable ? "s.b.z s.w" : "");
    }
  }
}

}  // namespace
}  // namespace test
