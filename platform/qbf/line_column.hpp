#pragma once

#include <compare>

namespace qbf {

/// A place in a source file; both numbers count from 0.
struct LineColumn {
  unsigned line = 0;
  unsigned column = 0;

  friend auto operator<=>(LineColumn const&, LineColumn const&) = default;
};

/// The text from `begin` up to `end`.
struct LineColumnRange {
  LineColumn begin;
  LineColumn end;

  bool empty() const { return begin == end; }
  friend auto operator<=>(LineColumnRange const&, LineColumnRange const&) = default;
};

}  // namespace qbf
