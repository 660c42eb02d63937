/*
 * Holds the texts of the errors about instance arguments and parameter vectors, each with numbered
 * places for the values of the case.
 */
#pragma once

#include "corvanta_ds/messages.hpp"

namespace quelbin::corvanta::compiler::core::ds {

inline constexpr CatalogueEntry ArgumentOfNoParameter{
    catalogue, "ArgumentOfNoParameter",
    "The instance '{0}' has an argument '{1}', but its subsystem has no parameter of that name."};
inline constexpr CatalogueEntry MissingArgument{
    catalogue, "MissingArgument",
    "The instance '{0}' gives no argument for the parameter '{1}' of its subsystem '{2}'."};
// The numbers and not the order in the sentence decide which value goes where: the instance is {0}
// although the argument {1} is named first.
inline constexpr CatalogueEntry UnsupportedArgument{
    catalogue, "UnsupportedArgument",
    "The argument '{1}' of the instance '{0}' is '{2}', but must be a literal constant or a parameter of the "
    "system that holds the instance."};
inline constexpr CatalogueEntry ArgumentOfWrongType{
    catalogue, "ArgumentOfWrongType",
    "The argument '{1}' of the instance '{0}' is a parameter of the ground type {2}, but must be of {3}."};
inline constexpr CatalogueEntry ArgumentOfWrongSize{
    catalogue, "ArgumentOfWrongSize",
    "The argument '{1}' of the instance '{0}' has {2} elements, but must have {3}."};
// Here {2} is the length found and {3} the length needed, as in "has 3 elements, but needs 5".
inline constexpr CatalogueEntry ParameterVectorTooShort{
    catalogue, "ParameterVectorTooShort",
    "The {0} vector of the {1} parameters has {2} elements, but needs {3}."};

}  // namespace quelbin::corvanta::compiler::core::ds
