/*
 * Decides where compiled code finds each value of a system among its arguments, and which
 * arguments a call to a subsystem gets. The constructor gives places to large constants, inputs
 * and intermediates, then extends the input sizes and the constant table by what each instance
 * needs. `at` resolves a variable of an instance to a state, and `argumentsFor` checks a share
 * against the final sizes before passing it on.
 */
#include "method/argument_layout.hpp"

#include "mf/arithmetic.hpp"
#include "mf/messages.hpp"
#include "mf/model_error.hpp"

namespace corvanta::compiler::core {
namespace {

using exec::core::Area;
using exec::core::Operand;
using exec::core::Storage;
using Ground = lang::core::type::Id;

/// In an input, every ground type but real takes 32 bits.
Storage input_storage(Ground base) {
  return base == Ground::boolean  ? Storage::flag
         : base == Ground::uint32 ? Storage::uint32
                                  : exec::core::storage_of(base);
}

}  // namespace

ArgumentLayout::ArgumentLayout(SystemInfo const& system, SubsystemMethodInfos const& subsystems)
    : ioInfo_{make_input_info(system.values, system.expressionType)} {
  symbols_.reserve(system.values.size() + system.intermediateValues.size());
  // These come first, since the intermediates list them too.
  for (auto const& [path, constant] : system.largeNamedConstants) {
    // The system's own constants take the table positions from 0, and those of the instances
    // follow. With 2 of its own and instances needing 3 and 1, the table grows to 2, 5 and 6.
    Operand const first(Area::table, tableSize_++, exec::core::storage_of(constant.second.base()));
    symbols_.insert({path, {constant.second, first}});
  }
  addInputs(system);
  addIntermediates(system);
  addInstances(system, subsystems);
}

void ArgumentLayout::addInputs(SystemInfo const& system) {
  for (std::size_t id = 0; id < ioInfo_.inputInfos.size(); ++id) {
    InputInfo const& input = ioInfo_.inputInfos[id];
    if (is_T_or_S(static_cast<TvDynamicSystemInputIdTag>(id))) {
      // The 0 keeps `inputSizes_` aligned with the input ids, by which it is indexed later.
      inputSizes_.push_back(0);
      continue;
    }
    inputSizes_.push_back(input.size());
    for (auto const& [variable, count] : input.pairs()) {
      mf::core::GeneralValuePath const& general = variable.get<mf::core::GeneralValuePathVar>().path;
      auto const& path = general.get<ValuePath>();
      IndexRange const& range = input.range(general);
      lang::core::Type const type = system.expressionType.symbolTypeFcn()(path);
      symbols_.insert({path, {type, {Area::argument, id, input_storage(type.base()), span(range).first}}});
      // States are also published by path, because an enclosing system's layout looks them up
      // through `interfaceVariables`.
      if (id == TV_DS_INPUT_STATES) ioInfo_.interfaceVariables.insert({path, {type, range}});
    }
  }
}

void ArgumentLayout::addIntermediates(SystemInfo const& system) {
  for (auto const& [path, intermediate] : system.intermediateValues) {
    auto const& [definition, type] = intermediate;
    mf::core::Value const* const value = system.values.lookup(path);
    // As a tag, the value's origin serves every error within its definition.
    auto const origin = value ? origin_of(*value) : boost::none;
    // An intermediate that is not among the system's values has no origin to attach, so its
    // definition stays untagged.
    symbols_.insert(
        {path, {.type = type, .definition = origin ? mf::core::at(*origin, definition) : definition}});
  }
}

void ArgumentLayout::addInstances(SystemInfo const& system, SubsystemMethodInfos const& subsystems) {
  // In one array, so that a call passes on the next with a short step.
  auto sinkInstances = std::make_shared<std::vector<ErrorSink::Instance>>();
  for (auto const& [name, instance] : system.subsystemInstances)
    sinkInstances->push_back({name.str(), instance.subsystemName.str()});
  sinkInstances_ = std::move(sinkInstances);
  for (auto const& [name, instance] : system.subsystemInstances) {
    SubsystemMethodInfo const& info = subsystems.at(instance.subsystemName);
    // The first state must be noted before the next line adds this instance's share. With 2 states
    // of the system's own and 3 in the first instance, the instances start at 2 and 5.
    instances_.insert({name, {info.ioInfo.interfaceVariables, inputSizes_[TV_DS_INPUT_STATES]}});
    for (std::size_t id = 0; id < inputSizes_.size(); ++id) inputSizes_[id] += info.callArguments.at(id);
    tableSize_ += info.largeConstants.size();
  }
}

// Adds the variable's place within its subsystem to the instance's first state: a variable
// starting at 1 in an instance starting at 5 is state 6. An unknown instance and an unknown
// variable give the same error.
ArgumentLayout::Symbol ArgumentLayout::at(mf::core::SubsystemValuePath const& path) const {
  Instance const* const instance = instances_.lookup(path.instance);
  InterfaceVariableInfo const* const variable = instance ? instance->variables.lookup(path.path) : nullptr;
  if (!variable) throw mf::core::ModelError(mf::core::messages::UndefinedPath(path));
  return {variable->type,
          Operand(Area::argument, TV_DS_INPUT_STATES) + (instance->firstState + span(variable->range).first)};
}

// The sink follows the constant table if there is one and otherwise takes its place, so this holds
// only once `tableSize_` is final.
Operand ArgumentLayout::errorSink() const {
  return {Area::argument, tableArgument + (tableSize_ > 0 ? 1 : 0)};
}

std::shared_ptr<ErrorSink::Instance const> ArgumentLayout::instanceAt(std::size_t position) const {
  if (position >= sinkInstances_->size()) throw qbf::InternalException("InvalidSubsystemShare", "instance");
  // The pointer shares ownership of the whole array, so the entry and those after it stay alive
  // with it.
  return {sinkInstances_, &(*sinkInstances_)[position]};
}

std::vector<Operand> ArgumentLayout::argumentsFor(SubsystemShare const& share) const {
  std::vector<Operand> arguments;
  auto const pass = [&](Storage storage, std::size_t offset, std::size_t count, std::size_t available,
                        bool isRead) {
    // Of 6 available, a share of 3 may start at 3 but not at 4.
    if (offset + count > available) {
      throw qbf::InternalException("InvalidSubsystemShare", "argument " + qbf::to_text(arguments.size()));
    }
    // An input that is not read still takes up a default operand, since the position of an
    // argument is its input id.
    isRead ? arguments.emplace_back(Area::argument, arguments.size(), storage, offset)
           : arguments.emplace_back();
  };
  for (std::size_t id = 0; id < inputSizes_.size(); ++id) {
    auto const input = static_cast<TvDynamicSystemInputIdTag>(id);
    // An instance reads nothing of an input of which it has no share, but time and start time are whole.
    pass(is_real_input(input) ? Storage::real : Storage::int32, share.offsets.at(id), share.sizes.at(id),
         inputSizes_[id], share.sizes.at(id) > 0 || is_T_or_S(input));
  }
  if (share.constantCount > 0)
    pass(Storage::uint64, share.constantOffset, share.constantCount, tableSize_, true);
  arguments.push_back(errorSink());
  return arguments;
}

}  // namespace corvanta::compiler::core
