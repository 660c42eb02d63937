/*
 * Holds the parts of the walk that need no template: its errors, and the inlining of calls by
 * substituting arguments into function bodies.
 */
#include "mf/walk.hpp"

#include <algorithm>

#include "mf/messages.hpp"
#include "mf/rewrite.hpp"

namespace mf::core {

void throw_cyclic_definition(Expression const& path) { throw ModelError(messages::CyclicDefinition(path)); }

void check_argument_count(Call const& call) {
  if (call.operands.size() == call.function.arity()) return;
  throw ModelError(messages::WrongOperandCount(call.function, call.function.arity(), call.operands.size()));
}

Expression const* InlinedCalls::body(Expression const& e) {
  auto const* const call = e.getIf<Call>();
  if (!call || call->function.lookupAxes() != 0) return nullptr;
  // The same call must yield the same pointer, as `Walk` remembers results under the address of
  // the definition.
  if (auto const* const known = byCall_.find(e.address())) return *known;

  check_argument_count(*call);
  auto const& parameters = call->function.parameters();
  Rewrite const substitute([&](Expression const& node) {
    auto const* const path = node.getIf<ValuePath>();
    if (!path) return node;
    return call->operands[std::find(parameters.begin(), parameters.end(), *path) - parameters.begin()];
  });
  // A deque keeps its elements in place as it grows, so bodies handed out earlier stay valid.
  return byCall_.insert(e.address(), e, &bodies_.emplace_back(substitute(call->function.body())));
}

}  // namespace mf::core
