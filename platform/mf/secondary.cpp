#include "mf/secondary.hpp"

#include "mf/messages.hpp"
#include "mf/model_error.hpp"

namespace mf::core {

void SecondaryVariableFactoryBuilder::operator()(ValuePath const& taken) {
  if (taken.view().starts_with(stem_.view())) taken_.insert(taken);
}

SecondaryVariableFactory SecondaryVariableFactory::build(Observables const& observables, Values const& values,
                                                         ValuePath const& stem) {
  SecondaryVariableFactoryBuilder builder(stem);
  for (auto const& entry : observables) builder(entry.first);
  for (auto const& entry : values) builder(entry.first);
  return SecondaryVariableFactory(std::move(builder));
}

ValuePath SecondaryVariableFactory::operator()(Value value) {
  ValuePath name;
  do {
    name = names_.stem_.str() + '_' + std::to_string(++lastNumber_);
  } while (names_.taken_.contains(name));
  made_.emplace_back(name, std::move(value));
  return name;
}

void SecondaryVariableFactory::incorporate(Values& values) const {
  if (made_.empty()) return;
  // A table may hold the values already. Another value of one of their names was made elsewhere, and the
  // expressions that name it would read the wrong one.
  for (auto const& [path, value] : made_) {
    Value const* const held = values.lookup(path);
    if (held && !held->isCopyOf(value)) throw ModelError(messages::DuplicateName(path));
  }
  values.reserve(values.size() + made_.size());
  for (auto const& entry : made_) values.insert(entry);
}

Values SecondaryVariableFactory::incorporateCopy(Values values) const {
  incorporate(values);
  return values;
}

}  // namespace mf::core
