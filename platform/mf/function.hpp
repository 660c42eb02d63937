#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "lang/path.hpp"
#include "mf/expression.hpp"

namespace mf::core {

/// A function of the model: a table lookup, or a body over parameters.
///
/// The lookups take (grid, values, query) and (row grid, column grid, values, row query, column query), all
/// real. A grid has two points or more, strictly ascending. They work element by element on the queries,
/// like an operator, and compute what `lang::core::lookup` does.
class Function {
 public:
  static Function lookup1d();
  static Function lookup2d();
  /// `text` is the function in the numeric language, followed by one group in braces.
  /// Throws a `ModelError` if the body uses anything but the parameters.
  Function(std::vector<lang::core::ValuePath> parameters, Expression body, std::string text);

  std::size_t arity() const;

  /// 1 or 2 for a lookup, and 0 for a function with a body.
  std::size_t lookupAxes() const { return axes_; }
  /// Whether this lookup gives the slope along `axis` in place of the value.
  bool isSlope(std::size_t axis) const { return (slopes_ >> axis & 1U) != 0; }
  /// The lookup that gives this one's slope along `axis`.
  Function slope(std::size_t axis) const;

  /// These two are for a function with a body.
  std::vector<lang::core::ValuePath> const& parameters() const;
  Expression const& body() const;

  friend bool operator==(Function const& a, Function const& b);
  friend std::size_t hash_value(Function const& function);
  /// Writes the maker's text, "tlu2_1d_linear_linear" or "tlu2_2d_linear_linear"; for a slope a name that
  /// holds "tlu2" but neither of those.
  friend std::ostream& operator<<(std::ostream& out, Function const& function);

 private:
  Function(unsigned axes, unsigned slopes) : axes_(axes), slopes_(slopes) {}

  struct Definition;
  std::shared_ptr<Definition const> definition_;
  unsigned axes_ = 0;
  unsigned slopes_ = 0;
};

}  // namespace mf::core
