/*
 * Turns the note numbers of an origin into text for error messages. `Notes` hands out positions in
 * its shared vector as numbers, `mapper_from` wraps a copy of it as a function, and
 * `add_exception_causes` passes each origin through that function to build one cause.
 */
#include "mf/origin.hpp"

#include "mf/messages.hpp"
#include "mf/model_error.hpp"
#include "qbf/hash.hpp"

namespace mf::core {
namespace {

qbf::Message describe(NoteMapper const& mapper, boost::optional<Origin> const& origin) {
  if (!origin || origin->isNull()) return messages::UnknownOrigin();
  std::u16string const object = mapper(origin->object);
  std::u16string const file = mapper(origin->class_);
  if (origin->range.empty()) return messages::InFile(object, file);
  return messages::AtLine(object, file, origin->range.begin.line + 1);
}

}  // namespace

std::size_t hash_value(Origin const& origin) {
  // Hashing raw bytes agrees with the defaulted `operator==` only while equal origins have equal
  // bytes, so padding must not creep in.
  static_assert(std::has_unique_object_representations_v<Origin>);
  return qbf::hash_bytes(&origin, sizeof origin);
}

unsigned Notes::add(std::u16string text) {
  texts_.push_back(std::move(text));
  return texts_.size() - 1;
}

std::u16string const& Notes::note(unsigned number) const {
  static std::u16string const none;
  // Comes before the bounds check, which would throw for this largest number.
  if (number == Origin::MAX_NOTE) return none;
  if (number >= texts_.size()) throw ModelError(messages::UnknownNote(number));
  return texts_[number];
}

NoteMapper mapper_from(Notes const& notes) {
  return [notes](unsigned number) { return notes.note(number); };
}

void add_exception_causes(NoteMapper const& mapper, ExceptionCauses const& causes,
                          qbf::AttributedException& exception) {
  for (auto const& origin : causes) exception.addCause(qbf::MessageException(describe(mapper, origin)));
}

}  // namespace mf::core
