/*
 * Defines the catalogue message for a discrete value that has no update; {0} takes the value's
 * name.
 */
#pragma once

#include "corvanta_ds/messages.hpp"

namespace quelbin::corvanta::compiler::core::ds {

inline constexpr CatalogueEntry ImplicitDiscreteValue{
    catalogue, "ImplicitDiscreteValue",
    "The value '{0}' is discrete without an update: an earlier stage must give every discrete value its "
    "update."};

}  // namespace quelbin::corvanta::compiler::core::ds
