/*
 * Compares compiled code with the expression evaluator on random expressions. Each seed gives a
 * RandomCase, which builds one model and value, compiles it once and then runs both sides at four
 * random points. The values, the errors and the calls of external functions must agree, and the
 * latter two in order. The external function is an echo that logs its arguments, so a skipped,
 * repeated or reordered call shows up as a difference in text.
 */
#include <cmath>
#include <cstring>

#include <gmock/gmock.h>

#include "any_expressions.hpp"
#include "method_systems.hpp"
#include "support/point.hpp"

namespace corvanta::compiler::core {
namespace {

using namespace mf::core;
using lang::core::Type;
using Texts = std::vector<std::string>;

/// Copies what an external function was given to its result, and appends the numbers to `text`.
void echo(Type const& type, void* result, void const* argument, std::string& text) {
  if (type.isTuple()) {
    for (std::size_t i = 0; i < type.members().size(); ++i) {
      // A tuple is passed as an array of pointers, one for each member, on the argument side and
      // the result side alike. Nested tuples are followed down to plain numbers.
      echo(type.members()[i], static_cast<void**>(result)[i], static_cast<void const* const*>(argument)[i],
           text);
    }
    return;
  }
  std::memcpy(result, argument, element_count(type) * lang::core::element_size(type.base()));
  text += ' ' + qbf::to_text(read_constant(type, argument));
}

// The first argument is an integer that labels the call, and the second is echoed, so its type is
// also the type of the result. `calls` is held by reference and must outlive every function
// resolved here.
ExternalFunctionResolver echo_resolver(Texts& calls) {
  return [&calls](auto const&, lang::core::Types const& types) {
    return lang::core::ExternalFunctionInstance(
        types[1], [&calls, type = types[1]](void* result, void const* arguments) {
          auto const* const pointers = static_cast<void const* const*>(arguments);
          // The new entry starts with the label, and `echo` appends the numbers to that same
          // string.
          echo(type, result, pointers[1],
               calls.emplace_back(std::to_string(*static_cast<int const*>(pointers[0]))));
        });
  };
}

/// All that an evaluation does. Texts tell the two zeros apart, and let every NaN be the same.
struct Behaviour {
  // Left empty when the evaluator stops before it has a value.
  std::string value;
  Texts errors;
  Texts calls;
};

// Index errors are reduced to one shared text, so only their presence and position are compared,
// not their wording.
std::string text_of(qbf::MessageException const& error) {
  return error.message().key() == "IndexOutOfRange" ? "bad index" : error.message().text();
}

class RandomCase {
 public:
  RandomCase(std::uint64_t seed, bool hasEffects) : random_(seed), make_(random_, model_, hasEffects) {
    Expressions members;
    for (int i = 0; i < 4; ++i) members.push_back(make_(make_.type(), 4));
    // Every fourth seed also gets a value that needs many numbers at the same time.
    if (seed % 4 == 0) members.push_back(crowded());
    value_ = Join(members);
  }

  void check() {
    Behaviour actual;
    // The compiled code keeps a reference to `actual.calls`. Later lines may assign to `actual`,
    // since that changes the object in place, but it must not be replaced or go out of scope
    // before `methods`.
    test::CompiledMethods const methods = test::compiled(model_, value_, echo_resolver(actual.calls));
    for (int round = 0; round < 4; ++round) {
      test::Point point{model_.system().values};
      test::MethodInputs const inputs = chooseInputs(point);
      // Drops what the previous round logged.
      actual = {};
      auto const outcome = methods.call("F", inputs);
      actual.value = qbf::to_text(outcome.value);
      for (auto const& error : outcome.errors) actual.errors.push_back(text_of(error));

      Behaviour const expected = evaluated(point);
      // If the evaluator logged two calls and then stopped, only the first two compiled calls are
      // compared and the compiled value is ignored.
      if (expected.value.empty()) {
        // The evaluator stops at a bad index, where compiled code goes on.
        actual = {"", first(expected.errors.size(), actual.errors),
                  first(expected.calls.size(), actual.calls)};
      }
      ASSERT_EQ(actual.errors, expected.errors);
      ASSERT_EQ(actual.calls, expected.calls);
      ASSERT_EQ(actual.value, expected.value);
    }
  }

 private:
  static Texts first(std::size_t count, Texts texts) {
    // A list that is too short is padded with empty texts. These differ from any logged call,
    // which begins with a number, so a missing call still fails the comparison.
    texts.resize(count);
    return texts;
  }

  /// Forty values that are all alive at once.
  Expression crowded() {
    Expressions terms;
    while (terms.size() < 40)
      terms.push_back(make_({}, 1) * model_.parameter("crowd" + std::to_string(terms.size())));
    // The sum reads all forty terms, and the differences after it read each of them again, so none
    // can be dropped once the sum is done.
    Expressions forwards{Op(lang::core::op::Id::sum, terms)};
    for (std::size_t i = 0; i < terms.size(); ++i) forwards.push_back(terms[i] - random_.pick(terms));
    return column(forwards);
  }

  /// The parameters, the time and the start time.
  test::MethodInputs chooseInputs(test::Point& point) {
    test::MethodInputs inputs;
    Constant const now = make_.constant(lang::core::type::Id::real);
    // Every number goes both to the point, for the evaluator, and to the inputs, for the compiled
    // method. Setting only one would make the two sides differ for no reason of their own.
    point.set(Time(), now);
    inputs[TV_DS_INPUT_TIME] = elements_of(now);
    // Kept in a member because `evaluated` answers for the start time from there, not from the
    // point.
    startTime_ = make_.constant(lang::core::type::Id::real);
    inputs[TV_DS_INPUT_START_TIME] = elements_of(startTime_);
    for (auto const& [path, value] : model_.system().values) {
      auto const* const parameter = value.getIf<Parameter>();
      if (!parameter) continue;
      Constant const number = make_.constant(parameter->type);
      point.set(path, number);
      // Parameters of one base type share an input array and are appended in the order of the
      // system's values, so this loop must not be reordered.
      for (double const x : elements_of(number))
        inputs[input_id(value.id(), parameter->type.base())].push_back(x);
    }
    return inputs;
  }

  Behaviour evaluated(test::Point const& point) const {
    Behaviour behaviour;
    // Errors arrive in two ways: through this callback, after which evaluation can go on, or as an
    // exception that ends it. Both land in the same list.
    auto const report = [&](ModelError const& error) { behaviour.errors.push_back(text_of(error)); };
    ExpressionEvaluator evaluate =
        constant_evaluator(point.values, {}, report, echo_resolver(behaviour.calls));
    evaluate.atomValueFcn([&](Expression const& e) {
      if (e.is<StartTime>()) return boost::make_optional(startTime_);
      auto const found = point.atoms.find(*as_variable(e));
      return found == point.atoms.end() ? boost::none : boost::make_optional(found->second);
    });
    try {
      behaviour.value = qbf::to_text(evaluate(value_));
    } catch (ModelError const& error) {
      // `value` stays empty here, which is how `check` recognises an evaluation that stopped.
      report(error);
    }
    return behaviour;
  }

  // `make_` is constructed from `random_` and `model_`, so both have to be declared before it.
  test::Random random_;
  SystemBuilder model_;
  test::AnyExpressions make_;
  Expression value_;
  Constant startTime_;
};

TEST(RandomExpressions, CompiledCodeGivesTheEvaluatorsBits) {
  // A failed ASSERT only leaves `check`, so the loop has to look for the failure itself to stop at
  // the first bad seed, which the trace then names.
  for (std::uint64_t seed = 0; seed < 600 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomCase(seed, false).check();
  }
}

TEST(RandomExpressions, CompiledCodeHasTheEvaluatorsEffectsInTheirOrder) {
  for (std::uint64_t seed = 0; seed < 600 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomCase(seed, true).check();
  }
}

}  // namespace
}  // namespace corvanta::compiler::core
