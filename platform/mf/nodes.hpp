#pragma once

#include <set>

#include "lang/nodes.hpp"
#include "lang/path.hpp"
#include "mf/expression.hpp"
#include "mf/function.hpp"
#include "mf/origin.hpp"
#include "mf/variable.hpp"

// The node types of model expressions: those of the expression language, and the model's own.
namespace mf::core {

using lang::core::Colon;
using lang::core::Constant;
using lang::core::Eye;
using lang::core::UniformArray;
using lang::core::ValuePath;

using Operands = lang::core::tmpl::Operands<Expression>;
using Op = lang::core::tmpl::Op<Expression>;
using Accum = lang::core::tmpl::Accum<Expression>;
using Extrema = lang::core::tmpl::Extrema<Expression>;
using Conditional = lang::core::tmpl::Conditional<Expression>;
using ArrayConditional = lang::core::tmpl::ArrayConditional<Expression>;
using BlockIndex = lang::core::tmpl::BlockIndex<Expression>;
using ArrayIndex = lang::core::tmpl::ArrayIndex<Expression>;
using ScalarIndex = lang::core::tmpl::ScalarIndex<Expression>;
using Extract = lang::core::tmpl::Extract<Expression>;
using Concatenate = lang::core::tmpl::Concatenate<Expression>;
using Join = lang::core::tmpl::Join<Expression>;
using Call = lang::core::tmpl::Call<Expression, Function>;
using ExternalCall = lang::core::tmpl::Call<Expression, qbf::BasicZtIdPath<1>>;
using Reshape = lang::core::tmpl::Reshape<Expression>;
using Repmat = lang::core::tmpl::Repmat<Expression>;
using Conversion = lang::core::tmpl::Conversion<Expression>;
using ToArray = lang::core::tmpl::ToArray<Expression>;

/// The value of `expression`. Where an element of the boolean `predicate` is false, `message` is reported.
struct Assertion {
  Assertion(Expression expression, Expression predicate, qbf::TableString message)
      : operands{std::move(expression), std::move(predicate)}, message(std::move(message)) {}
  Expression const& expression() const { return operands[0]; }
  Expression const& predicate() const { return operands[1]; }
  auto attributes() const { return std::tie(message); }

  std::array<Expression, 2> operands;
  qbf::TableString message;
};

enum class TagKind { label = 0, origin = 1, comment = 2 };

/// A label that an earlier stage gave, the origin, or a comment for people.
struct TagData : qbf::OneOf<TagKind, qbf::ZtId, Origin, qbf::TableString> {
  using OneOf::OneOf;
};

/// The value of `in`, with something said about it.
struct Tag : lang::core::tmpl::Unary<Expression> {
  Tag(Expression in, TagData data) : Unary(std::move(in)), data(std::move(data)) {}
  Expression const& in() const { return operand(); }
  auto attributes() const { return std::tie(data); }

  TagData data;
};

/// The time at which the simulation started.
struct StartTime {
  auto attributes() const { return std::tie(); }
};

/// The time derivative of a value. It uses that value, but extraction and differentiation take it as an atom.
struct Dot : lang::core::tmpl::Unary<Expression> {
  /// Throws `qbf::BadGet` unless `path` is a value path or a subsystem value path.
  explicit Dot(Expression path);
  GeneralValuePath id() const;
};

/// The base of the nodes that earlier compiler stages remove. They can be built, typed and walked, but not
/// evaluated, differentiated or compiled.
template <std::size_t N>
struct EarlyNode {
  template <std::convertible_to<Expression>... Arguments>
  requires(sizeof...(Arguments) == N) explicit EarlyNode(Arguments... arguments)
      : operands{Expression(std::move(arguments))...} {}
  auto attributes() const { return std::tie(); }

  std::array<Expression, N> operands;
};

// clang-format off
// These have the type of their first operand.
struct Der : EarlyNode<1> { using EarlyNode::EarlyNode; };               ///< (signal)
struct Integ : EarlyNode<1> { using EarlyNode::EarlyNode; };             ///< (signal)
struct Delay : EarlyNode<2> { using EarlyNode::EarlyNode; };             ///< (signal, delay time)
struct TransferFunction : EarlyNode<3> { using EarlyNode::EarlyNode; };  ///< (signal, numerator, denominator)
struct Edge : EarlyNode<1> { using EarlyNode::EarlyNode; };              ///< (condition)
struct Last : EarlyNode<1> { using EarlyNode::EarlyNode; };              ///< (signal)
struct Update : EarlyNode<1> { using EarlyNode::EarlyNode; };            ///< (signal)
// These are boolean scalars.
struct InitialEvent : EarlyNode<0> { using EarlyNode::EarlyNode; };      ///< ()
struct Sample : EarlyNode<2> { using EarlyNode::EarlyNode; };            ///< (period, offset)
// clang-format on

#define MF_NODE_TRAITS(enumerator, Node)                               \
  template <>                                                          \
  struct NodeTraits<Node> {                                            \
    static constexpr ExpressionKind kind = ExpressionKind::enumerator; \
  };
MF_EXPRESSION_KINDS(MF_NODE_TRAITS)
#undef MF_NODE_TRAITS

/// Calls `visitor` with the node of `e`.
template <class Visitor>
decltype(auto) visit(Visitor&& visitor, Expression const& e) {
  switch (e.id()) {
#define MF_CASE(enumerator, Node) \
  case ExpressionKind::enumerator: return visitor(*e.getIf<Node>());
    MF_EXPRESSION_KINDS(MF_CASE)
#undef MF_CASE
  }
  qbf::throw_invalid_visit();
}

/// Whether `e` is one of `Der` to `Sample`.
inline bool is_early_node(Expression const& e) {
  return e.id() >= ExpressionKind::der && e.id() <= ExpressionKind::sample;
}

Expression to_expression(GeneralValuePath const& path);
/// The path that `e` is, if it is a value path or a subsystem value path.
boost::optional<GeneralValuePath> as_path(Expression const& e);

/// The expression that names a variable: time, or its path whatever its order.
Expression id(Var const& variable);
/// The variable that `e` is, if it is a path, a `Dot` or time.
boost::optional<Var> as_variable(Expression const& e);

/// `e` without the tags around it.
Expression const& untagged(Expression const& e);
/// The origin of `e` if it is an origin tag, or null.
Origin const* origin_tag(Expression const& e);

}  // namespace mf::core
