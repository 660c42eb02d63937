#include "methods/messages.hpp"
#include "methods/method_table.hpp"
#include "methods/value_lists.hpp"
#include "xform/decomposed_terms.hpp"

namespace corvanta::compiler::core {
namespace {

ValuePath value_path(ValuePath const& path) { return path; }

ValuePath value_path(::logging::IdPath const& ids) {
  std::string text;
  for (qbf::ZtId const& id : ids) text = qbf::join_dotted(text, id.view());
  return text;
}

Expression logged_value(BuildContext const& context, ValuePath const& path) {
  auto const* const observable = context.system().observables.lookup(path);
  if (!observable) throw_model_error(context, ds::UnknownLoggedPath(path));
  return observable_expression(*observable);
}

Expressions logged_observable_values(BuildContext const& context, DependencyValues const&) {
  auto const values = [&](auto const& setup) {
    return qbf::transformed(setup.paths(),
                            [&](auto const& p) { return logged_value(context, value_path(p)); });
  };
  return boost::apply_visitor(values, context.loggingSetup());
}

}  // namespace

void register_logging_methods(MethodTable& table) { table.real(TV_DS_METHOD_LOG, logged_observable_values); }

}  // namespace corvanta::compiler::core
