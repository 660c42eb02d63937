#include "mf/model_error.hpp"

#include <utility>

#include "mf/messages.hpp"

namespace mf::core {

void ModelError::locate(Origin const& origin) {
  if (!origin_) origin_ = origin;
}

void ModelError::locate(lang::core::ValuePath const& valueBeingDefined) {
  if (!std::exchange(namesValue_, true))
    addCause(MessageException(messages::InDefinition(valueBeingDefined)));
}

void ModelError::explain(Notes const& notes) {
  if (origin_ && !std::exchange(isExplained_, true))
    add_exception_causes(mapper_from(notes), {origin_}, *this);
}

}  // namespace mf::core
