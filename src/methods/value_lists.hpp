#pragma once

#include <string_view>

#include "registry/context_functions.hpp"

namespace corvanta::compiler::core {

/// `e` as an array.
Expression wrapped(BuildContext const& context, Expression const& e);

/// Each value as an array, with its element count. Throws `qbf::BadGet` for a tuple.
SizedValues sized_arrays(BuildContext const& context, Expressions const& values);

/// The expression of each path of a view.
Expressions expressions_of(BuildContext::ExpressionData const& view);

/// `e`, which is the `role` of `owner`. Throws a `ModelError` that names both unless it has `count` elements:
/// the engine finds the entries of a method by counting, so all that follow would be misread.
Expression with_element_count(BuildContext const& context, Expression const& e, std::size_t count,
                              std::string_view role, std::string_view owner,
                              boost::optional<mf::core::Origin> const& origin = {});

/// The expression or the initial value of an observable.
using ObservablePart = Expression const& (BuildContext::ObservableData::*)(ValuePath const&) const;

/// Throws, at the first time derivative that the `part` of one of `observables` holds itself or through
/// intermediates, the `ModelError` that compiling it would throw, with the value that holds it as its place:
/// the intermediate, or else the observable and its origin. Compiling it would not tell the observable.
/// Parts without elements are passed over, as a method leaves them out.
void refuse_time_derivatives(BuildContext const& context, std::vector<ValuePath> const& observables,
                             ObservablePart part);

/// Throws a `ModelError` with the place of `origin`, if there is one, as its cause.
[[noreturn]] void throw_model_error(BuildContext const& context, qbf::Message const& message,
                                    boost::optional<mf::core::Origin> const& origin = {});

}  // namespace corvanta::compiler::core
