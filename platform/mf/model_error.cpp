/*
 * Collects the place of a fault on the exception itself while it travels outwards. The `locate`
 * overloads store an origin or add a naming cause, and `explain` later turns the stored origin
 * into causes by means of the notes. It can do so only if an origin was located before. Values
 * being defined and listed objects share one flag, so the first of them to be named shuts out the
 * others.
 */
#include "mf/model_error.hpp"

#include <utility>

#include "mf/expression.hpp"
#include "mf/messages.hpp"

namespace mf::core {

void ModelError::locate(Origin const& origin) {
  if (!origin_) origin_ = origin;
}

void ModelError::locate(lang::core::ValuePath const& valueBeingDefined) {
  if (!std::exchange(namesObject_, true))
    addCause(MessageException(messages::InDefinition(valueBeingDefined)));
}

// A null origin does not count as known, so the object is still named then. Returning early leaves
// the flag unset.
void ModelError::locate(ListedObject const& object) {
  if (origin_ && !origin_->isNull()) return;
  if (!std::exchange(namesObject_, true)) addCause(listed_object_cause(object));
}

qbf::MessageException listed_object_cause(ListedObject const& object) {
  // The weight bounds the work of printing, which a long text would only waste.
  constexpr std::uint32_t shortWeight = 24;
  // Weight limits the nodes printed but not the length of names, so the finished text is measured
  // as well.
  constexpr std::size_t shortText = 72;
  if (object.value.weight() <= shortWeight) {
    std::string text = qbf::to_text(object.value);
    if (text.size() <= shortText)
      return qbf::MessageException(messages::InListedObjectText(object.kind, object.position, text));
  }
  return qbf::MessageException(messages::InListedObject(object.kind, object.position));
}

// Without an origin the flag stays unset, so a later call, made once the origin is known, still
// takes effect.
void ModelError::explain(Notes const& notes) {
  if (origin_ && !std::exchange(isExplained_, true))
    add_exception_causes(mapper_from(notes), {origin_}, *this);
}

}  // namespace mf::core
