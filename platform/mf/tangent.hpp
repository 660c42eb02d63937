#pragma once

#include <functional>
#include <span>

#include "mf/nodes.hpp"

// The rules of differentiation. A tangent is the derivative of a node by one element of one variable, and
// has the node's type; an empty expression stands for a tangent that is zero throughout.
namespace mf::core {

/// Gives what a tangent of one operand adds to the tangent of the node.
using TangentRule = std::function<Expression(Expression const&)>;

/// A node that is being differentiated.
struct TypedNode {
  Expression const& e;
  lang::core::Type const& type;
  std::span<lang::core::Type const> operandTypes;
};

/// The rule for the operand `k` of an operator, a reduction other than the sum, a lookup or an external call.
/// A product must have two operands.
TangentRule tangent_rule(TypedNode const& node, std::size_t k);

/// `e` with its constants folded, or empty if that leaves zero.
Expression as_tangent(Expression const& e);

/// The sum of tangents of one type, none of them empty.
Expression add_tangents(lang::core::Type const& type, std::span<Expression const> terms);

}  // namespace mf::core
