/*
 * Lists the messages for units that cannot be read or converted; the code that throws calls an
 * entry with the values for its numbered placeholders.
 */
#pragma once

#include "qbf/message.hpp"

namespace unit_manager::messages {

using resource_core::CatalogueEntry;
inline constexpr std::string_view catalogue = "quelbin:unit_manager";

inline constexpr CatalogueEntry NoDatabase{catalogue, "NoDatabase", "The unit database {0} cannot be read."};
inline constexpr CatalogueEntry UnknownUnit{catalogue, "UnknownUnit", "'{0}' is not a unit."};
// `getConversion` passes its own unit first and the target second, which the placeholders must
// follow.
inline constexpr CatalogueEntry IncompatibleUnits{catalogue, "IncompatibleUnits",
                                                  "A value in '{0}' cannot be converted linearly to '{1}'."};
inline constexpr CatalogueEntry NoBaseUnits{catalogue, "NoBaseUnits",
                                            "A value in '{0}' cannot be converted linearly to base units."};

}  // namespace unit_manager::messages
