#include "logging/logger_builder.hpp"

#include <boost/variant/apply_visitor.hpp>
#include <boost/variant/get.hpp>

#include "logging/messages.hpp"

namespace logging {

LoggerHandle get_logger_builder(void* handle) {
  if (!handle) throw qbf::MessageException(messages::NoLoggerBuilder());
  return *static_cast<LoggerHandle const*>(handle);
}

void setup_logger_builder(LoggerHandle const& builder, LoggerSetup const& setup) {
  auto const run = [&]<class Builder>(std::function<void(Builder&)> const& function) {
    // A variant of references hands them out as they are only while it is not const.
    LoggerHandle handle = builder;
    Builder* const fitting = boost::get<Builder>(&handle);
    if (!fitting) throw qbf::MessageException(messages::WrongLoggerBuilder());
    function(*fitting);
  };
  boost::apply_visitor(run, setup);
}

}  // namespace logging
