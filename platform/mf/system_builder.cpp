/*
 * Fills a System piece by piece as its methods are called. Values, observables and subsystem
 * instances go into maps keyed by name, where declare refuses a second entry; equations,
 * constraints, initial equations, assertions and zero crossings are appended to lists in call
 * order, without a check. The methods for particular kinds of value wrap their arguments and pass
 * through value, which hands back the path as an expression for later equations.
 */
#include "mf/system_builder.hpp"

#include "mf/messages.hpp"
#include "mf/model_error.hpp"

namespace mf::core {
namespace {

template <class Key, class Entry>
void declare(qbf::SequenceMap<Key, Entry>& map, Key const& name, Entry entry) {
  // A name only has to be unique within `map`, so a value and an observable may share a path.
  if (!map.insert({name, std::move(entry)})) throw ModelError(messages::DuplicateName(name));
}

}  // namespace

Expression SystemBuilder::value(ValuePath const& path, Value value) {
  declare(system_.values, path, std::move(value));
  return path;
}

Expression SystemBuilder::variable(ValuePath const& path, Expression initialValue) {
  return value(path, Continuous{std::move(initialValue)});
}

Expression SystemBuilder::input(ValuePath const& path, lang::core::Type const& type) {
  return value(path, Input{type});
}

Expression SystemBuilder::parameter(ValuePath const& path, lang::core::Type const& type) {
  return value(path, Parameter{type});
}

Expression SystemBuilder::derivedParameter(ValuePath const& path, Expression definition) {
  return value(path, DerivedParameter{std::move(definition)});
}

Expression SystemBuilder::constant(ValuePath const& path, Constant value) {
  // The parameter `value` hides the method of that name, hence `this->`.
  return this->value(path, ConstantValue{std::move(value)});
}

Expression SystemBuilder::intermediate(ValuePath const& path, Expression definition) {
  return value(path, Intermediate{std::move(definition)});
}

Expression SystemBuilder::mode(ValuePath const& path, Expression definition) {
  return value(path, Mode{std::move(definition)});
}

void SystemBuilder::observable(ValuePath const& path, Observable observable) {
  // output relies on this, as it passes only a flag and an expression.
  if (observable.initial_value.empty()) observable.initial_value = observable.expression;
  declare(system_.observables, path, std::move(observable));
}

void SystemBuilder::output(ValuePath const& path, Expression expression) {
  observable(path, {ObservableFlag::output, std::move(expression)});
}

void SystemBuilder::equation(Expression residual, Flags flags) {
  system_.equations.push_back({std::move(residual), std::move(flags)});
}

void SystemBuilder::constraint(Expression residual, Flags flags) {
  system_.constraint_equations.push_back({std::move(residual), std::move(flags)});
}

void SystemBuilder::initialEquation(Expression residual, Priority::Type priority, Flags flags) {
  system_.initial_equations.push_back({std::move(residual), std::move(flags), priority});
}

void SystemBuilder::assertion(Assert assertion) { system_.asserts.push_back(std::move(assertion)); }

void SystemBuilder::zeroCrossing(ZeroCrossing crossing) { system_.zcs.push_back(std::move(crossing)); }

SystemBuilder::Instance SystemBuilder::instance(SubsystemId const& id, SubsystemInstance instance) {
  declare(system_.subsystemInstances, id, std::move(instance));
  return {id};
}

unsigned SystemBuilder::note(std::string_view text) {
  std::size_t const known = noteTexts_.size();
  std::size_t const number = noteTexts_.insert(std::string(text));
  // A new text gets the old size as its number: with two texts known, a third gets 2 and is added,
  // while repeating the first gives 0 and adds nothing. This keeps the numbers equal to the
  // positions in `system_.notes`.
  if (number == known) system_.notes.add(qbf::utf8_string_to_ustring(text));
  return number;
}

Origin SystemBuilder::origin(std::string_view object, std::string_view file, unsigned line) {
  return {note(object), note(object), note(file), {{line - 1, 0}, {line - 1, 1}}};
}

}  // namespace mf::core
