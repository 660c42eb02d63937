#pragma once

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "lang/type.hpp"
#include "qbf/exception.hpp"
#include "qbf/shared_vector.hpp"

namespace lang::core {

/// An immutable column-major array. Copies share the elements, which therefore never move.
template <class T>
class Array {
 public:
  /// An array whose element i is `element(i)`.
  template <class F>
  Array(ArraySize size, F element) : size_(size) {
    if (size.numElements() == 0) return;
    auto const elements = std::make_shared<T[]>(size.numElements());
    for (std::size_t i = 0; i < size.numElements(); ++i) elements[i] = static_cast<T>(element(i));
    elements_ = elements;
  }
  /// A column.
  explicit Array(std::vector<T> const& elements)
      : Array({elements.size(), 1}, [&](std::size_t i) -> T { return elements[i]; }) {}

  ArraySize const& size() const { return size_; }
  T const* begin() const { return elements_.get(); }
  T const* end() const { return begin() + size_.numElements(); }
  T operator[](std::size_t i) const { return elements_[i]; }

 private:
  ArraySize size_;
  std::shared_ptr<T[]> elements_;
};

class Constant;
using Constants = qbf::SharedVector<Constant>;

struct Tuple {
  Constants members;
};

enum class ConstantKind : std::uint8_t {
  boolean,
  int32,
  uint32,
  real,
  booleanArray,
  int32Array,
  uint32Array,
  realArray,
  tuple
};

/// A scalar, an array or a tuple of constants. A boolean takes one byte and a uint32 eight.
///
/// Constants are equal when their type, shape and bits are: 0.0 and -0.0 differ, and a NaN equals itself.
class Constant {
 public:
  using Value = std::variant<bool, int, unsigned long, double, Array<bool>, Array<int>, Array<unsigned long>,
                             Array<double>, Tuple>;

  Constant() : value_(0.0) {}
  /// Takes exactly the alternatives of `Value`, so that the C++ type chooses the ground type.
  template <class T>
  requires std::is_arithmetic_v<T> Constant(T scalar) : value_(std::in_place_type<T>, scalar) {}
  template <class T>
  Constant(Array<T> array) : value_(std::move(array)) {}
  Constant(Tuple tuple) : value_(std::move(tuple)) {}

  ConstantKind id() const { return static_cast<ConstantKind>(value_.index()); }
  Value const& value() const { return value_; }

  /// The alternative `T`. Throws `qbf::UnexpectedIndex` if another is held.
  template <class T>
  T const& get() const {
    if (!std::holds_alternative<T>(value_)) throw qbf::UnexpectedIndex();
    return *std::get_if<T>(&value_);
  }

  /// Element `i` of a scalar or an array, as a double. The index is not checked.
  double element(std::size_t i) const;
  /// The first element of a scalar (which lies in this object) or an array.
  void const* data() const;

 private:
  Value value_;
};

bool operator==(Constant const& a, Constant const& b);
std::size_t hash_value(Constant const& constant);
/// Writes "true", "-3", "3u", "0.5", "reshape([1, 2], 2, 1)" or "{1, true}".
std::ostream& operator<<(std::ostream& out, Constant const& constant);

Type value_type(Constant const& constant);
/// Whether `constant` is an array without elements.
bool empty(Constant const& constant);
/// Whether every element is zero, of either sign.
bool is_zero(Constant const& constant);

/// Zeros of `type`.
Constant make_constant(Type const& type);
/// A scalar or array of `type` from its elements, each brought into the ground type by `convert`.
/// Throws if their number is not the type's.
Constant make_constant(Type const& type, std::span<double const> elements);
/// A scalar or array of `type` whose elements are all `element`.
Constant make_uniform(Type const& type, double element);
/// A scalar or array of `type` from storage laid out as in a constant.
Constant read_constant(Type const& type, void const* data);
/// A real matrix from its elements, column by column.
Constant make_matrix(std::size_t rows, std::size_t columns, std::vector<double> const& elements);

/// The elements of a scalar or an array, as doubles.
std::vector<double> elements_of(Constant const& constant);

/// The bytes that one element takes in a constant.
std::size_t element_size(type::Id base);

/// The value of ground type `to` that stands for `value`. Anything but zero is true. Integers are rounded
/// to the nearest, halves away from zero, and saturate at the 32-bit limits; NaN and -0.0 give 0.0.
double convert(double value, type::Id to);

/// A boolean column of the bits.
inline Array<bool> bool_vector_to_array_constant(std::vector<bool> const& bits) { return Array<bool>(bits); }

}  // namespace lang::core
