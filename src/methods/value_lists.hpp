#pragma once

#include <memory>
#include <string_view>

#include "mf/model_error.hpp"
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

/// Refuses a time derivative in a value that a method computes, as compiling it would, but with the value
/// that holds it as its place, which compiling it would not tell: the intermediate that holds it, or else the
/// value. Values without elements are passed over, as a method leaves them out. One check serves a whole
/// method, so that an intermediate that several values use is gone through once.
class TimeDerivativeCheck {
 public:
  explicit TimeDerivativeCheck(BuildContext const& context);
  ~TimeDerivativeCheck();

  /// Throws the `ModelError` of the first time derivative in `e`, itself or through intermediates. The value
  /// is the definition of `path`, at `origin`.
  void operator()(Expression const& e, ValuePath const& path,
                  boost::optional<mf::core::Origin> const& origin);
  /// The same for a member of one of the system's lists, such as a zero crossing.
  void operator()(Expression const& e, mf::core::ListedObject const& object);

 private:
  class Search;

  void search(Expression const& e);

  BuildContext const& context_;
  std::unique_ptr<Search> search_;
};

/// The expression or the initial value of an observable.
using ObservablePart = Expression const& (BuildContext::ObservableData::*)(ValuePath const&) const;

/// Checks the `part` of each of `observables` with a `TimeDerivativeCheck`.
void refuse_time_derivatives(BuildContext const& context, std::vector<ValuePath> const& observables,
                             ObservablePart part);

/// Throws a `ModelError` with the place of `origin`, if there is one, as its cause.
[[noreturn]] void throw_model_error(BuildContext const& context, qbf::Message const& message,
                                    boost::optional<mf::core::Origin> const& origin = {});

}  // namespace corvanta::compiler::core
