#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <vector>

namespace lang::core {

namespace type {

/// The ground types. A double holds every value of each exactly, which evaluators make use of.
enum class Id : std::uint8_t { boolean = 0, int32 = 1, uint32 = 2, real = 3 };

inline constexpr std::array<Id, 4> all{Id::boolean, Id::int32, Id::uint32, Id::real};

/// Writes "boolean", "int32", "uint32" or "double".
std::ostream& operator<<(std::ostream& out, Id id);

}  // namespace type

/// The extents of a column-major array of up to five dimensions.
class ArraySize {
 public:
  static constexpr std::size_t maxDimensions = 5;
  /// Arrays are indexed with 32-bit numbers.
  static constexpr std::size_t maxElements = INT32_MAX;

  /// 1 by 1.
  ArraySize() = default;
  /// Missing extents are 1. Throws for too many dimensions or elements.
  ArraySize(std::initializer_list<std::size_t> extents);

  /// The number of dimensions without trailing ones, and at least 2.
  std::size_t size() const;
  /// The extent of a dimension counted from 0; 1 beyond the last.
  std::size_t operator()(std::size_t dimension) const {
    return dimension < maxDimensions ? extents_[dimension] : 1;
  }
  std::size_t m() const { return extents_[0]; }
  /// The product of all extents but the first.
  std::size_t n() const { return std::size_t{extents_[1]} * extents_[2] * extents_[3] * extents_[4]; }
  std::size_t numElements() const { return m() * n(); }

  /// The distance in storage between neighbours along `dimension`.
  std::size_t stride(std::size_t dimension) const;
  /// This size with one extent replaced.
  ArraySize with(std::size_t dimension, std::size_t extent) const;
  /// The range of index `k` of `count`: the last index spans all remaining dimensions.
  std::size_t indexExtent(std::size_t k, std::size_t count) const;

  friend bool operator==(ArraySize const&, ArraySize const&) = default;

 private:
  std::array<std::uint32_t, maxDimensions> extents_{1, 1, 1, 1, 1};
};

std::size_t hash_value(ArraySize const& size);
/// Writes "2x3".
std::ostream& operator<<(std::ostream& out, ArraySize const& size);

class Type;
using Types = std::vector<Type>;

class ArrayType {
 public:
  ArrayType(type::Id base, ArraySize size) : size_(size), base_(base) {}
  type::Id base() const { return base_; }
  ArraySize size() const { return size_; }

 private:
  ArraySize size_;
  type::Id base_;
};

class TupleType {
 public:
  explicit TupleType(Types types);
  Types const& types() const { return *types_; }

 private:
  friend class Type;
  TupleType() = default;
  std::shared_ptr<Types const> types_;
};

enum class TypeKind : std::uint8_t { tuple = 0, scalar = 1, array = 2 };

/// A scalar, an array or a tuple. A scalar and a 1 by 1 array are different types.
class Type {
 public:
  /// A scalar.
  Type(type::Id base = type::Id::real) : base_(base) {}
  Type(ArrayType const& array) : size_(array.size()), kind_(TypeKind::array), base_(array.base()) {}
  Type(TupleType tuple) : tuple_(std::move(tuple)), kind_(TypeKind::tuple) {}

  TypeKind id() const { return kind_; }
  bool isScalar() const { return kind_ == TypeKind::scalar; }
  bool isArray() const { return kind_ == TypeKind::array; }
  bool isTuple() const { return kind_ == TypeKind::tuple; }
  /// Whether this is a scalar or an array of doubles.
  bool isReal() const { return !isTuple() && base_ == type::Id::real; }

  /// The `ArrayType` or `TupleType`, by value. Throws `qbf::BadGet` if this is not one.
  template <class T>
  T get() const;

  /// The ground type and the size of a scalar (1 by 1) or an array.
  /// For a tuple both throw `qbf::BadGet` naming `ArrayType`.
  type::Id base() const { return notTuple().base_; }
  ArraySize const& size() const { return notTuple().size_; }
  /// The members of a tuple. Throws `qbf::BadGet` for any other type.
  Types const& members() const;

  /// The same shape with another ground type.
  Type withBase(type::Id base) const { return isScalar() ? Type(base) : Type(ArrayType(base, size())); }

  friend bool operator==(Type const& a, Type const& b) {
    return a.kind_ == b.kind_ &&
           (a.isTuple() ? a.members() == b.members() : a.base_ == b.base_ && a.size_ == b.size_);
  }

 private:
  Type const& notTuple() const {
    if (isTuple()) throwNotArray();
    return *this;
  }
  [[noreturn]] static void throwNotArray();

  TupleType tuple_;
  ArraySize size_;
  TypeKind kind_ = TypeKind::scalar;
  type::Id base_ = type::Id::real;
};

template <>
ArrayType Type::get<ArrayType>() const;
template <>
TupleType Type::get<TupleType>() const;

/// Writes "double", "int32[2x3]" or "{double, boolean}".
std::ostream& operator<<(std::ostream& out, Type const& type);

/// The ground type of a scalar or an array; of a tuple that of its first member.
/// Throws for a tuple without members.
type::Id ground_type(Type const& type);

/// The elements of a scalar or an array. Throws `qbf::BadGet` naming `ArrayType` for a tuple.
inline std::size_t element_count(Type const& type) { return type.size().numElements(); }

/// As `element_count`, but a tuple counts as its first member. Throws for a tuple without members.
std::size_t scalar_count(Type const& type);

/// The type of an array of `rows` by `columns`.
inline Type matrix_type(std::size_t rows, std::size_t columns = 1, type::Id base = type::Id::real) {
  return ArrayType(base, {rows, columns});
}

/// What a failed check means to the simulation.
enum class AssertType : std::uint32_t { error = 0, warning = 1 };

}  // namespace lang::core
