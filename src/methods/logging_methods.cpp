/*
 * Registers the method that returns the logged observables. The logging setup holds its paths in
 * one of several forms, so they are first turned into `ValuePath`s and then looked up among the
 * system's observables. The result keeps the order of the setup.
 */
#include "methods/messages.hpp"
#include "methods/method_table.hpp"
#include "methods/value_lists.hpp"
#include "xform/decomposed_terms.hpp"

namespace corvanta::compiler::core {
namespace {

// Lets the visitor below treat setups with ready paths and setups with id paths alike.
ValuePath value_path(ValuePath const& path) { return path; }

ValuePath value_path(::logging::IdPath const& ids) {
  std::string text;
  for (qbf::ZtId const& id : ids) text = qbf::join_dotted(text, id.view());
  return text;
}

Expression logged_value(BuildContext const& context, ValuePath const& path) {
  auto const* const observable = context.system().observables.lookup(path);
  // The null test comes before the pointer is read, so a path that names no observable ends in an
  // error and not in a shorter list.
  if (!observable) throw_model_error(context, ds::UnknownLoggedPath(path));
  return observable_expression(*observable);
}

/// A time derivative in one is refused here, so that the error names the observable.
Expressions logged_observable_values(BuildContext const& context, DependencyValues const&) {
  auto const paths = [](auto const& setup) {
    std::vector<ValuePath> paths;
    for (auto const& p : setup.paths()) paths.push_back(value_path(p));
    return paths;
  };
  std::vector<ValuePath> const logged = boost::apply_visitor(paths, context.loggingSetup());
  // The lookup comes first, so an unknown path is reported before any time derivative.
  Expressions values = qbf::transformed(logged, [&](ValuePath const& p) { return logged_value(context, p); });
  refuse_time_derivatives(context, logged, &BuildContext::ObservableData::expression);
  return values;
}

}  // namespace

void register_logging_methods(MethodTable& table) { table.real(TV_DS_METHOD_LOG, logged_observable_values); }

}  // namespace corvanta::compiler::core
