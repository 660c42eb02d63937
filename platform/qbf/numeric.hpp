#pragma once

#include <limits>
#include <stdexcept>

/// The distance from 1.0 to the next double.
constexpr double qbf_get_eps() { return std::numeric_limits<double>::epsilon(); }

namespace qbf {

/// A number above zero.
template <class T>
class Positive {
 public:
  struct NonPositiveValueFound : std::logic_error {
    NonPositiveValueFound() : logic_error("non-positive value found where a positive value was expected.") {}
  };

  Positive(T value) : value_(value) {
    if (!(value > 0)) throw NonPositiveValueFound();
  }
  operator T() const { return value_; }

 private:
  T value_;
};

}  // namespace qbf
