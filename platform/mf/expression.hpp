#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <utility>

#include "qbf/exception.hpp"
#include "qbf/shared_vector.hpp"

/// Every kind of expression, in the order of its number: X(enumerator, node type of `mf/nodes.hpp`).
// clang-format off
#define MF_EXPRESSION_KINDS(X)                                                                                 \
  X(constant, Constant) X(colon, Colon) X(eye, Eye) X(uniformArray, UniformArray) X(op, Op) X(accum, Accum)    \
  X(extrema, Extrema) X(conditional, Conditional) X(arrayConditional, ArrayConditional)                        \
  X(blockIndex, BlockIndex) X(arrayIndex, ArrayIndex) X(scalarIndex, ScalarIndex) X(extract, Extract)          \
  X(concatenate, Concatenate) X(join, Join) X(call, Call) X(reshape, Reshape) X(repmat, Repmat)                \
  X(conversion, Conversion) X(toArray, ToArray) X(assertion, Assertion) X(externalCall, ExternalCall)          \
  X(tag, Tag) X(der, Der) X(integ, Integ) X(delay, Delay) X(transferFunction, TransferFunction) X(edge, Edge)  \
  X(last, Last) X(initialEvent, InitialEvent) X(update, Update) X(sample, Sample) X(valuePath, ValuePath)      \
  X(subsystemValuePath, SubsystemValuePath) X(startTime, StartTime) X(time, Time) X(dot, Dot)
// clang-format on

namespace mf::core {

enum class ExpressionKind : std::uint8_t {
#define MF_ENUMERATOR(kind, Node) kind,
  MF_EXPRESSION_KINDS(MF_ENUMERATOR)
#undef MF_ENUMERATOR
};

/// Writes the name of the kind's node type.
std::ostream& operator<<(std::ostream& out, ExpressionKind kind);

/// Has the member `kind` for the node types, and for nothing else.
template <class T>
struct NodeTraits {};

template <class T>
concept ExpressionNode = requires {
  NodeTraits<T>::kind;
};

/// One pointer to an immutable node that other expressions may share, also across threads.
///
/// Expressions are graphs, and may be very deep: comparing and destroying them, like every operation of this
/// library, takes time in the number of distinct nodes and a constant amount of stack.
class Expression {
 public:
  /// No expression. It cannot be an operand, and every walk refuses it.
  Expression() = default;
  template <ExpressionNode T>
  Expression(T node);
  /// A real scalar; so `2 * x` is real too. Other constants are made from a `Constant`.
  Expression(double value);
  template <std::same_as<bool> T>
  Expression(T) = delete;

  Expression(Expression const& other) noexcept : node_(other.node_) {
    if (node_) node_->count.fetch_add(1, std::memory_order_relaxed);
  }
  Expression(Expression&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  Expression& operator=(Expression other) noexcept {
    std::swap(node_, other.node_);
    return *this;
  }
  ~Expression() {
    if (node_ && node_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(node_);
  }

  bool empty() const { return !node_; }
  /// Throws a `ModelError` if this is empty.
  ExpressionKind id() const { return node().kind; }
  /// The subexpressions, in the order of the node's `operands`.
  std::span<Expression const> operands() const { return {node().operands, node().operandCount}; }

  template <ExpressionNode T>
  bool is() const {
    return node_ && node_->kind == NodeTraits<T>::kind;
  }
  /// The node if it is a `T`, or null.
  template <ExpressionNode T>
  T const* getIf() const {
    return is<T>() ? &static_cast<NodeOf<T> const*>(node_)->value : nullptr;
  }
  /// The node. Throws `qbf::BadGet` naming `T` if it is of another kind.
  template <ExpressionNode T>
  T const& get() const {
    return qbf::expect(getIf<T>());
  }

  /// Identifies the node while it lives. It differs from run to run, so no result may depend on it.
  void const* address() const { return node_; }
  /// Whether anything else holds the node: if not, a walk can reach it only once.
  bool isShared() const { return node().count.load(std::memory_order_relaxed) > 1; }
  /// The number of nodes of this expression written out as a tree, saturating.
  std::uint32_t weight() const { return node().weight; }

  friend std::size_t hash_value(Expression const& e) { return e.node_ ? e.node_->hash : 0; }
  /// Equality of structure. (`eq` builds the comparison of values.)
  friend bool operator==(Expression const& a, Expression const& b) {
    return a.node_ == b.node_ || (hash_value(a) == hash_value(b) && haveEqualStructure(a, b));
  }

 private:
  struct Node {
    std::atomic<std::uint32_t> count = 1;
    std::uint32_t weight = 1;
    union {
      std::size_t hash;
      Node* nextToDestroy;
    };
    Expression* operands = nullptr;
    std::uint32_t operandCount = 0;
    ExpressionKind kind;
  };
  template <class T>
  struct NodeOf : Node {
    explicit NodeOf(T&& value) : value(std::move(value)) {}
    T value;
  };

  Node const& node() const {
    if (!node_) throwEmpty();
    return *node_;
  }
  [[noreturn]] static void throwEmpty();
  static void destroy(Node* node) noexcept;
  static bool haveEqualStructure(Expression const& a, Expression const& b);

  Node* node_ = nullptr;
};

using Expressions = qbf::SharedVector<Expression>;

inline std::span<Expression const> operands(Expression const& e) { return e.operands(); }

/// `e` with other operands, as many as it has; `e` itself if they are the same nodes.
Expression operands(Expression const& e, std::span<Expression const> replacements);

/// Writes `e` for a person to recognise it, with what a node holds besides its operands after a semicolon:
/// "Extract(Join(x, y); 2)". Of a large expression only the top is written.
std::ostream& operator<<(std::ostream& out, Expression const& e);

}  // namespace mf::core
