#pragma once

#include <compare>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <boost/optional/optional.hpp>

#include "qbf/exception.hpp"
#include "qbf/line_column.hpp"
#include "qbf/shared_vector.hpp"

namespace mf::core {

/// Where a piece of a model was written. The three numbers are those of notes of its system.
struct Origin {
  /// The number that stands for no note.
  static constexpr unsigned MAX_NOTE = std::numeric_limits<unsigned>::max();

  unsigned path = MAX_NOTE;    ///< The dotted path of the component.
  unsigned object = MAX_NOTE;  ///< The component's name as its user knows it.
  unsigned class_ = MAX_NOTE;  ///< The source file.
  qbf::LineColumnRange range;

  bool isNull() const { return path == MAX_NOTE && object == MAX_NOTE && class_ == MAX_NOTE; }

  friend bool operator==(Origin const&, Origin const&) = default;
  friend auto operator<=>(Origin const& a, Origin const& b) {
    return std::tie(a.class_, a.object, a.path, a.range) <=> std::tie(b.class_, b.object, b.path, b.range);
  }
};

std::size_t hash_value(Origin const& origin);

/// The texts of a system, by number. Copies share them.
class Notes {
 public:
  /// Appends a text and returns its number.
  unsigned add(std::u16string text);
  /// The text of a number; empty for `Origin::MAX_NOTE`. Throws for a number that was never given out.
  std::u16string const& note(unsigned number) const;

 private:
  qbf::SharedVector<std::u16string> texts_;
};

/// Gives the text of a note's number.
using NoteMapper = std::function<std::u16string(unsigned)>;
NoteMapper mapper_from(Notes const& notes);

/// The places at fault; an absent origin says that the place is not known.
using ExceptionCauses = std::vector<boost::optional<Origin>>;

/// Adds one cause per place, whose text gives its object, file and line.
void add_exception_causes(NoteMapper const& mapper, ExceptionCauses const& causes,
                          qbf::AttributedException& exception);

}  // namespace mf::core
