/*
 * Checks that the expressions of a system have the types that their roles demand, such as real
 * equations and boolean event conditions. The typer works out each type, and a mismatch is thrown
 * as a `ModelError` with the role and the type wanted. Values, observables and instances are
 * checked under their paths, the members of lists under their kind and position. For a bundle, the
 * types of all systems are set up first, then the subsystems are checked, and the top system last.
 */
#include "mf/messages.hpp"
#include "mf/model_error.hpp"
#include "mf/passes.hpp"
#include "mf/search.hpp"

namespace mf::core {
namespace {

using lang::core::Type;
using Ground = lang::core::type::Id;

class Checker {
 public:
  explicit Checker(ExpressionType const& types) : types_(types) {}

  void check(System const& system) const {
    for (auto const& entry : system.values) {
      in_definition(entry.first, origin_of(entry.second), [&] { check(entry.first, entry.second); });
    }
    for (auto const& entry : system.observables) {
      in_definition(entry.first, entry.second.origin, [&] {
        // Both expressions must have a type, but no particular ground type is demanded.
        type({entry.second.expression, entry.second.initial_value});
      });
    }
    requireAll(Ground::real, "The equation", "equation", system.equations, &Equation::expression);
    requireAll(Ground::real, "The constraint", "constraint", system.constraint_equations,
               &ConstraintEquation::expression);
    requireAll(Ground::real, "The initial equation", "initial equation", system.initial_equations,
               &InitialEquation::expression);
    requireAll(Ground::boolean, "The event condition", "event", system.events, &Event::condition);
    requireAll(Ground::boolean, "The predicate", "assert", system.asserts, &Assert::pred);
    // These bypass requireAll because no ground type is demanded of them.
    for (std::size_t i = 0; i < system.zcs.size(); ++i) {
      Expression const& e = system.zcs[i].expression;
      in_listed_object({"zero crossing", i, e}, [&] { types_(e); });
    }
    for (auto const& entry : system.subsystemInstances) {
      // An instance has an id and no value path, so one is made from its text to name the place of
      // an error.
      in_definition(ValuePath(entry.first.text()), entry.second.origin, [&] {
        for (auto const& argument : entry.second.initList) types_(argument.value);
      });
    }
  }

 private:
  [[noreturn]] static void refuse(char const* role, Expression const& e, Type const& type,
                                  std::string const& wanted) {
    ModelError error(messages::WrongType(role, e, type, wanted));
    // Without a reportable origin the error leaves here with no location of its own.
    if (auto const origin = reportable_origin(e)) error.locate(*origin);
    throw error;
  }

  // The types are dropped: the calls are made for the errors that typing may raise.
  void type(std::initializer_list<Expression> expressions) const {
    for (Expression const& e : expressions) types_(e);
  }

  /// Requires the ground type of each member's expression; an error names the member that it is in.
  template <class List, class Member>
  void requireAll(Ground ground, char const* role, char const* kind, List const& list, Member member) const {
    for (std::size_t i = 0; i < list.size(); ++i) {
      Expression const& e = list[i].*member;
      in_listed_object({kind, i, e}, [&] { require(ground, role, e); });
    }
  }

  Type require(Ground ground, char const* role, Expression const& e) const {
    Type type = types_(e);
    // Only the ground type is compared, so the shape is left open; the type is returned for
    // callers that go on to compare sizes.
    if (ground_type(type) != ground) refuse(role, e, type, qbf::to_text(ground));
    return type;
  }

  // The typer has been through each value's `typing_expression` already.
  void check(ValuePath const& path, Value const& value) const {
    // A range is optional, and an absent one passes.
    auto const checkRange = [&](boost::optional<Range> const& range) {
      if (range) type({range->min, range->max});
    };
    // The generic case takes the alternatives that need nothing more; for those listed below, the
    // exact overload is preferred to the template. An input has no expression of its own, so its
    // path is typed instead.
    value.visit(qbf::Overloaded{[](auto const&) {},
                                [&](Input const&) { require(Ground::real, "The input", path); },
                                [&](Continuous const& variable) {
                                  require(Ground::real, "The initial value", variable.initial_value);
                                  checkRange(variable.initial_range);
                                },
                                [&](DiscreteExplicit const& discrete) {
                                  types_(discrete.update);
                                  checkRange(discrete.initial_range);
                                },
                                [&](Mode const& mode) {
                                  Type const type = types_(mode.expression);
                                  // Two ground types are allowed here, so require(), which accepts
                                  // just one, does not fit.
                                  if (!Mode::supported_types().has(ground_type(type)))
                                    refuse("The mode", mode.expression, type, "boolean or integer");
                                },
                                [&](Delayed const& delayed) { check(delayed); }});
  }

  void check(Delayed const& delayed) const {
    Type const history = require(Ground::real, "The history", delayed.hist);
    Type const signal = require(Ground::real, "The delayed signal", delayed.expr);
    // The numbers of scalars are compared, not the shapes: a signal with 6 scalars needs a history
    // with 6.
    if (scalar_count(signal) != scalar_count(history))
      refuse("The history", delayed.hist, history, qbf::to_text(signal));
    type({delayed.tau, delayed.taumax});
  }

  ExpressionType const& types_;
};

}  // namespace

void check_system(System const& system, ExpressionType const& types) {
  // Each system brings its own notes, so they are put in force for one system at a time.
  with_notes(system.notes, [&] { Checker(types).check(system); });
}

void CheckBasic::operator()(SystemBundle const& bundle, SystemBundleTransformContext const&) const {
  ExpressionTypeBundle const types = system_bundle_types(bundle, resolver_);
  for (auto const& [name, system] : bundle.subsystems) check_system(system, types(name));
  // The empty name stands for the top system.
  check_system(bundle.topSystem, types({}));
}

}  // namespace mf::core
