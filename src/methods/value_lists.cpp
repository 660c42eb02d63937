#include "methods/value_lists.hpp"

#include "methods/messages.hpp"
#include "mf/arithmetic.hpp"
#include "mf/model_error.hpp"

namespace corvanta::compiler::core {

Expression wrapped(BuildContext const& context, Expression const& e) {
  return mf::core::as_array(e, context.expressionType()(e));
}

SizedValues sized_arrays(BuildContext const& context, Expressions const& values) {
  return qbf::transformed(values, [&](Expression const& e) {
    lang::core::Type const type = context.expressionType()(e);
    return std::pair(mf::core::as_array(e, type), lang::core::element_count(type));
  });
}

Expressions expressions_of(BuildContext::ExpressionData const& view) {
  return qbf::transformed(view.paths(), [&](ValuePath const& p) { return view.expression(p); });
}

Expression with_element_count(BuildContext const& context, Expression const& e, std::size_t count,
                              std::string_view role, std::string_view owner,
                              boost::optional<mf::core::Origin> const& origin) {
  lang::core::Type const type = context.expressionType()(e);
  if (type.isTuple() || lang::core::element_count(type) != count) {
    throw_model_error(context, ds::WrongElementCount(role, owner, type, count),
                      origin ? origin : mf::core::reportable_origin(e));
  }
  return e;
}

void throw_model_error(BuildContext const& context, qbf::Message const& message,
                       boost::optional<mf::core::Origin> const& origin) {
  mf::core::ModelError error(message);
  if (origin) error.locate(*origin);
  error.explain(context.system().notes);
  throw error;
}

}  // namespace corvanta::compiler::core
