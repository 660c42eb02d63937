/*
 * Builds, compares, rebuilds and destroys the shared, reference-counted nodes. The constructor
 * fixes a node's kind, hash and weight once; comparison uses the hash to reject early and the
 * weight to avoid needless bookkeeping. Comparing and destroying keep their own lists of pending
 * nodes, so a deep graph does not deepen the call stack. `operands` copies a node with new
 * operands and sends it through the constructor, which computes all three afresh.
 */
#include "mf/expression.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "mf/messages.hpp"
#include "mf/model_error.hpp"
#include "mf/nodes.hpp"

namespace mf::core {
namespace {

template <class T>
concept HasOperands = requires(T node) {
  node.operands;
};

template <class T>
auto attributes_of(T const& node) {
  if constexpr (requires { node.attributes(); }) {
    return node.attributes();
  } else {
    return std::tie(node);
  }
}

template <class T>
std::size_t hash_of(T const& attribute) {
  if constexpr (std::is_scalar_v<T>) {
    return static_cast<std::size_t>(attribute);
  } else {
    return hash_value(attribute);
  }
}

/// Compares all but the operands themselves.
bool look_alike(Expression const& a, Expression const& b) {
  // The kinds must agree before the attributes are compared, since `get<T>` throws for another
  // kind.
  if (hash_value(a) != hash_value(b) || a.id() != b.id()) return false;
  return a.operands().size() == b.operands().size() &&
         visit([&]<class T>(T const& node) { return attributes_of(node) == attributes_of(b.get<T>()); }, a);
}

template <class T>
Expression with_operands(T node, std::span<Expression const> replacements) {
  if constexpr (std::is_same_v<T, Dot>) {
    return Dot(replacements.front());
  } else {
    if constexpr (HasOperands<T>) std::copy(replacements.begin(), replacements.end(), node.operands.data());
    return node;
  }
}

}  // namespace

template <ExpressionNode T>
Expression::Expression(T node) {
  auto made = std::make_unique<NodeOf<T>>(std::move(node));
  made->kind = NodeTraits<T>::kind;
  auto hash = static_cast<std::size_t>(made->kind);
  std::apply([&](auto const&... attributes) { ((hash = qbf::hash_mix(hash, hash_of(attributes))), ...); },
             attributes_of(made->value));
  if constexpr (HasOperands<T>) {
    // Points into the value inside the heap node, hence after the move. An empty operand makes
    // `weight()` throw while `made` still owns the node. x + x weighs 3, though it has two
    // distinct nodes.
    made->operands = made->value.operands.data();
    made->operandCount = made->value.operands.size();
    std::uint64_t weight = 1;
    for (Expression const& operand : made->value.operands) {
      hash = qbf::hash_mix(hash, hash_value(operand));
      weight += operand.weight();
    }
    made->weight = std::min<std::uint64_t>(weight, UINT32_MAX);
  }
  made->hash = hash;
  node_ = made.release();
}

// The constructor's body is visible here alone, so each kind is instantiated for other sources to
// link.
#define MF_INSTANTIATE(enumerator, Node) template Expression::Expression(Node);
MF_EXPRESSION_KINDS(MF_INSTANTIATE)
#undef MF_INSTANTIATE

Expression::Expression(double value) : Expression(Constant(value)) {}

void Expression::throwEmpty() { throw ModelError(messages::EmptyExpression()); }

// The nodes that have lost their last holder form a list through themselves, so that this needs neither the
// stack nor memory.
void Expression::destroy(Node* node) noexcept {
  node->nextToDestroy = nullptr;
  while (node) {
    Node* pending = node->nextToDestroy;
    for (Expression& operand : std::span(node->operands, node->operandCount)) {
      // Emptying the operand keeps the `delete` below from releasing the child a second time.
      Node* const child = std::exchange(operand.node_, nullptr);
      if (child->count.fetch_sub(1, std::memory_order_acq_rel) != 1) continue;
      child->nextToDestroy = std::exchange(pending, child);
    }
    // `Node` has no virtual destructor, so it must be deleted as its exact type.
    switch (node->kind) {
#define MF_DELETE(enumerator, T) \
  case ExpressionKind::enumerator: delete static_cast<NodeOf<T>*>(node); break;
      MF_EXPRESSION_KINDS(MF_DELETE)
#undef MF_DELETE
    }
    node = pending;
  }
}

bool Expression::haveEqualStructure(Expression const& a, Expression const& b) {
  if (a.empty() || b.empty() || !look_alike(a, b)) return false;
  if (a.operands().empty()) return true;
  std::vector<std::pair<Expression const*, Expression const*>> pending{{&a, &b}};
  std::set<std::pair<void const*, void const*>> seen;
  while (!pending.empty()) {
    auto const [x, y] = pending.back();
    pending.pop_back();
    for (std::size_t i = 0; i < x->operands().size(); ++i) {
      Expression const& u = x->operands()[i];
      Expression const& v = y->operands()[i];
      if (u.node_ == v.node_) continue;
      if (!look_alike(u, v)) return false;
      // A pair can come up again only through a shared node, and a leaf has nothing below it to
      // repeat. Without `seen`, comparing two separate chains of n doublings, y = x + x and so on,
      // would take about 2^n steps instead of n.
      bool const mayRecur = u.weight() > 1 && (u.isShared() || v.isShared());
      if (!mayRecur || seen.emplace(u.node_, v.node_).second) pending.emplace_back(&u, &v);
    }
  }
  return true;
}

Expression operands(Expression const& e, std::span<Expression const> replacements) {
  auto const old = e.operands();
  if (old.size() != replacements.size()) {
    throw ModelError(messages::WrongOperandCount(e, old.size(), replacements.size()));
  }
  auto const isSameNode = [](Expression const& a, Expression const& b) { return a.address() == b.address(); };
  // Compares addresses, not structure, which keeps it cheap; returning `e` itself preserves
  // sharing.
  if (std::equal(old.begin(), old.end(), replacements.begin(), isSameNode)) return e;
  return visit([&](auto const& node) { return with_operands(node, replacements); }, e);
}

}  // namespace mf::core
