/*
 * Checks that a faulty model is refused while a single method is built, with a message that names
 * the culprit. Each test sets up a small model, analyses it, and runs one method's builder on the
 * context; fault_of turns the exception into text to search. Some tests change the context between
 * analysis and build, to bring in what the model itself does not state. The last test also
 * compiles whole systems, to check the values of logged observables.
 */
#include <boost/numeric/conversion/cast.hpp>

#include "compiled_system.hpp"
#include "support/errors.hpp"

namespace test {
namespace {

using namespace mf::core;
using testing::AllOf;
using testing::HasSubstr;

// Two elements, so that a scalar such as 0.0 or 1.0 in the same place has the wrong length. The
// flags must match too: bothYes has two elements and yes has one.
Expression const pair = lang::core::make_matrix(2, 1, {1, 2});
Expression const yes = Constant(true);
Expression const bothYes = pair > 0;

Expression slots(Expressions const& valuesAndFlags) { return Join(valuesAndFlags); }

/// Builds one method of a model.
void build(TvDsMethodIdTag id, BuildContext const& context) {
  auto const& methods = method_registry_finish(method_registry());
  // The search result is used directly, so the id must be that of a registered method.
  std::ranges::find(methods, method_name(id), &MethodBuildInfo::name)->builder(context, {}, {});
}

/// What building one method of a model throws.
std::string fault_of(TvDsMethodIdTag id, BuildContext const& context) {
  return error_text<qbf::Exception>([&] { build(id, context); });
}

TEST(MethodFaults, AnEntryOfTheWrongLengthIsNamedWithItsPlace) {
  SystemBuilder base;
  Origin const where = base.origin("tank", "tank.cvn", 7);
  auto const state = [&](Range const& range) {
    return Continuous{.initial_value = pair, .origin = where, .initial_range = range};
  };
  // The default range has the right length, so a case that varies the update can fail through the
  // update alone.
  auto const discrete = [&](Expression const& update, Range const& range = {pair, pair}) {
    return DiscreteExplicit{.initial_value = pair, .update = update, .origin = where, .initial_range = range};
  };
  struct Case {
    TvDsMethodIdTag method;
    Value value;
    char const* text;
  };
  // A join holds a value and its flag for the first update, then the same for the second. In
  // {pair, bothYes, 1.0, bothYes} the third operand is too short, which UPDATE2_REAL reports; in
  // {pair, yes, pair, bothYes} it is the first flag. Joins of 3 or 5 operands are refused for
  // their count, though the lengths of their operands fit.
  for (auto const& c : {
           Case{TV_DS_METHOD_X_RANGE_MIN, state({0.0, pair}), "lower bound of 'v'"},
           Case{TV_DS_METHOD_X_RANGE_MAX, state({pair, 0.0}), "upper bound of 'v'"},
           Case{TV_DS_METHOD_D_RANGE_MAX, discrete(pair, {pair, 0.0}), "upper bound of 'v'"},
           Case{TV_DS_METHOD_UPDATE1_REAL, discrete(1.0), "update of 'v'"},
           Case{TV_DS_METHOD_UPDATE2_REAL, discrete(slots({pair, bothYes, 1.0, bothYes})), "update of 'v'"},
           Case{TV_DS_METHOD_UPDATE1_REAL_FLAG, discrete(slots({pair, yes, pair, bothYes})),
                "update flag of 'v'"},
           Case{TV_DS_METHOD_UPDATE1_REAL, discrete(slots({pair, bothYes, pair})), "'v' joins 3 operands"},
           Case{TV_DS_METHOD_UPDATE2_REAL, discrete(slots({pair, bothYes, pair, bothYes, pair})),
                "'v' joins 5 operands"},
       }) {
    // Copying the base gives each case a model in which 'v' is not yet declared, while the origin
    // made above stays known.
    SystemBuilder model = base;
    model.value("v", c.value);
    EXPECT_THAT(fault_of(c.method, analyse(model.system())),
                AllOf(HasSubstr(c.text), HasSubstr("tank.cvn:7")));
  }
}

TEST(MethodFaults, AnAssertHasOneElementAndAnInitialValueThoseOfItsObservable) {
  SystemBuilder model;
  auto const v = model.variable("v", pair);
  // The predicate compares two elements, where an assert takes one. The observable below has two
  // elements as well, but an initial value of one.
  model.assertion({.pred = v > 0, .msg = u"v is positive"});
  model.observable("both", {.flags = ObservableFlag::selected, .expression = v, .initial_value = 0.0});
  BuildContext const context = analyse(model.system());
  EXPECT_THAT(fault_of(TV_DS_METHOD_ASSERT_DYNAMIC, context), HasSubstr("assert 'v is positive'"));
  EXPECT_THAT(fault_of(TV_DS_METHOD_OBS_INITIAL, context), HasSubstr("initial value of 'both'"));
}

TEST(MethodFaults, AStateLinearityFlagIsNothingButZeroOrOne) {
  SystemBuilder model;
  model.observable("y", {.flags = ObservableFlag::selected, .expression = model.variable("x")});
  BuildContext context = analyse(model.system());
  // The flag is set after the analysis. The value 2 is above the range of a flag, and the numeric
  // conversion throws positive_overflow instead of turning it into 1.
  context.detach()->observableData.setAnalyses({}, {2});
  EXPECT_THROW(build(TV_DS_METHOD_OBS_LINEAR, context), boost::numeric::positive_overflow);
}

TEST(MethodFaults, AnUpdateOfTupleTypeMustBeAJoin) {
  SystemBuilder model;
  // The update is then a reference to an intermediate: its type is a tuple, but the node itself is
  // not a Join.
  auto const update = model.intermediate("next", slots({1.0, yes, 2.0, yes}));
  model.value("d", DiscreteExplicit{.initial_value = 0.0, .update = update});
  EXPECT_THAT(fault_of(TV_DS_METHOD_UPDATE1_REAL, analyse(model.system())), HasSubstr("Join"));
}

TEST(MethodFaults, OnlyAParameterOfOneElementCanBeDifferencedBy) {
  SystemBuilder model;
  auto const x = model.variable("x");
  auto const gains = model.parameter("gains", lang::core::matrix_type(2));
  model.equation(model.parameter("p") * dot(x) - element(gains, 1) * x);
  BuildContext const context = analyse(model.system(), {.isParameterSystem = true});
  // The refusal depends on the method and the setting: gains has two elements, so DPDXF fails,
  // while DPM builds from the same context, and the whole system compiles when it is not a
  // parameter system.
  EXPECT_THAT(fault_of(TV_DS_METHOD_DPDXF, context), HasSubstr("parameter 'gains'"));
  EXPECT_EQ(fault_of(TV_DS_METHOD_DPM, context), "(nothing was thrown)");
  EXPECT_NO_THROW(CompiledSystem(model.system()));
}

TEST(LoggedObservables, FollowTheSetUpOfEitherKindAndMustExist) {
  SystemBuilder model;
  model.output("y", 1.0);
  model.output("a.b.y", 2.0);
  auto const logging = [&](corvanta::logging::core::LoggingSetup const& setup) {
    BuildContext context = analyse(model.system());
    context.detach()->loggingSetup = setup;
    return context;
  };
  ::logging::LoggedValues const values{{"a.b.y"}, {"y"}, {"a.b.y"}};
  using corvanta::logging::core::SystemLoggingSetup;
  // The log keeps the order and the repeats of the setup: a.b.y, y, a.b.y gives 2, 1, 2.
  EXPECT_EQ(CompiledSystem(logging(SystemLoggingSetup(values))).values(TV_DS_METHOD_LOG), (Numbers{2, 1, 2}));
  EXPECT_EQ(CompiledSystem(logging(::logging::LoggingFacade(values))).values(TV_DS_METHOD_LOG),
            (Numbers{2, 1, 2}));
  EXPECT_THAT(fault_of(TV_DS_METHOD_LOG, logging(SystemLoggingSetup({{"a.y"}}))), HasSubstr("'a.y'"));
}

}  // namespace
}  // namespace test
