#pragma once

#include "lang/path.hpp"
#include "mf/origin.hpp"
#include "qbf/exception.hpp"

namespace mf::core {

class Expression;

/// A member of one of a system's lists, which has no path to name it by: an equation, an assert.
struct ListedObject {
  char const* kind;         ///< As a sentence names it: "equation", "zero crossing".
  std::size_t position;     ///< In its list, counted from 0.
  Expression const& value;  ///< Its expression, which the message quotes if it is short.
};

/// A fault in a model, met by code that does not know where it is.
///
/// It learns its place on the way out: a walk tells it the nearest origin and the value being defined, and
/// whoever holds the system's notes puts the origin into words.
class ModelError : public qbf::Cloneable<ModelError, qbf::MessageException> {
 public:
  using Cloneable::Cloneable;

  boost::optional<Origin> const& origin() const { return origin_; }

  /// Of each of these only the first call counts, as it is the one nearest to the fault.
  void locate(Origin const& origin);
  void locate(lang::core::ValuePath const& valueBeingDefined);
  /// Names the object only if no origin is known, which would say more; and only if no value was named.
  void locate(ListedObject const& object);
  void explain(Notes const& notes);

 private:
  boost::optional<Origin> origin_;
  bool namesObject_ = false;
  bool isExplained_ = false;
};

/// Runs `step`. A `ModelError` that leaves it gains a cause with the object, file and line of its origin.
template <class Step>
decltype(auto) with_notes(Notes const& notes, Step&& step) {
  try {
    return step();
  } catch (ModelError& error) {
    error.explain(notes);
    throw;
  }
}

/// Runs `step`. A `ModelError` that leaves it learns that it lies in the definition of `path` at `origin`.
template <class Step>
decltype(auto) in_definition(lang::core::ValuePath const& path, boost::optional<Origin> const& origin,
                             Step&& step) {
  try {
    return step();
  } catch (ModelError& error) {
    error.locate(path);
    if (origin) error.locate(*origin);
    throw;
  }
}

/// The cause that names `object`.
qbf::MessageException listed_object_cause(ListedObject const& object);

/// Runs `step`. A `ModelError` that leaves it learns that it lies in `object`.
template <class Step>
decltype(auto) in_listed_object(ListedObject const& object, Step&& step) {
  try {
    return step();
  } catch (ModelError& error) {
    error.locate(object);
    throw;
  }
}

}  // namespace mf::core
