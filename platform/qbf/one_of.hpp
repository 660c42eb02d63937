#pragma once

#include <type_traits>
#include <utility>
#include <variant>

#include "qbf/exception.hpp"
#include "qbf/hash.hpp"

namespace qbf {

/// One of `Alternatives`, which the enumeration `Kind` numbers in the same order.
template <class Kind, class... Alternatives>
class OneOf {
 public:
  template <class T>
  requires(std::is_same_v<T, Alternatives> || ...) OneOf(T alternative) : held_(std::move(alternative)) {}

  Kind id() const { return static_cast<Kind>(held_.index()); }

  /// The alternative `T`, or null.
  template <class T>
  T const* getIf() const {
    return std::get_if<T>(&held_);
  }

  /// The alternative `T`. Throws `BadGet` naming it if another is held.
  template <class T>
  T const& get() const {
    return expect(getIf<T>());
  }

  template <class Visitor>
  decltype(auto) visit(Visitor&& visitor) const {
    return std::visit(std::forward<Visitor>(visitor), held_);
  }

  friend bool operator==(OneOf const& a, OneOf const& b) { return a.held_ == b.held_; }
  friend std::size_t hash_value(OneOf const& x) {
    return x.held_.index() + x.visit([](auto const& held) { return hash_value(held); });
  }

 private:
  std::variant<Alternatives...> held_;
};

/// A visitor made of one function per alternative.
template <class... Functions>
struct Overloaded : Functions... {
  using Functions::operator()...;
};
template <class... Functions>
Overloaded(Functions...) -> Overloaded<Functions...>;

}  // namespace qbf
