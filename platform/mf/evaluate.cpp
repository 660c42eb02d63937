/*
 * Evaluates an expression to a constant by a walk that computes operands before the nodes that use
 * them. Variables get their values from the caller's function or the table of values, and
 * definitions and the bodies of inlined calls are followed. A conditional has its predicate
 * evaluated first and then just the branches that it selects. External functions are called
 * through buffers laid out by type, and failed assertions go to the warning handler. A node that
 * yields no value raises a `ModelError`.
 */
#include "mf/evaluate.hpp"

#include <algorithm>

#include "mf/messages.hpp"
#include "mf/typing.hpp"
#include "mf/walk.hpp"

namespace mf::core {
namespace {

using lang::core::Type;
using lang::core::Types;

Types types_of(std::span<Constant const> constants) {
  Types types(constants.size());
  std::transform(constants.begin(), constants.end(), types.begin(), lang::core::value_type);
  return types;
}

// Elements are compared as doubles, where false is 0. An empty predicate has no false element.
bool has_false_element(Constant const& predicate) {
  std::vector<double> const elements = elements_of(predicate);
  return std::find(elements.begin(), elements.end(), 0.0) != elements.end();
}

/// The operands of a conditional that are evaluated after its predicate: one branch or both.
std::span<Expression const> taken_branches(Expression const& e, Constant const& predicate) {
  auto const branches = e.operands().subspan(1);
  // A predicate of [1, 1] takes the first branch, [0, 0] the last, and [1, 0] both. A branch that
  // is not taken is not evaluated, so it cannot raise an error.
  if (value_type(predicate).isTuple() || !has_false_element(predicate)) return branches.first(1);
  return is_zero(predicate) ? branches.last(1) : branches;
}

/// The memory that an external function reads its arguments from and writes its result to.
class CallMemory {
 public:
  void const* arguments(std::span<Constant const> constants) {
    auto& pointers = pointers_.emplace_back();
    for (Constant const& constant : constants) {
      auto const* const tuple = std::get_if<lang::core::Tuple>(&constant.value());
      // A tuple becomes a pointer to its own array of pointers, to any depth.
      pointers.push_back(tuple ? arguments(tuple->members) : constant.data());
    }
    // Taken after the loop, since push_back may move the buffer.
    return pointers.data();
  }

  void* result(Type const& type) {
    // Every element gets the room of a double whatever its type, so 6 elements take 48 bytes.
    if (!type.isTuple()) return words_.emplace_back(element_count(type) * sizeof(double)).data();
    auto& pointers = pointers_.emplace_back();
    for (Type const& member : type.members()) pointers.push_back(result(member));
    return pointers.data();
  }

  // Follows the same nesting as result(), taking one pointer for each member in order.
  static Constant read(Type const& type, void const* result) {
    if (!type.isTuple()) return read_constant(type, result);
    auto const* pointer = static_cast<void const* const*>(result);
    return lang::core::Tuple{
        qbf::transformed(type.members(), [&](Type const& member) { return read(member, *pointer++); })};
  }

 private:
  // Deques, because the nested calls append while an outer call still holds a reference to its own
  // vector; appending to a deque leaves such references valid.
  std::deque<std::vector<void const*>> pointers_;
  std::deque<std::vector<std::byte>> words_;
};

}  // namespace

class ExpressionEvaluator::Walker : public Walk<Walker, Constant> {
 public:
  explicit Walker(ExpressionEvaluator const& owner) : owner_(owner) {}

  std::optional<Constant> known(Expression const& e) {
    if (!as_variable(e) && !e.is<StartTime>()) return std::nullopt;
    // The caller's function is asked first, so its value takes precedence over a constant or a
    // definition in the table.
    if (auto value = owner_.atomValueFcn_ ? owner_.atomValueFcn_(e) : boost::none) return std::move(*value);
    if (auto const* const path = e.getIf<ValuePath>()) {
      Value const& value = value_of(owner_.values_, *path);
      if (auto const* const constant = value.getIf<ConstantValue>()) return constant->value;
      // No answer here makes the walk turn to definition().
      if (defining_expression(value)) return std::nullopt;
    }
    throw ModelError(messages::NotConstant(e));
  }

  Expression const* definition(Expression const& e) {
    auto const* const path = e.getIf<ValuePath>();
    return path ? defining_expression(value_of(owner_.values_, *path)) : calls_.body(e);
  }

  Expression const* next(Expression const& e, std::span<Constant> done) {
    if (!isChoice(e) || done.empty()) return Walk::next(e, done);
    auto const branches = taken_branches(e, done.front());
    // `done` counts the predicate. With both branches taken, sizes 1 and 2 give the first and
    // second branch, and size 3 ends the node.
    return done.size() <= branches.size() ? &branches[done.size() - 1] : nullptr;
  }

  Constant combine(Expression const& e, std::span<Constant> operands) {
    // A node with a definition has the value of that definition as its one operand.
    if (definition(e)) return std::move(operands.front());
    // If one branch was taken, operands[1] and back() are the same value, which fills both places;
    // with two, they are the two branches.
    if (isChoice(e)) return *evaluate_node(e, std::array{operands[0], operands[1], operands.back()});
    if (auto const* const assertion = e.getIf<Assertion>()) return asserted(e, *assertion, operands);
    if (auto const* const call = e.getIf<ExternalCall>()) return called(*call, operands);
    if (auto value = evaluate_node(e, operands)) return std::move(*value);
    throw ModelError(messages::NotConstant(e));
  }

 private:
  static bool isChoice(Expression const& e) { return e.is<Conditional>() || e.is<ArrayConditional>(); }

  Constant asserted(Expression const& e, Assertion const& assertion,
                    std::span<Constant const> operands) const {
    // The type is dropped; the call lets the typer check the operands.
    ExpressionType().ofNode(e, types_of(operands));
    // Operand 1 is the predicate and operand 0 the value. If the handler returns, evaluation goes
    // on with that value.
    if (has_false_element(operands[1]))
      owner_.warningHandleFcn_(ModelError(messages::AssertionFailed(assertion.message)));
    return operands[0];
  }

  Constant called(ExternalCall const& call, std::span<Constant const> arguments) const {
    Types const types = types_of(arguments);
    auto const instance = owner_.resolver_ ? owner_.resolver_(call.function, types)
                                           : lang::core::default_resolver(call.function, types);
    // Has to live until read() has copied the result out of its buffers.
    CallMemory memory;
    void* const result = memory.result(instance.returnType());
    instance.function()(result, memory.arguments(arguments));
    return CallMemory::read(instance.returnType(), result);
  }

  ExpressionEvaluator const& owner_;
  InlinedCalls calls_;
};

WarningHandleFcn defaultWarningHandleFcn() {
  return [](ModelError const& failure) { throw failure; };
}

Constant ExpressionEvaluator::operator()(Expression const& e) const {
  // The walker stays with the evaluator, so later calls can reuse what it holds.
  auto const evaluate = [&] { return walker_.get(*this).walk(e); };
  return notes_ ? with_notes(*notes_, evaluate) : evaluate();
}

void ExpressionEvaluator::atomValueFcn(AtomValueFcn function) {
  atomValueFcn_ = std::move(function);
  // Values found with the old function may no longer hold.
  walker_.forget();
}

ExpressionEvaluator constant_evaluator(Values const& values, Notes const& notes, WarningHandleFcn handler,
                                       lang::core::ExternalFunctionResolver const& resolver) {
  // The members are set directly, with nothing to forget, since a new evaluator has not walked
  // yet.
  ExpressionEvaluator evaluator;
  evaluator.values_ = values;
  evaluator.notes_ = notes;
  evaluator.warningHandleFcn_ = std::move(handler);
  evaluator.resolver_ = resolver;
  return evaluator;
}

}  // namespace mf::core
