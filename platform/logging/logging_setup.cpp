/*
 * Gathers the observables to be logged, with their sizes and units, and replays them to a logger
 * builder. `create_logging_setup` makes the list for one system, `append` adds those of its
 * instances, and `create_logging_data` picks the form for the builder. The functions from
 * `setupLoggerFcn` then report the values in list order.
 */
#include "logging/logging_setup.hpp"

#include <boost/variant/get.hpp>

namespace logging {
namespace {

IdPath ids_of(LoggedValue const& value) { return qbf::BasicZtIdPath<1>(value.path.view()).ids(); }

}  // namespace

// Paths are checked here, so a bad one is reported before `paths` or a builder needs its
// identifiers.
LoggingFacade::LoggingFacade(LoggedValues values) : values_(std::move(values)) {
  for (LoggedValue const& value : values_) qbf::detail::checked_id_path(value.path.text(), 1);
}

std::vector<IdPath> LoggingFacade::paths() const {
  std::vector<IdPath> paths;
  for (LoggedValue const& value : values_) paths.push_back(ids_of(value));
  return paths;
}

SetupLoggerFcn LoggingFacade::setupLoggerFcn() const {
  // The function holds its own handle on the values, so it may outlive the facade.
  return [values = values_](LoggerBuilder& builder) {
    for (LoggedValue const& value : values) builder.addNode(ids_of(value), value.size, value.unit);
  };
}

}  // namespace logging

namespace logging2::core {

SetupLoggerFcn LoggingSetupData::setupLoggerFcn() const {
  return [values = values_](LoggerBuilder& builder) {
    for (auto const& value : values) builder.addValue(value.path, value.size, value.unit);
  };
}

}  // namespace logging2::core

namespace corvanta::logging::core {

std::vector<lang::core::ValuePath> SystemLoggingSetup::paths() const {
  std::vector<lang::core::ValuePath> paths;
  paths.reserve(values_.size());
  for (auto const& value : values_) paths.push_back(value.path);
  return paths;
}

void SystemLoggingSetup::append(lang::core::ContainerPath const& instance,
                                SystemLoggingSetup const& subsystem) {
  // The callback takes each value by copy, so the subsystem keeps its own paths. A value `x` under
  // the instance `a` becomes `a.x`.
  auto const moved = qbf::transformed(subsystem.values_, [&](::logging::LoggedValue value) {
    value.path = qbf::join_dotted(instance.view(), value.path.view());
    return value;
  });
  values_.insert(values_.end(), moved.begin(), moved.end());
}

LoggingSetup create_logging_setup(
    mf::core::System const& system, mf::core::ExpressionType const& types, unit_manager::Parser& parser,
    std::function<mf::core::Expression(mf::core::Observable const&)> const& expressionOf,
    lang::core::ExternalFunctionResolver const&) {
  ::logging::LoggedValues values;
  values.reserve(system.observables.size());
  for (auto const& [path, observable] : system.observables) {
    lang::core::Type const type = types(expressionOf(observable));
    // The test must come first, since `size` throws for a tuple.
    if (!type.isTuple()) values.push_back({path, type.size(), parser.parse(observable.unit)});
  }
  return SystemLoggingSetup(std::move(values));
}

LoggingData create_logging_data(LoggingSetup const& setup) {
  // The pointer form of `get` gives null for the other kind, which leaves `SystemLoggingSetup` as
  // the one alternative below.
  if (auto const* const facade = boost::get<::logging::LoggingFacade>(&setup)) return *facade;
  return logging2::core::LoggingSetupData(boost::get<SystemLoggingSetup>(setup).values());
}

}  // namespace corvanta::logging::core
