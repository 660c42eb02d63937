#pragma once

#include "qbf/message.hpp"

/// The messages that callers of the dynamic-system stage may want to tell apart. Each is the `message()` of
/// a `qbf::MessageException`, whose `id()` is the catalogue, a colon and the key.
namespace quelbin::corvanta::compiler::core::ds {

using resource_core::CatalogueEntry;
/// The catalogue of every message below.
inline constexpr std::string_view catalogue = "quelbin:corvanta:compiler:core:ds";

/// Its causes are the errors that one call of a method reported.
inline constexpr CatalogueEntry ZENTAKFunctionError{catalogue, "ZENTAKFunctionError",
                                                    "A method of the system reported errors."};
/// Its argument is the names of the objects at fault, one to a line.
inline constexpr CatalogueEntry CannotGenerateZENTAKFunction{
    catalogue, "CannotGenerateZENTAKFunction",
    "A ZENTAK function cannot use parameters, discrete or delayed values, sample hits or table lookups, as "
    "these objects do:\n{0}"};
/// Raised when a bundle's parent that logs through a logging facade takes in the tables of a subsystem.
inline constexpr CatalogueEntry InvalidScalableBuildLoggingType{
    catalogue, "InvalidScalableBuildLoggingType",
    "A system with separately compiled subsystems cannot log through a logging facade."};
/// Its causes are the origins of the modes that are not boolean.
inline constexpr CatalogueEntry BoolModesOnly{catalogue, "BoolModesOnly",
                                              "A ZENTAK mode function can compute boolean modes only."};
/// Its cause is the origin of the offending term; where the term has none, a second cause names the equation
/// or initial equation that holds it, by its position and, if short, its text.
inline constexpr CatalogueEntry UnsupportedMassMatrix{catalogue, "UnsupportedMassMatrix",
                                                      "An equation is not affine in its time derivatives."};

}  // namespace quelbin::corvanta::compiler::core::ds

namespace corvanta::compiler::core {
namespace ds = quelbin::corvanta::compiler::core::ds;
}
