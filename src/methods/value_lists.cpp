/*
 * Helpers with which the method families list expressions and check them. `TimeDerivativeCheck`
 * searches a value and the intermediates behind it for time derivatives, within a scope that tells
 * the error which definition it belongs to. The other functions wrap values as arrays, pair them
 * with element counts, or reject a value with the wrong count; `throw_model_error` adds place and
 * notes to such an error.
 */
#include "methods/value_lists.hpp"

#include "method/messages.hpp"
#include "methods/messages.hpp"
#include "mf/arithmetic.hpp"
#include "mf/model_error.hpp"
#include "mf/walk.hpp"

namespace corvanta::compiler::core {

/// Goes through expressions and the intermediates that they use, and throws at the first time derivative the
/// error that compiling it would throw, which learns the intermediate that it is in.
class TimeDerivativeCheck::Search : public mf::core::Walk<Search, bool> {
 public:
  explicit Search(IntermediateValues const& intermediates) : intermediates_(intermediates) {}

  // Throws as soon as the walk meets a time derivative; the empty result otherwise tells the walk
  // to go on into the parts.
  std::optional<bool> known(Expression const& e) {
    if (e.is<mf::core::Dot>()) throw mf::core::ModelError(method_messages::NotCompilable(e.id(), e));
    return std::nullopt;
  }

  Expression const* definition(Expression const& e) {
    auto const* const path = e.getIf<ValuePath>();
    auto const* const intermediate = path ? intermediates_.lookup(*path) : nullptr;
    return intermediate ? &intermediate->first : nullptr;
  }

  // The result carries no information, since a finding leaves the walk as an exception.
  bool combine(Expression const&, std::span<bool>) { return false; }

 private:
  IntermediateValues const& intermediates_;
};

TimeDerivativeCheck::TimeDerivativeCheck(BuildContext const& context)
    : context_(context), search_(std::make_unique<Search>(context.intermediateValues())) {}

// Defined here, where `Search` is complete, because `unique_ptr` needs the full type to delete it.
TimeDerivativeCheck::~TimeDerivativeCheck() = default;

void TimeDerivativeCheck::operator()(Expression const& e, ValuePath const& path,
                                     boost::optional<mf::core::Origin> const& origin) {
  // The search runs inside this scope, so that an error thrown by it can be tied to the path and
  // origin.
  mf::core::in_definition(path, origin, [&] { search(e); });
}

void TimeDerivativeCheck::operator()(Expression const& e, mf::core::ListedObject const& object) {
  mf::core::in_listed_object(object, [&] { search(e); });
}

void TimeDerivativeCheck::search(Expression const& e) {
  // A value without elements, such as an array of length zero, may contain a time derivative: the
  // error is dropped for it and rethrown unchanged for any other.
  try {
    search_->walk(e);
  } catch (mf::core::ModelError const&) {
    // Only then is the type asked for, which most values would not need.
    if (element_count(context_.expressionType()(e)) != 0) throw;
  }
}

Expression wrapped(BuildContext const& context, Expression const& e) {
  return mf::core::as_array(e, context.expressionType()(e));
}

// Asks for the type once and uses it for both the array and the count; a scalar becomes an array
// paired with 1.
SizedValues sized_arrays(BuildContext const& context, Expressions const& values) {
  return qbf::transformed(values, [&](Expression const& e) {
    lang::core::Type const type = context.expressionType()(e);
    return std::pair(mf::core::as_array(e, type), lang::core::element_count(type));
  });
}

Expressions expressions_of(BuildContext::ExpressionData const& view) {
  return qbf::transformed(view.paths(), [&](ValuePath const& p) { return view.expression(p); });
}

// Returns the expression unchanged if its type fits, so that it can be used within a
// transformation.
Expression with_element_count(BuildContext const& context, Expression const& e, std::size_t count,
                              std::string_view role, std::string_view owner,
                              boost::optional<mf::core::Origin> const& origin) {
  lang::core::Type const type = context.expressionType()(e);
  // Tuples are refused whatever they hold. For the rest only the number of elements counts, not
  // the shape or ground type: two by three passes for 6.
  if (type.isTuple() || lang::core::element_count(type) != count) {
    // Without an origin from the caller, the error points to one found in the expression itself.
    throw_model_error(context, ds::WrongElementCount(role, owner, type, count),
                      origin ? origin : mf::core::reportable_origin(e));
  }
  return e;
}

void refuse_time_derivatives(BuildContext const& context, std::vector<ValuePath> const& observables,
                             ObservablePart part) {
  BuildContext::ObservableData const& data = context.observableData();
  TimeDerivativeCheck check(context);
  // `part` is a member function of the observable data, so the same loop checks initial values or
  // expressions. The first path that fails ends it.
  for (ValuePath const& path : observables) check((data.*part)(path), path, data.origin(path));
}

// Never returns. An error without an origin is thrown without a place, but still with the notes of
// the system.
void throw_model_error(BuildContext const& context, qbf::Message const& message,
                       boost::optional<mf::core::Origin> const& origin) {
  mf::core::ModelError error(message);
  if (origin) error.locate(*origin);
  error.explain(context.system().notes);
  throw error;
}

}  // namespace corvanta::compiler::core
