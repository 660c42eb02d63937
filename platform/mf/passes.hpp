#pragma once

#include "mf/bundle_transform.hpp"
#include "mf/typing.hpp"

namespace mf::core {

/// Types every expression of a system, and checks that each fits its place: residuals and states are real,
/// predicates boolean, modes not real, and a delayed value's history is as large as what it delays.
/// Throws a `ModelError` that gives the origin.
void check_system(System const& system, ExpressionType const& types);

/// Refuses, with the origin: an undefined path, a cyclic definition, an ill-typed expression, an unknown
/// subsystem and a subsystem that contains itself.
class CheckBasic {
 public:
  explicit CheckBasic(ExternalFunctionResolver resolver) : resolver_(std::move(resolver)) {}
  void operator()(SystemBundle const& bundle, SystemBundleTransformContext const& context) const;

 private:
  ExternalFunctionResolver resolver_;
};

/// Moves the differentiated variables, and the equations with a derivative, to the front, keeping their
/// order.
struct ReorderDiffAlg {
  System operator()(System system) const;
  SystemBundle operator()(SystemBundle bundle, SystemBundleTransformContext const& context) const;
};

/// Drops the asserts that repeat an earlier one in every respect.
struct UniqueAsserts {
  SystemBundle operator()(SystemBundle bundle, SystemBundleTransformContext const& context) const;
};

/// Puts each value after those that its `typing_expression` uses, and otherwise keeps the order.
/// Throws a `ModelError` for an undefined path or a cycle.
struct SortValues {
  Values operator()(Values const& values) const;
};

}  // namespace mf::core
