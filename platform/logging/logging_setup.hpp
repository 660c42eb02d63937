#pragma once

#include <functional>
#include <vector>

#include <boost/variant/variant.hpp>

#include "logging/logger_builder.hpp"
#include "mf/typing.hpp"
#include "qbf/shared_vector.hpp"

namespace logging {

/// An observable that is logged.
struct LoggedValue {
  lang::core::ValuePath path;
  lang::core::ArraySize size;
  unit_manager::UnitExpression unit;
};
using LoggedValues = qbf::SharedVector<LoggedValue>;

/// What a system logs, for a logger that keeps a tree. Copies share it.
class LoggingFacade {
 public:
  LoggingFacade() = default;
  /// Throws a `qbf::MessageException` for a path that is not made of identifiers.
  explicit LoggingFacade(LoggedValues values);

  std::vector<IdPath> paths() const;
  SetupLoggerFcn setupLoggerFcn() const;

 private:
  LoggedValues values_;
};

}  // namespace logging

namespace logging2::core {

/// What a whole simulation logs, for a logger that keeps a list.
class LoggingSetupData {
 public:
  explicit LoggingSetupData(logging::LoggedValues values) : values_(std::move(values)) {}
  SetupLoggerFcn setupLoggerFcn() const;

 private:
  logging::LoggedValues values_;
};

}  // namespace logging2::core

namespace corvanta::logging::core {

/// What one system logs, and then what its instances do. Copies share it until one changes.
class SystemLoggingSetup {
 public:
  SystemLoggingSetup() = default;
  explicit SystemLoggingSetup(::logging::LoggedValues values) : values_(std::move(values)) {}

  ::logging::LoggedValues const& values() const { return values_; }
  std::vector<lang::core::ValuePath> paths() const;

  /// Adds the values of a subsystem, with their paths moved under `instance`.
  void append(lang::core::ContainerPath const& instance, SystemLoggingSetup const& subsystem);

 private:
  ::logging::LoggedValues values_;
};

/// Within the namespace `corvanta`, the other logging namespace must be written `::logging`.
using LoggingSetup = boost::variant<SystemLoggingSetup, ::logging::LoggingFacade>;
using LoggingData = boost::variant<logging2::core::LoggingSetupData, ::logging::LoggingFacade>;

/// A `SystemLoggingSetup` of every observable whose expression, as `expressionOf` gives it, is a scalar or an
/// array, in order. `types` knows the external functions already, so the resolver is not asked.
LoggingSetup create_logging_setup(
    mf::core::System const& system, mf::core::ExpressionType const& types, unit_manager::Parser& parser,
    std::function<mf::core::Expression(mf::core::Observable const&)> const& expressionOf,
    lang::core::ExternalFunctionResolver const& resolver);

/// The finished set-up in the form from which a logger is built.
LoggingData create_logging_data(LoggingSetup const& setup);

}  // namespace corvanta::logging::core
