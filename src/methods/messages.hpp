/*
 * Texts of the errors reported while methods are built; the arguments given to an entry fill its
 * numbered placeholders in order, so reordering them here means changing the callers too.
 */
#pragma once

#include "corvanta_ds/messages.hpp"

namespace quelbin::corvanta::compiler::core::ds {

// `with_element_count` fills this with a role such as "initial value of", the owner's name, the
// type found and the count required.
inline constexpr CatalogueEntry WrongElementCount{
    catalogue, "WrongElementCount",
    "The {0} '{1}' has the type {2}, but its number of elements must be {3}."};
inline constexpr CatalogueEntry UpdateOperandCount{
    catalogue, "UpdateOperandCount",
    "The update of '{0}' joins {1} operands, but needs a value and a flag for each of its two slots."};
inline constexpr CatalogueEntry UnknownLoggedPath{catalogue, "UnknownLoggedPath",
                                                  "'{0}' is to be logged, but is not an observable."};
inline constexpr CatalogueEntry DifferenceByArrayParameter{
    catalogue, "DifferenceByArrayParameter",
    "The mass matrix or the Jacobian depends on the parameter '{0}' of the type {1}, but can be differenced "
    "only "
    "by parameters of one element."};

}  // namespace quelbin::corvanta::compiler::core::ds
