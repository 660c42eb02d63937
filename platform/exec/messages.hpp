#pragma once

#include "qbf/message.hpp"

namespace exec::core::messages {

using resource_core::CatalogueEntry;
inline constexpr std::string_view catalogue = "quelbin:exec:core";

inline constexpr CatalogueEntry FunctionTooLarge{catalogue, "FunctionTooLarge",
                                                 "A function needs more than {0} {1}."};

}  // namespace exec::core::messages
