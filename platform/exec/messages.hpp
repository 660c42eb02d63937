#pragma once

#include "qbf/message.hpp"

namespace exec::core::messages {

using resource_core::CatalogueEntry;
inline constexpr std::string_view catalogue = "quelbin:exec:core";

inline constexpr CatalogueEntry FunctionTooLarge{catalogue, "FunctionTooLarge",
                                                 "A function needs more than {0} {1}."};
inline constexpr CatalogueEntry InFunction{catalogue, "InFunction",
                                           "In the function '{1}' of the module '{0}'."};

}  // namespace exec::core::messages
