#pragma once

#include "qbf/message.hpp"

namespace corvanta::compiler::core::method_messages {

using resource_core::CatalogueEntry;
inline constexpr std::string_view catalogue = "quelbin:corvanta:compiler:core:method";

inline constexpr CatalogueEntry NotCompilable{
    catalogue, "NotCompilable", "'{1}' cannot be compiled: an earlier stage must remove every {0}."};
inline constexpr CatalogueEntry PatternMismatch{
    catalogue, "PatternMismatch", "The method '{0}' has {1} elements, but its pattern has {2} entries."};

}  // namespace corvanta::compiler::core::method_messages
