/*
 * Checks the passes that validate, reorder, deduplicate and transform a system bundle, meaning a
 * top system plus named subsystems. Small systems are put together with a builder, run through one
 * pass and compared by order, error text or recorded calls. Several results are read as a string
 * of one-letter value names, where the order of the letters is the order of the values. Subsystem
 * tests share a helper whose instances carry the name of the system they instantiate, so
 * dependencies can be read off the lists.
 */
#include "mf/passes.hpp"

#include <gmock/gmock.h>

#include "mf/system_builder.hpp"
#include "support/errors.hpp"

namespace mf::core {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

// Adds no separator, so the result is unambiguous only for names of one letter.
std::string names(Values const& values) {
  std::string text;
  for (auto const& entry : values) text += entry.first.str();
  return text;
}

// Has the variable y, which other systems can reach as a member of an instance, and one instance
// per listed name. The instance's origin carries that name as well, which shows up in the error
// for circular nesting.
System holding(std::vector<char const*> const& subsystems) {
  SystemBuilder model;
  model.variable("y");
  for (char const* name : subsystems) model.instance(name, {name, {}, model.origin(name, "sub.zt", 2)});
  return model.system();
}

TEST(CheckBasic, RefusesEachFaultWithItsOrigin) {
  using Damage = std::function<void(SystemBuilder&, Origin const&)>;
  Expression const nowhere = ValuePath("nowhere");
  // Every entry plants one fault in a fresh model and attaches the given origin to the faulty
  // spot, so the message can be checked for both cause and place. For instance, s.z fails because
  // Sub defines y alone, and Missing fails because the bundle holds just Sub.
  for (auto const& [damage, text] : std::vector<std::pair<Damage, std::string>>{
           {[&](auto&m, auto o) { m.equation(at(o, 1.0 + nowhere)); }, "'nowhere' is not defined"},
           {[&](auto&m, auto o) { m.observable("y", {.expression = nowhere, .origin = o}); },
            "definition of 'y'"},
           {[](auto&m, auto o) {
              m.value("w", Intermediate{-Expression(ValuePath("w")), o});
            },
            "'w' is defined in terms of itself"},
           {[](auto&m, auto o) { m.intermediate("w", at(o, !m.variable("x"))); }, "'not(x)'"},
           {[](auto&m, auto o) { m.equation(at(o, m.variable("x") > 0.0)); }, "must be double"},
           {[](auto&m, auto o) { m.assertion({at(o, 1.0)}); }, "must be boolean"},
           {[](auto&m, auto o) { m.mode("m", at(o, 1.0)); }, "must be boolean or integer"},
           {[](auto&m, auto o) {
              m.value("d", Delayed{column({1.0, 2.0}), 1.0, 0.0, 1.0, o});
            },
            "must be double[2x1]"},
           {[](auto&m, auto o) { m.equation(at(o, m.instance("s", {"Sub"})["z"])); }, "'s.z' is not defined"},
           {[](auto&m, auto o) {
              m.instance("s", {"Missing", {}, o});
            },
            "subsystem 'Missing'"}}) {
    SystemBuilder model;
    damage(model, model.origin("top.part", "part.zt", 7));
    SystemBundle const bundle{model.system(), {{"Sub", holding({})}}};
    EXPECT_THAT(test::error_text([&] { CheckBasic({})(bundle, {}); }),
                AllOf(HasSubstr(text), HasSubstr("In 'top.part', at part.zt:7.")));
  }
  // The cycle runs from the top through A and B back to A. The exact text pins down which system
  // is blamed and that its origin is given once.
  SystemBundle const circular{holding({"A"}), {{"A", holding({"B"})}, {"B", holding({"A"})}}};
  EXPECT_EQ(test::error_text([&] { CheckBasic({})(circular, {}); }),
            "The subsystem 'A' contains itself.\n  In 'A', at sub.zt:2.");
}

TEST(CheckBasic, AcceptsDelayedFeedbackAndSubsystemValues) {
  SystemBuilder model;
  // w depends on d and d on w. The loop is accepted because it passes through a delay, unlike the
  // intermediate defined by itself in the test above.
  Expression const w = model.intermediate("w", model.instance("s", {"Sub"})["y"] + ValuePath("d"));
  model.value("d", Delayed{w, 1.0, 0.0, 1.0});
  EXPECT_NO_THROW(CheckBasic({})({model.system(), {{"Sub", holding({})}}}, {}));
}

TEST(ReorderDiffAlg, MovesWhatIsDifferentiatedToTheFrontInOrder) {
  SystemBuilder model;
  Expression const a = model.variable("a");
  Expression const b = model.variable("b");
  model.parameter("p");
  Expression const c = model.variable("c");
  // c is differentiated by way of this intermediate, so the pass must look through w to find it.
  Expression const w = model.intermediate("w", dot(c));
  for (Expression const& e : {a, w, b, dot(b)}) model.equation(e);

  // The top system is empty, so the result also shows that subsystems are reordered.
  SystemBundle const bundle = ReorderDiffAlg()({{}, {{"Sub", model.system()}}}, {});
  System const& system = bundle.subsystems.at("Sub");
  // The differentiated b and c move ahead, and both groups keep their relative order: a, b, p, c,
  // w becomes b, c, a, p, w. Equations follow the same rule, with w counting as differential
  // through its definition.
  EXPECT_EQ(names(system.values), "bcapw");
  EXPECT_THAT(qbf::transformed(system.equations, std::mem_fn(&Equation::expression)),
              ElementsAre(w, dot(b), a, b));
}

TEST(UniqueAsserts, DropsOnlyExactRepeats) {
  SystemBuilder model;
  Expression const x = model.variable("x");
  // The third shares its condition with the first but has another message, so it is no repeat.
  std::vector<Assert> const distinct{{x > 0.0}, {x > 1.0}, {.pred = x > 0.0, .msg = u"other"}};
  // Adds them in the order 0, 1, 0, 2, 1; keeping first occurrences leaves 0, 1, 2.
  for (std::size_t const i : {0, 1, 0, 2, 1}) model.assertion(distinct[i]);
  EXPECT_THAT(UniqueAsserts()({model.system()}, {}).topSystem.asserts, testing::ElementsAreArray(distinct));
}

TEST(SortValues, PutsDefinitionsBeforeTheirUses) {
  SystemBuilder model;
  model.intermediate("a", ValuePath("d") + Expression(ValuePath("c")));
  model.parameter("b");
  model.variable("c", ValuePath("e"));
  model.derivedParameter("d", ValuePath("e"));
  model.parameter("e");
  // a needs d and c, which both need e, giving e, d, c, a; the independent b follows. The value
  // given to the variable c counts as a use too.
  EXPECT_EQ(names(SortValues()(model.system().values)), "edcab");
}

TEST(BundleTransform, DoesEachSystemOnceAfterItsSubsystems) {
  std::vector<std::string> calls;
  // The first callback logs the system's name with the number of subsystems finished so far, then
  // returns an empty system and the name plus an exclamation mark as data. The second merges the
  // data of B with that of the top.
  SubsystemTransformInfo info{[&](System, auto const& name, TransformedSubsystems const& done, auto const&) {
                                calls.push_back(name.str() + std::to_string(done.size()));
                                return SubsystemTransformResult{{}, name.str() + "!"};
                              },
                              [](TransformedSubsystems const& done, boost::any const& top) {
                                return boost::any_cast<std::string>(done.at("B").data) +
                                       boost::any_cast<std::string>(top);
                              },
                              "Test"};
  SystemBundle const bundle{holding({"A", "B"}),
                            {{"Unused", holding({})}, {"A", holding({"B"})}, {"B", holding({})}}};
  auto const [transformed, merged] = SystemBundleTransform(info)(bundle, {});
  // B is used by both the top and A yet runs once, before A. Unused runs although nothing
  // instantiates it, and the top comes last under an empty name.
  EXPECT_THAT(calls, ElementsAre("B0", "A1", "Unused2", "3"));
  // "B!" from subsystem B joined with "!" from the unnamed top.
  EXPECT_EQ(boost::any_cast<std::string>(merged), "B!!");
  // The system returned by the callback replaces the input, so the y that A held is gone.
  EXPECT_TRUE(transformed.subsystems.at("A").values.empty());

  // Nothing here provides a transform of this name, so the run must fail and name it.
  info.dependentTransforms = {"Earlier"};
  EXPECT_THAT(test::error_text([&] { SystemBundleTransform{info}(bundle, {}); }), HasSubstr("'Earlier'"));
}

}  // namespace
}  // namespace mf::core
