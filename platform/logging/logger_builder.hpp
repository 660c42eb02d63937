#pragma once

#include <functional>
#include <vector>

#include <boost/variant/variant.hpp>

#include "lang/path.hpp"
#include "lang/type.hpp"
#include "units/units.hpp"

// How an engine learns what a system logs. There are two kinds of logger, each with a builder that the
// engine implements. A builder is told of the values in the order in which the method LOG gives them.

namespace logging2::core {

/// Builds a logger that keeps a flat list of values.
class LoggerBuilder {
 public:
  virtual ~LoggerBuilder() = default;
  virtual void addValue(lang::core::ValuePath const& path, lang::core::ArraySize const& size,
                        unit_manager::UnitExpression const& unit) = 0;
};

using SetupLoggerFcn = std::function<void(LoggerBuilder&)>;

}  // namespace logging2::core

namespace logging {

/// The identifiers of the containers of a value, outermost first, and then its own.
using IdPath = std::vector<qbf::ZtId>;

/// Builds a logger that keeps a tree of nodes.
class LoggerBuilder {
 public:
  virtual ~LoggerBuilder() = default;
  virtual void addNode(IdPath const& path, lang::core::ArraySize const& size,
                       unit_manager::UnitExpression const& unit) = 0;
};

using SetupLoggerFcn = std::function<void(LoggerBuilder&)>;

/// A builder of either kind. Its address is the handle that an engine passes to a system's `setupLoggerFcn`.
using LoggerHandle = boost::variant<logging2::core::LoggerBuilder&, LoggerBuilder&>;
using LoggerSetup = boost::variant<logging2::core::SetupLoggerFcn, SetupLoggerFcn>;

/// The builder behind a handle. Throws a `qbf::MessageException` for null.
LoggerHandle get_logger_builder(void* handle);

/// Runs `setup` on `builder`. Throws a `qbf::MessageException` if they are of different kinds.
void setup_logger_builder(LoggerHandle const& builder, LoggerSetup const& setup);

}  // namespace logging
