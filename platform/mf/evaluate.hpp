#pragma once

#include <functional>
#include <span>

#include "lang/external_function.hpp"
#include "mf/memo.hpp"
#include "mf/model_error.hpp"
#include "mf/value.hpp"

namespace mf::core {

/// Is told of each failed `Assertion`. If it returns, the evaluation goes on.
using WarningHandleFcn = std::function<void(ModelError const&)>;
/// The handler that throws the failure.
WarningHandleFcn defaultWarningHandleFcn();

/// Computes the value of an expression; the reference that compiled code is tested against.
///
/// Throws a `ModelError` for what is ill-typed, an index out of range, and an atom whose value it does not
/// know. A branch that is not taken is not looked at. One object serves one thread, and evaluates what its
/// inputs share only once.
class ExpressionEvaluator {
 public:
  /// The value of a path, a `Dot`, time or the start time; or nothing, to leave a path to its definition.
  using AtomValueFcn = std::function<boost::optional<Constant>(Expression const&)>;

  Constant operator()(Expression const& e) const;
  void atomValueFcn(AtomValueFcn function);

 private:
  friend ExpressionEvaluator constant_evaluator(Values const&, Notes const&, WarningHandleFcn,
                                                lang::core::ExternalFunctionResolver const&);
  class Walker;

  Values values_;
  boost::optional<Notes> notes_;
  WarningHandleFcn warningHandleFcn_ = defaultWarningHandleFcn();
  lang::core::ExternalFunctionResolver resolver_;
  AtomValueFcn atomValueFcn_;
  Memo<Walker> walker_;
};

/// An evaluator that knows the named constants of `values` and follows every `defining_expression`.
ExpressionEvaluator constant_evaluator(Values const& values, Notes const& notes, WarningHandleFcn handler,
                                       lang::core::ExternalFunctionResolver const& resolver);

/// The value of a node from those of all its operands, if it depends on nothing else: that leaves out atoms,
/// early nodes, assertions and calls of anything but a lookup. Throws as an evaluator does.
boost::optional<Constant> evaluate_node(Expression const& e, std::span<Constant const> operands);

}  // namespace mf::core
