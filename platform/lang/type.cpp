/*
 * Implements the arithmetic on array extents and the checked access to what a type holds. An
 * `ArraySize` keeps five extents, with 1 for those not given, so products over them need no
 * separate count of dimensions. For a tuple, `ground_type` and `scalar_count` first descend to a
 * leaf, whereas `base` and `size` throw.
 */
#include "lang/type.hpp"

#include <algorithm>
#include <ostream>

#include "lang/messages.hpp"
#include "qbf/exception.hpp"
#include "qbf/hash.hpp"

namespace lang::core {
namespace {

[[noreturn]] void throw_too_large() {
  throw qbf::MessageException(messages::ArrayTooLarge(ArraySize::maxDimensions, ArraySize::maxElements));
}

// Follows the first members down through nested tuples: {{int32[2], double}, boolean} gives
// int32[2]. The result refers into `type`, so it must not be kept beyond it.
Type const& first_leaf(Type const& type) {
  Type const* leaf = &type;
  while (leaf->isTuple()) {
    if (leaf->members().empty()) throw qbf::MessageException(messages::EmptyTuple());
    leaf = &leaf->members().front();
  }
  return *leaf;
}

}  // namespace

std::ostream& type::operator<<(std::ostream& out, Id id) {
  // The names stand in the order of the numbers of `Id`, which index them.
  constexpr std::array names{"boolean", "int32", "uint32", "double"};
  return out << names.at(static_cast<std::size_t>(id));
}

ArraySize::ArraySize(std::initializer_list<std::size_t> extents) {
  if (extents.size() > maxDimensions) throw_too_large();
  // Extents of 0 count as 1, so that no product of some of the extents overflows either.
  std::size_t elements = 1;
  auto slot = extents_.begin();
  for (std::size_t const extent : extents) {
    // Both factors are at most 2^31 - 1 when they are multiplied, so a 64-bit product cannot wrap.
    // Testing the extent first also keeps the cast below lossless.
    if (extent > maxElements || (elements *= std::max<std::size_t>(extent, 1)) > maxElements)
      throw_too_large();
    *slot++ = static_cast<std::uint32_t>(extent);
  }
}

std::size_t ArraySize::size() const {
  std::size_t count = maxDimensions;
  while (count > 2 && extents_[count - 1] == 1) --count;
  return count;
}

std::size_t ArraySize::stride(std::size_t dimension) const {
  std::size_t product = 1;
  for (std::size_t k = 0; k < std::min(dimension, maxDimensions); ++k) product *= extents_[k];
  return product;
}

ArraySize ArraySize::with(std::size_t dimension, std::size_t extent) const {
  // Beyond the fifth dimension an extent of 1 changes nothing, so the same size comes back.
  if (dimension >= maxDimensions && extent != 1) throw_too_large();
  auto const at = [&](std::size_t k) { return k == dimension ? extent : extents_[k]; };
  return {at(0), at(1), at(2), at(3), at(4)};
}

// For 2x3x4, index 1 of 2 ranges over 3 * 4 = 12, but index 1 of 3 over 3 alone.
std::size_t ArraySize::indexExtent(std::size_t k, std::size_t count) const {
  std::size_t extent = (*this)(k);
  for (std::size_t later = count; k + 1 == count && later < maxDimensions; ++later) extent *= extents_[later];
  return extent;
}

// The extents are the whole object and leave no padding, so equal sizes have equal bytes.
std::size_t hash_value(ArraySize const& size) { return qbf::hash_bytes(&size, sizeof size); }

std::ostream& operator<<(std::ostream& out, ArraySize const& size) {
  for (std::size_t k = 0; k < size.size(); ++k) out << (k > 0 ? "x" : "") << size(k);
  return out;
}

TupleType::TupleType(Types types) : types_(std::make_shared<Types const>(std::move(types))) {}

template <>
ArrayType Type::get<ArrayType>() const {
  if (!isArray()) throwNotArray();
  return {base_, size_};
}

template <>
TupleType Type::get<TupleType>() const {
  return qbf::expect(isTuple() ? &tuple_ : nullptr);
}

Types const& Type::members() const { return qbf::expect(isTuple() ? &tuple_ : nullptr).types(); }

void Type::throwNotArray() { throw qbf::BadGet(typeid(ArrayType)); }

std::ostream& operator<<(std::ostream& out, Type const& type) {
  if (type.isScalar()) return out << type.base();
  if (type.isArray()) return out << type.base() << '[' << type.size() << ']';
  out << '{';
  for (Type const& member : type.members()) out << (&member == type.members().data() ? "" : ", ") << member;
  return out << '}';
}

type::Id ground_type(Type const& type) { return first_leaf(type).base(); }

std::size_t scalar_count(Type const& type) { return element_count(first_leaf(type)); }

}  // namespace lang::core
