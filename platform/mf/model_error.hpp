#pragma once

#include "lang/path.hpp"
#include "mf/origin.hpp"
#include "qbf/exception.hpp"

namespace mf::core {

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
  void explain(Notes const& notes);

 private:
  boost::optional<Origin> origin_;
  bool namesValue_ = false;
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

}  // namespace mf::core
