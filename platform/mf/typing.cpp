/*
 * Types whole systems: `system_types` works out the type of each value in one pass, from its
 * typing expression or else its declared type, and then answers paths from that table.
 * `system_bundle_types` repeats this per system in the order of `subsystems_first`, because the
 * typer of a parent asks those of its instances.
 */
#include "mf/typing.hpp"

#include "mf/analysis.hpp"
#include "mf/bundle_transform.hpp"
#include "mf/messages.hpp"

namespace mf::core {
namespace {

using lang::core::Type;

// Meant for the kinds whose `typing_expression` is null: constants, parameters, inputs and sample
// hits. Another kind would come out as boolean.
Type declared_type(Value const& value) {
  if (auto const* const constant = value.getIf<ConstantValue>()) return value_type(constant->value);
  if (auto const* const parameter = value.getIf<Parameter>()) return parameter->type;
  if (auto const* const input = value.getIf<Input>()) return input->type;
  return lang::core::type::Id::boolean;  // A sample hit.
}

auto rule_of(ExpressionType const& typer) {
  return [&typer](Expression const& e, std::span<Type const> operands) { return typer.ofNode(e, operands); };
}

/// Types the values of the instances of `system` by the typers of its subsystems.
SubsystemSymbolTyper instance_typer(System const& system, SystemBundle const& bundle,
                                    ExpressionTypeBundle const& known) {
  qbf::SequenceMap<SubsystemId, std::pair<Values, ExpressionType>> instances;
  for (auto const& [id, instance] : system.subsystemInstances) {
    instances.insert(
        {id, {bundle.subsystems.at(instance.subsystemName).values, known(instance.subsystemName)}});
  }
  // Captures the table by value, since the returned function outlives this call. The typers in it
  // are copies that still share their stores of answers.
  return [instances](SubsystemValuePath const& path) {
    auto const* const instance = instances.lookup(path.instance);
    if (!instance || !instance->first.contains(path.path)) throw ModelError(messages::UndefinedPath(path));
    return instance->second.symbolTypeFcn()(path.path);
  };
}

}  // namespace

ExpressionType::ExpressionType() : answers_(std::make_shared<SharedAnswers<Type>>()) {}

Type ExpressionType::operator()(Expression const& e) const { return answers_->analyse(e, rule_of(*this)); }

void ExpressionType::symbolTypeFcn(SymbolTypeFcn function) {
  symbolTypeFcn_ = std::move(function);
  // A new store, not a cleared one: copies of this typer may still use the old store with the
  // function that its answers came from.
  answers_ = std::make_shared<SharedAnswers<Type>>();
}

void ExpressionType::subsystemSymbolTypeFcn(SubsystemSymbolTyper function) {
  subsystemSymbolTypeFcn_ = std::move(function);
  answers_ = std::make_shared<SharedAnswers<Type>>();
}

void ExpressionType::functionTypeFcn(FunctionTypeFcn function) {
  functionTypeFcn_ = std::move(function);
  answers_ = std::make_shared<SharedAnswers<Type>>();
}

ExpressionType system_types(Values const& values, SubsystemSymbolTyper const& typer,
                            ExternalFunctionResolver const& resolver) {
  ExpressionType types;
  types.subsystemSymbolTypeFcn(typer);
  if (resolver) types.functionTypeFcn(lang::core::ResolverFcnType{resolver});
  auto table = tabulate<Type>(
      values, [&](std::size_t i) { return typing_expression(values.entry(i).second); },
      [&](std::size_t i, Type const* found) {
        return found ? *found : declared_type(values.entry(i).second);
      },
      rule_of(types));
  // Comes last because paths are looked up in the finished table; the functions that `rule_of`
  // needs meanwhile are set above.
  types.symbolTypeFcn(by_path(values, std::move(table)));
  return types;
}

ExpressionTypeBundle system_bundle_types(SystemBundle const& bundle,
                                         ExternalFunctionResolver const& resolver) {
  ExpressionTypeBundle result;
  auto const add = [&](qbf::BasicZtIdPath<0> const& name, System const& system) {
    with_notes(system.notes, [&] {
      // The typer is built before it is inserted, so `instance_typer` sees only systems added
      // earlier and throws `std::out_of_range` for an instance of a later one.
      result.typers.insert({name, system_types(system, instance_typer(system, bundle, result), resolver)});
    });
  };
  for (auto const& name : subsystems_first(bundle)) add(name, bundle.subsystems.at(name));
  add({}, bundle.topSystem);
  return result;
}

}  // namespace mf::core
