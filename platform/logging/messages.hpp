/*
 * Defines the messages for a null logger handle and for a logging set-up that meets the wrong kind
 * of builder.
 */
#pragma once

#include "qbf/message.hpp"

namespace logging::messages {

using resource_core::CatalogueEntry;
inline constexpr std::string_view catalogue = "quelbin:logging";

inline constexpr CatalogueEntry NoLoggerBuilder{catalogue, "NoLoggerBuilder", "The logger handle is null."};
inline constexpr CatalogueEntry WrongLoggerBuilder{
    catalogue, "WrongLoggerBuilder", "The system's logging set-up is for the other kind of logger builder."};

}  // namespace logging::messages
