/*
 * Represents a callable that is either a table lookup, held as an axis count and a bit set of
 * slopes, or a body held in a shared immutable definition. Lookups leave the definition null, and
 * arity, hashing and printing branch on that pointer. The body is checked once, on construction,
 * so typing can later match each path in it to an argument by its place among the parameters.
 */
#include "mf/function.hpp"

#include <algorithm>
#include <ostream>

#include "mf/messages.hpp"
#include "mf/model_error.hpp"
#include "mf/search.hpp"

namespace mf::core {

struct Function::Definition {
  std::vector<ValuePath> parameters;
  Expression body;
  qbf::TableString text;

  friend bool operator==(Definition const&, Definition const&) = default;
};

Function Function::lookup1d() { return {1, 0}; }

Function Function::lookup2d() { return {2, 0}; }

Function::Function(std::vector<ValuePath> parameters, Expression body, std::string text) {
  // This walk must come before the moves below, since it reads both the parameters and the body.
  for_each_node({&body, 1}, {}, [&](Expression const& e) {
    auto const* const path = e.getIf<ValuePath>();
    // `as_variable` catches time, derivatives and subsystem paths; the start time is no variable
    // there, so it is tested by itself.
    bool const isForeign = path ? std::find(parameters.begin(), parameters.end(), *path) == parameters.end()
                                : as_variable(e) || e.is<StartTime>();
    if (isForeign) throw ModelError(messages::OpenFunctionBody(text, e));
  });
  definition_ = std::make_shared<Definition const>(Definition{std::move(parameters), std::move(body), text});
}

// A lookup takes one grid and one query for each axis, plus the table: 2 * 1 + 1 = 3 arguments for
// one axis, and 5 for two.
std::size_t Function::arity() const { return definition_ ? parameters().size() : 2 * axes_ + 1; }

// Slopes already asked for are kept: axis 1 of a plain 2-D lookup sets the bits to 2, and axis 0
// of that one makes them 3.
Function Function::slope(std::size_t axis) const { return {axes_, slopes_ | 1U << axis}; }

std::vector<ValuePath> const& Function::parameters() const {
  return qbf::expect(definition_.get()).parameters;
}

Expression const& Function::body() const { return qbf::expect(definition_.get()).body; }

// Lookups have 1 or 2 axes and bodies 0, so once the axes agree, either both definitions are null,
// and the pointers equal, or both can be dereferenced.
bool operator==(Function const& a, Function const& b) {
  return a.axes_ == b.axes_ && a.slopes_ == b.slopes_ &&
         (a.definition_ == b.definition_ || *a.definition_ == *b.definition_);
}

// The parameters are left out of the hash. Functions that differ only in them collide, and
// equality tells them apart.
std::size_t hash_value(Function const& function) {
  if (!function.definition_) return qbf::hash_mix(function.axes_, function.slopes_);
  return qbf::hash_mix(hash_value(function.body()), hash_value(function.definition_->text));
}

std::ostream& operator<<(std::ostream& out, Function const& function) {
  if (function.definition_) return out << function.definition_->text;
  out << "tlu2_" << function.axes_ << "d_";
  return function.slopes_ == 0 ? out << "linear_linear" : out << "slope" << function.slopes_;
}

}  // namespace mf::core
