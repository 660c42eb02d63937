/*
 * Defines the catalogue lines behind the identifier errors; calling an entry with arguments makes
 * the record for a `Message`.
 */
#pragma once

#include "qbf/message.hpp"

namespace qbf::messages {

using resource_core::CatalogueEntry;
inline constexpr std::string_view catalogue = "quelbin:qbf";

inline constexpr CatalogueEntry InvalidId{
    catalogue, "InvalidId",
    "'{0}' is not an identifier: a letter or underscore, then letters, digits and underscores."};
// `id_path_too_short` passes the required count first, then the found one.
inline constexpr CatalogueEntry IdPathTooShort{catalogue, "IdPathTooShort",
                                               "The path needs at least {0} identifiers but has {1}."};

}  // namespace qbf::messages
