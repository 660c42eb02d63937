/*
 * Checks the full text of the errors for faulty models, including the chain of causes that says
 * where the fault lies. The helpers build small valid models and let each case add a single fault,
 * either directly or inside a subsystem whose instances are then placed differently. Compile
 * errors come from compile_error, while failed assertions need a compiled system and a call of F.
 * All cases stand in one table, and the loop at the end joins their lines and compares them with
 * the text thrown.
 */
#include <functional>

#include "fixture.hpp"

namespace test {
namespace {

using testing::StartsWith;

/// What a compile of the model throws.
template <class Model>
std::string compile_error(Model const& model) {
  // Builds a new compiler for each model, with default settings, so that no case can influence the
  // next.
  return error_text([&] { DynamicSystemCompiler()(model); });
}

/// x' = -x, and one faulty object that the caller adds.
System with_fault(std::function<void(SystemBuilder&, Expression const&)> const& add) {
  SystemBuilder m;
  auto const x = m.variable("x");
  // Takes position 0 among the equations, so an equation added by the caller is reported at
  // position 1. The other lists are still empty, and their first entry is at position 0.
  m.equation(dot(x) + x);
  add(m, x);
  return m.system();
}

/// x' = -x, and an object that the caller adds around the time derivative of x.
std::string dot_in(std::function<void(SystemBuilder&, Expression const&)> const& add) {
  // The caller receives Dot(x) in place of x and can put it where no derivative is allowed.
  return compile_error(with_fault([&](SystemBuilder& m, Expression const& x) { add(m, dot(x)); }));
}

/// A leaf with a state and an intermediate, in a middle system, in a top system.
SystemBundle nested(std::function<void(SystemBuilder&, Expression const&)> const& addToLeaf) {
  SystemBuilder leaf, middle, top;
  auto const v = leaf.variable("v");
  // Gives the leaf a value that is not a continuous variable, which a parent cannot read.
  leaf.intermediate("a", 2 * v);
  leaf.equation(dot(v) + v);
  // Called after the leaf's own equation, so an added equation is again at position 1.
  addToLeaf(leaf, v);
  middle.instance("b", {"Leaf"});
  top.instance("mid", {"Mid"});
  // The leaf's only instance has the path mid.b, which the messages quote.
  return {top.system(), {{"Mid", middle.system()}, {"Leaf", leaf.system()}}};
}

/// `bundle` one level down: its top system becomes the subsystem 'Top' of the one instance 'outer'.
SystemBundle under_outer(SystemBundle bundle) {
  SystemBuilder top;
  top.instance("outer", {"Top"});
  // Must come before the next assignment, which replaces the top system that is moved away here.
  // An instance mid.b becomes outer.mid.b.
  bundle.subsystems.insert({"Top", std::move(bundle.topSystem)});
  bundle.topSystem = top.system();
  return bundle;
}

/// `bundle` with `count` instances of 'Mid' at the top, 'm1' to 'm<count>'.
SystemBundle with_mids(SystemBundle bundle, int count) {
  SystemBuilder top;
  // Each 'Mid' holds one leaf, so the leaves are m1.b, m2.b and so on. With a count of 3 the
  // message lists all of them; with 5 it lists three and adds "and 2 more".
  for (int k = 1; k <= count; ++k) top.instance(("m" + std::to_string(k)).c_str(), {"Mid"});
  bundle.topSystem = top.system();
  return bundle;
}

/// A fault in 'Leaf'; `arrange` places its instances.
std::string leaf_fault(std::function<SystemBundle(SystemBundle)> const& arrange) {
  Expression const nowhere = ValuePath("nowhere");
  // The fault sits in the shared definition of the leaf, so the message lists the instances by
  // path instead of repeating the error for each.
  return compile_error(arrange(nested([&](auto& m, auto const& v) { m.equation(v + nowhere); })));
}

/// An assertion in 'Leaf' that fails at run time; `arrange` places its one instance.
std::string failed_assertion(std::function<SystemBundle(SystemBundle)> const& arrange) {
  // The model compiles without error, as the assertion depends on a state. The extra variable w
  // gives the new equation a derivative of its own.
  auto const system = DynamicSystemCompiler()(arrange(nested(
      [](auto& m, auto const& v) { m.equation(dot(m.variable("w")) + Assertion(v, v < 1, "v is small")); })));
  Evaluator evaluator(*system);
  // The assertion demands v < 1, so 2 breaks it. The leaf declares v before w, which puts v at
  // index 0.
  evaluator.states()[0] = 2;  // The state v of the instance.
  // Only the call of F is expected to throw; a compile error would escape above and fail the test.
  return error_text([&] { evaluator.call(TV_DS_METHOD_F); });
}

/// 'Leaf' as the instance 'b' in 'Mid', its parameter 'k' given `argument(p, q)` of those of 'Mid'.
SystemBundle leaf_argument(std::function<Expression(Expression const&, Expression const&)> const& argument) {
  SystemBuilder leaf, middle, top;
  leaf.parameter("k");
  auto const v = leaf.variable("v");
  leaf.equation(dot(v) + v);
  // The expression is built from the parameters of 'Mid', so whether the argument is allowed
  // depends only on what the caller makes of p and q.
  middle.instance("b", {"Leaf", {{"k", argument(middle.parameter("p"), middle.parameter("q"))}}});
  // These arguments are literal constants, which are accepted, so the argument for k remains the
  // only fault.
  top.instance("mid", {"Mid", {{"p", 1.0}, {"q", 2.0}}});
  return {top.system(), {{"Mid", middle.system()}, {"Leaf", leaf.system()}}};
}

TEST(ErrorMessages, NameTheCulpritAndItsPlaceWithoutOrigins) {
  Expression const nowhere = ValuePath("nowhere");
  // The text of an object is quoted up to 72 characters: "x + " and a name of 68 is the longest.
  std::string const longest(68, 'n');
  // With "x + " in front this makes 4 + 69 = 73 characters, one too many, and the message then
  // gives the position alone.
  std::string const tooLong(69, 'n');
  std::string const noDot = "'Dot(x)' cannot be compiled: an earlier stage must remove every Dot.";
  // Expects the full path of the instance from the top, and the argument as the text of its
  // expression, such as 'p + q'.
  auto const unsupported = [](std::string const& instance, std::string const& argument) {
    return "The argument 'k' of the instance '" + instance + "' is '" + argument +
           "', but must be a literal constant or a parameter of the system that holds the instance.";
  };
  struct Case {
    char const* name;
    // A function rather than a finished text, so the fault is provoked in the loop, next to the
    // check that carries the name of the case.
    std::function<std::string()> error;
    std::vector<std::string> lines;  ///< The message, then its causes.
  };
  std::vector<Case> const cases{
      {"unknown subsystem",
       [] {
         SystemBuilder top;
         top.instance("i", {"Absent"});
         // The list of subsystems is empty, so the instance refers to a name that cannot be found.
         return compile_error(SystemBundle{top.system(), {}});
       },
       {"The instance 'i' is of the subsystem 'Absent', which the bundle does not hold."}},
      {"derivative of a product",
       [] { return error_text<qbf::BadGet>([] { dot(2 * Expression(ValuePath("a"))); }); },
       {"lang::core::ValuePath",
        "A time derivative is taken of '2 * a', which is not the path of a value: 'dot' takes a value "
        "path."}},
      {"mass matrix",
       [] { return compile_error(with_fault([](auto& m, auto const& x) { m.equation(exp(dot(x))); })); },
       {"An equation is not affine in its time derivatives.", "At a place without an origin.",
        "In the equation at position 1, 'exp(Dot(x))'."}},
      {"initial mass matrix",
       [] {
         // Initial equations are counted apart from the ordinary ones, hence position 0 here and
         // position 1 in the case before.
         return compile_error(with_fault([](auto& m, auto const& x) { m.initialEquation(exp(dot(x))); }));
       },
       {"An equation is not affine in its time derivatives.", "At a place without an origin.",
        "In the initial equation at position 0, 'exp(Dot(x))'."}},
      {"discrete value",
       [] { return compile_error(with_fault([](auto& m, auto const&) { m.value("old", Discrete{0.0}); })); },
       {"UnsupportedValue",
        "The value 'old' is discrete without an update: an earlier stage must give every discrete value its "
        "update."}},
      {"zero crossing",
       [&] {
         return compile_error(with_fault([&](auto& m, auto const& x) { m.zeroCrossing({x + nowhere}); }));
       },
       {"'nowhere' is not defined.", "In the zero crossing at position 0, 'x + nowhere'."}},
      {"text of 72 characters",
       [&] {
         // The text is 4 + 68 = 72 characters long, exactly the limit, and is still quoted.
         return compile_error(
             with_fault([&](auto& m, auto const& x) { m.zeroCrossing({x + ValuePath(longest)}); }));
       },
       {"'" + longest + "' is not defined.", "In the zero crossing at position 0, 'x + " + longest + "'."}},
      {"text of 73 characters",
       [&] {
         return compile_error(
             with_fault([&](auto& m, auto const& x) { m.zeroCrossing({x + ValuePath(tooLong)}); }));
       },
       {"'" + tooLong + "' is not defined.", "In the zero crossing at position 0."}},
      {"constraint",
       [&] { return compile_error(with_fault([&](auto& m, auto const& x) { m.constraint(x - nowhere); })); },
       {"'nowhere' is not defined.", "In the constraint at position 0, 'x - nowhere'."}},
      {"difference of a sum",
       [&] {
         // The parentheses must survive in the quoted text; without them it would read as a
         // different expression.
         return compile_error(with_fault([&](auto& m, auto const& x) { m.constraint(x - (nowhere + x)); }));
       },
       {"'nowhere' is not defined.", "In the constraint at position 0, 'x - (nowhere + x)'."}},
      {"initial equation",
       [&] {
         return compile_error(with_fault([&](auto& m, auto const& x) { m.initialEquation(x * nowhere); }));
       },
       {"'nowhere' is not defined.", "In the initial equation at position 0, 'x * nowhere'."}},
      {"equation",
       [&] { return compile_error(with_fault([&](auto& m, auto const&) { m.equation(nowhere); })); },
       {"'nowhere' is not defined.", "In the equation at position 1, 'nowhere'."}},
      {"assert",
       [&] { return compile_error(with_fault([&](auto& m, auto const& x) { m.assertion({x > nowhere}); })); },
       {"'nowhere' is not defined.", "In the assert at position 0, 'gt(x, nowhere)'."}},
      {"observable",
       [&] {
         return compile_error(with_fault([&](auto& m, auto const& x) {
           // An object with a name is reported by that name, so neither a position nor its text is
           // expected.
           m.observable("o", {{}, x + nowhere});
         }));
       },
       {"'nowhere' is not defined.", "In the definition of 'o'."}},
      {"time derivative in an output",
       [] { return dot_in([](auto& m, auto const& d) { m.output("xp", 2 * d); }); },
       {noDot, "In the definition of 'xp'."}},
      {"time derivative in an observable",
       [] { return dot_in([](auto& m, auto const& d) {
              m.observable("o", {{}, d + 1});
            }); },
       {noDot, "In the definition of 'o'."}},
      {"time derivative in an intermediate of an output",
       [] { return dot_in([](auto& m, auto const& d) { m.output("xp", 2 * m.intermediate("w", d)); }); },
       {noDot, "In the definition of 'w'."}},
      {"time derivative in a zero crossing",
       [] { return dot_in([](auto& m, auto const& d) { m.zeroCrossing({d - 1}); }); },
       {noDot, "In the zero crossing at position 0, 'Dot(x) - 1'."}},
      {"time derivative in a constraint",
       [] { return dot_in([](auto& m, auto const& d) { m.constraint(d - 1); }); },
       {noDot, "In the constraint at position 0, 'Dot(x) - 1'."}},
      {"time derivative in an assert",
       [] { return dot_in([](auto& m, auto const& d) { m.assertion({d > 1}); }); },
       {noDot, "In the assert at position 0, 'gt(Dot(x), 1)'."}},
      {"time derivative in a mode",
       [] { return dot_in([](auto& m, auto const& d) { m.mode("fast", d > 1); }); },
       {noDot, "In the definition of 'fast'."}},
      {"time derivative in a cache",
       [] { return dot_in([](auto& m, auto const& d) { m.value("held", Cache{d}); }); },
       {noDot, "In the definition of 'held'."}},
      {"time derivative in an initial value",
       [] { return dot_in([](auto& m, auto const& d) { m.equation(dot(m.variable("z", d))); }); },
       {noDot, "In the definition of 'z'."}},
      {"time derivative in a derived parameter",
       [] { return dot_in([](auto& m, auto const& d) { m.derivedParameter("k", d); }); },
       {noDot, "In the definition of 'k'."}},
      {"time derivative in a delayed signal",
       [] { return dot_in([](auto& m, auto const& d) {
              // The derivative is the delayed signal itself; the next two cases move it to the
              // history and to the delay time.
              m.value("lag", Delayed{d, 1.0, 0.0, 1.0});
            }); },
       {noDot, "In the definition of 'lag'."}},
      {"time derivative in a delay's history",
       [] { return dot_in([](auto& m, auto const& d) {
              m.value("lag", Delayed{Time(), 1.0, d, 1.0});
            }); },
       {noDot, "In the definition of 'lag'."}},
      {"time derivative in a delay time",
       [] {
         return dot_in([](auto& m, auto const& d) { m.value("lag", Delayed{Time(), 1 + d, 0.0, 2.0}); });
       },
       {noDot, "In the definition of 'lag'."}},
      {"time derivative in an initial range",
       [] {
         return dot_in([](auto& m, auto const& d) {
           // The derivative is the lower end of the range, while the initial value is a valid
           // constant.
           m.equation(dot(m.value("r", Continuous{.initial_value = 0.0, .initial_range = Range{d, 1.0}})));
         });
       },
       {noDot, "In the definition of 'r'."}},
      {"time derivative in an update",
       [] {
         // The start value is constant, so only the update can cause the error.
         return dot_in([](auto& m, auto const& d) { m.value("n", DiscreteExplicit{Constant(0.0), d}); });
       },
       {noDot, "In the definition of 'n'."}},
      {"long equation",
       [&] {
         return compile_error(with_fault([&](auto& m, auto const& x) {
           Expression sum = nowhere;
           // The text grows by " + x" each time, to 7 + 40 * 4 = 167 characters. That is far
           // beyond 72, so the message gives only the position.
           for (int k = 0; k < 40; ++k) sum = sum + x;
           m.equation(sum);
         }));
       },
       {"'nowhere' is not defined.", "In the equation at position 1."}},
      {"subsystem",
       [&] { return compile_error(nested([&](auto& m, auto const& v) { m.equation(v + nowhere); })); },
       {"'nowhere' is not defined.", "In the equation at position 1, 'v + nowhere'.",
        "In the subsystem 'Leaf', of which the bundle has the instances 'mid.b'."}},
      {"subsystem three levels deep",
       [] { return leaf_fault(under_outer); },
       {"'nowhere' is not defined.", "In the equation at position 1, 'v + nowhere'.",
        "In the subsystem 'Leaf', of which the bundle has the instances 'outer.mid.b'."}},
      {"subsystem of three instances",
       [] { return leaf_fault([](SystemBundle b) { return with_mids(std::move(b), 3); }); },
       {"'nowhere' is not defined.", "In the equation at position 1, 'v + nowhere'.",
        "In the subsystem 'Leaf', of which the bundle has the instances 'm1.b', 'm2.b', 'm3.b'."}},
      {"subsystem of five instances",
       [] { return leaf_fault([](SystemBundle b) { return with_mids(std::move(b), 5); }); },
       {"'nowhere' is not defined.", "In the equation at position 1, 'v + nowhere'.",
        "In the subsystem 'Leaf', of which the bundle has the instances 'm1.b', 'm2.b', 'm3.b' and 2 more."}},
      {"discrete value in a subsystem",
       [] { return compile_error(nested([](auto& m, auto const&) { m.value("old", Discrete{0.0}); })); },
       {"UnsupportedValue",
        "The value 'old' is discrete without an update: an earlier stage must give every discrete value its "
        "update.",
        "In the subsystem 'Leaf', of which the bundle has the instances 'mid.b'."}},
      {"argument of two parameters",
       [] { return compile_error(leaf_argument(std::plus())); },
       {"lang::core::Constant", unsupported("mid.b", "p + q")}},
      {"argument of one parameter, computed",
       [] { return compile_error(leaf_argument([](auto const& p, auto const&) { return 2.0 * p; })); },
       {unsupported("mid.b", "2 * p")}},
      {"argument that is a value of another instance",
       [] {
         SystemBuilder leaf, middle, top;
         // Built by hand because leaf_argument offers only the parameters of 'Mid', whereas this
         // case needs a second instance.
         leaf.parameter("k");
         auto const v = leaf.variable("v");
         leaf.equation(dot(v) + v);
         // Its own argument is a literal and therefore fine; the instance is there to supply a
         // value for the other one.
         auto const a = middle.instance("a", {"Leaf", {{"k", 1.0}}});
         // The path a.v names a state of the sibling, neither a constant nor a parameter of 'Mid',
         // and is therefore refused.
         middle.instance("b", {"Leaf", {{"k", a["v"]}}});
         top.instance("mid", {"Mid"});
         return compile_error(
             SystemBundle{top.system(), {{"Mid", middle.system()}, {"Leaf", leaf.system()}}});
       },
       {"lang::core::ValuePath", unsupported("mid.b", "a.v")}},
      {"argument three levels deep",
       [] { return compile_error(under_outer(leaf_argument(std::multiplies()))); },
       {"lang::core::Constant", unsupported("outer.mid.b", "p * q")}},
      {"intermediate out of reach",
       [] {
         SystemBuilder top;
         auto const i = top.instance("i", {"Leaf"});
         auto const y = top.variable("y");
         // The first equation of this system, so the error is at position 0. It reads the leaf's
         // intermediate, while a parent sees only the continuous variable v.
         top.equation(dot(y) + i["a"]);
         // The helper is called with nothing to add, just to take its valid leaf; its other
         // systems are dropped.
         return compile_error(
             SystemBundle{top.system(), {{"Leaf", nested([](auto&, auto const&) {}).subsystems.at("Leaf")}}});
       },
       {"'i.a' is not defined.",
        "The instance 'i' is of the subsystem 'Leaf', of whose values a parent reads only the continuous "
        "variables: 'v'.",
        "In the equation at position 0, 'Dot(y) + i.a'."}},
      {"assertion in the second of two instances",
       [] {
         SystemBundle bundle = nested([](auto& m, auto const& v) {
           // The assertion belongs to the definition of the leaf, so both instances contain it,
           // and the message has to tell which one failed.
           m.equation(dot(m.variable("w")) + Assertion(v, v < 1, "v is small"));
         });
         SystemBuilder top;
         top.instance("one", {"Mid"});
         top.instance("two", {"Mid"});
         // Replaces the top system of the helper, so the leaves are now one.b and two.b.
         bundle.topSystem = top.system();
         auto const system = DynamicSystemCompiler()(bundle);
         Evaluator evaluator(*system);
         // Each leaf has the two states v and w, so one.b takes indices 0 and 1, and two.b starts
         // at 2.
         evaluator.states()[2] = 2;  // The state v of two.b.
         return error_text([&] { evaluator.call(TV_DS_METHOD_F); });
       },
       {"A method of the system reported errors.", "Assertion failed: v is small",
        "  In the instance 'two.b', of the subsystem 'Leaf'."}},
      {"assertion three levels deep",
       [] { return failed_assertion(under_outer); },
       {"A method of the system reported errors.", "Assertion failed: v is small",
        "  In the instance 'outer.mid.b', of the subsystem 'Leaf'."}}};
  for (Case const& c : cases) {
    // The first line stands without indentation, as the message itself.
    std::string expected = c.lines.front();
    // Each cause goes on a new line, indented by two spaces. The lines about a failed instance
    // bring two spaces of their own and end up indented by four.
    for (std::size_t k = 1; k < c.lines.size(); ++k) expected += "\n  " + c.lines[k];
    // Compares the whole text, so a cause that is missing, added or out of order fails too. The
    // name tells which case it was, since all share this line.
    EXPECT_EQ(c.error(), expected) << c.name;
  }
}

}  // namespace
}  // namespace test
