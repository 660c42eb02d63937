#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <tuple>

#include "lang/constant.hpp"
#include "lang/operators.hpp"
#include "lang/type.hpp"
#include "qbf/shared_vector.hpp"

// The nodes of the expression language, for any expression type `E`.
//
// A node keeps all its subexpressions in `operands` and everything else in what `attributes()` ties, so
// that hashing, comparing, walking and rebuilding are written once for all kinds. Wherever an array is
// asked for, a scalar serves as one of 1 by 1. Indices are int32 or uint32 and count from 0.
namespace lang::core {

/// Thrown when a list that needs an expression has none.
class InvalidExpressions1 : public qbf::Cloneable<InvalidExpressions1, qbf::MessageException> {
 public:
  InvalidExpressions1();
};

/// The uint32 column `start`, `start + step`, ... below `stop`.
struct Colon {
  Colon(std::uint64_t start, std::uint64_t stop) : Colon(start, 1, stop) {}
  /// Throws for a step of 0.
  Colon(std::uint64_t start, std::uint64_t step, std::uint64_t stop);

  std::size_t count() const { return stop > start ? (stop - start - 1) / step + 1 : 0; }
  auto attributes() const { return std::tie(start, step, stop); }

  std::uint64_t start, step, stop;
};

/// A matrix with ones on the diagonal and zeros elsewhere.
struct Eye {
  ArraySize size;
  type::Id type = type::Id::real;

  auto attributes() const { return std::tie(size, type); }
};

/// An array whose elements all equal one scalar.
struct UniformArray {
  Constant value;
  ArraySize size;

  auto attributes() const { return std::tie(value, size); }
};

/// What `tmpl::Accum` does along its dimension, from the first element to the last.
enum class Reduction : std::uint8_t { sum = 0, product = 1, any = 2, all = 3, min = 4, max = 5 };

/// The operator that joins two elements of a reduction.
op::Id operator_of(Reduction reduction);

enum class Extremum : std::uint8_t { min = 0, max = 1 };

namespace tmpl {

template <class E>
using Expressions = qbf::SharedVector<E>;

/// The operands of a node that takes any number. Up to two, which is the rule, lie in the node itself.
template <class E>
class Operands {
 public:
  Operands() = default;
  Operands(E a) : size_(1), few_{std::move(a)} {}
  Operands(E a, E b) : size_(2), few_{std::move(a), std::move(b)} {}
  Operands(E a, E b, E c) : size_(3), many_(new E[3]{std::move(a), std::move(b), std::move(c)}) {}
  Operands(Expressions<E> const& list) : Operands(std::span<E const>(list.begin(), list.end())) {}
  Operands(std::vector<E> const& list) : Operands(std::span<E const>(list)) {}
  explicit Operands(std::span<E const> list)
      : size_(list.size()), many_(size_ > few_.size() ? new E[size_] : nullptr) {
    std::copy(list.begin(), list.end(), data());
  }
  Operands(Operands const& other) : Operands(std::span<E const>(other.begin(), other.end())) {}
  Operands(Operands&&) noexcept = default;
  Operands& operator=(Operands&&) noexcept = default;

  std::size_t size() const { return size_; }
  E* data() { return many_ ? many_.get() : few_.data(); }
  E const* begin() const { return many_ ? many_.get() : few_.data(); }
  E const* end() const { return begin() + size_; }
  E const& operator[](std::size_t i) const { return begin()[i]; }

 private:
  std::size_t size_ = 0;
  std::array<E, 2> few_;
  std::unique_ptr<E[]> many_;
};

/// The base of a node with one operand.
template <class E>
struct Unary {
  Unary(E operand) : operands{std::move(operand)} {}
  E const& operand() const { return operands[0]; }
  auto attributes() const { return std::tie(); }

  std::array<E, 1> operands;
};

/// The base of a node with one operand or more. Throws `InvalidExpressions1` for none.
template <class E>
struct Variadic {
  Variadic(Operands<E> list) : operands(std::move(list)) {
    if (operands.size() == 0) throw InvalidExpressions1();
  }
  auto attributes() const { return std::tie(); }

  Operands<E> operands;
};

/// An operator applied to operands. Throws `InvalidOpArity` for a wrong number of them.
template <class E>
struct Op {
  Op(op::Id id, Operands<E> list) : operands(std::move(list)), id(id) {
    op::check_arity(id, operands.size());
  }
  auto attributes() const { return std::tie(id); }

  Operands<E> operands;
  op::Id id;
};

/// The array that is left when `dimension`, counted from 1, is reduced to one element.
/// `any` and `all` take booleans, the others numbers. Over no elements a sum is 0, a product 1, `any` false
/// and `all` true; a minimum or maximum is ill-typed.
template <class E>
struct Accum : Unary<E> {
  Accum(E operand, std::size_t dimension, Reduction kind)
      : Unary<E>(std::move(operand)), dimension(dimension), kind(kind) {}
  auto attributes() const { return std::tie(dimension, kind); }

  std::size_t dimension;
  Reduction kind;
};

/// Shaped like an `Accum`: the uint32 position of the first least or greatest number along `dimension`.
/// Both count from 1. NaN is passed over; among nothing but NaN the position is 1.
template <class E>
struct Extrema : Unary<E> {
  Extrema(E operand, std::size_t dimension, Extremum kind)
      : Unary<E>(std::move(operand)), dimension(dimension), kind(kind) {}
  auto attributes() const { return std::tie(dimension, kind); }

  std::size_t dimension;
  Extremum kind;
};

/// The base of the two conditionals. Both branches have the same type.
template <class E>
struct Choice {
  Choice(E predicate, E ifTrue, E ifFalse)
      : operands{std::move(predicate), std::move(ifTrue), std::move(ifFalse)} {}
  E const& predicate() const { return operands[0]; }
  E const& ifTrue() const { return operands[1]; }
  E const& ifFalse() const { return operands[2]; }
  auto attributes() const { return std::tie(); }

  std::array<E, 3> operands;
};

/// One of two values, by a boolean of one element. The branch that is not taken has no effect.
template <class E>
struct Conditional : Choice<E> {
  using Choice<E>::Choice;
};

/// An array shaped like the boolean array `predicate`, each element from the branch that its predicate
/// picks. The branches are scalars or have that shape. A branch that no element takes has no effect.
template <class E>
struct ArrayConditional : Choice<E> {
  using Choice<E>::Choice;
};

/// The base of the indexing nodes: the object, then one index or more. One index alone is linear, and the
/// last of several spans all remaining dimensions.
template <class E>
struct Indexing {
  Indexing(E const& object, Operands<E> const& indices) {
    if (indices.size() == 0) throw InvalidExpressions1();
    std::vector<E> all{object};
    all.insert(all.end(), indices.begin(), indices.end());
    operands = Operands<E>(all);
  }
  E const& object() const { return operands[0]; }
  std::span<E const> indices() const { return {operands.begin() + 1, operands.end()}; }
  auto attributes() const { return std::tie(); }

  Operands<E> operands;
};

/// The elements at the linear positions `index`, in the shape of `index`; a scalar for a scalar index.
template <class E>
struct BlockIndex : Indexing<E> {
  BlockIndex(E const& object, E const& index) : Indexing<E>(object, index) {}
  E const& index() const { return this->operands[1]; }
};

/// The array of all combinations of the indices: extent k is the number of elements of index k.
template <class E>
struct ArrayIndex : Indexing<E> {
  using Indexing<E>::Indexing;
};

/// The scalar at indices of one element each.
template <class E>
struct ScalarIndex : Indexing<E> {
  using Indexing<E>::Indexing;
};

/// The member of a tuple at `position`, counted from 1.
template <class E>
struct Extract : Unary<E> {
  Extract(E tuple, std::size_t position) : Unary<E>(std::move(tuple)), position(position) {}
  auto attributes() const { return std::tie(position); }

  std::size_t position;
};

/// Arrays of one ground type laid side by side along `dimension`, counted from 0. Their other extents
/// agree, except that arrays without elements are passed over.
template <class E>
struct Concatenate : Variadic<E> {
  Concatenate(Operands<E> parts, std::size_t dimension)
      : Variadic<E>(std::move(parts)), dimension(dimension) {}
  auto attributes() const { return std::tie(dimension); }

  std::size_t dimension;
};

/// The tuple of its operands.
template <class E>
struct Join : Variadic<E> {
  explicit Join(Operands<E> members) : Variadic<E>(std::move(members)) {}
};

/// A call of `function`, which is a function of the model or the name of an external one.
template <class E, class F>
struct Call {
  Call(F function, Operands<E> arguments) : operands(std::move(arguments)), function(std::move(function)) {}
  auto attributes() const { return std::tie(function); }

  Operands<E> operands;
  F function;
};

/// The same elements in an array of another size.
template <class E>
struct Reshape : Unary<E> {
  Reshape(E operand, ArraySize size) : Unary<E>(std::move(operand)), size(size) {}
  auto attributes() const { return std::tie(size); }

  ArraySize size;
};

/// The operand repeated `counts(k)` times along each dimension k.
template <class E>
struct Repmat : Unary<E> {
  Repmat(E operand, ArraySize counts) : Unary<E>(std::move(operand)), counts(counts) {}
  auto attributes() const { return std::tie(counts); }

  ArraySize counts;
};

/// Every element brought into the ground type `type` by `convert`.
template <class E>
struct Conversion : Unary<E> {
  Conversion(E operand, type::Id type) : Unary<E>(std::move(operand)), type(type) {}
  auto attributes() const { return std::tie(type); }

  type::Id type;
};

/// A scalar as an array of 1 by 1; an array as it is.
template <class E>
struct ToArray : Unary<E> {
  explicit ToArray(E operand) : Unary<E>(std::move(operand)) {}
};

}  // namespace tmpl
}  // namespace lang::core
