/*
 * Message texts for errors around derived systems, whose numbered placeholders are filled from the
 * arguments in the order in which an entry is called.
 */
#pragma once

#include "corvanta_ds/messages.hpp"

namespace quelbin::corvanta::compiler::core::ds {

inline constexpr CatalogueEntry BundleExpansionDisabled{
    catalogue, "BundleExpansionDisabled",
    "A bundle has a derived system only if it was compiled with 'bundleExpansion' set in "
    "'scalableBuildConfig'."};
inline constexpr CatalogueEntry MissingParameterValue{catalogue, "MissingParameterValue",
                                                      "The parameter system gives no value for '{0}'."};
// With a name `k`, 3 and 2 it reads: the parameter 'k' has 3 elements, but the parameter system
// gives it 2.
inline constexpr CatalogueEntry WrongParameterValueCount{
    catalogue, "WrongParameterValueCount",
    "The parameter '{0}' has {1} elements, but the parameter system gives it {2}."};
inline constexpr CatalogueEntry ParameterTypeChanged{
    catalogue, "ParameterTypeChanged",
    "The parameter '{0}' has the type {1}, but in the derived system {2}."};
inline constexpr CatalogueEntry MissingDerivedInstance{
    catalogue, "MissingDerivedInstance", "The derived bundle has no instance that corresponds to '{0}'."};
// The first argument continues "the", so callers pass a plain noun phrase such as "states of the
// derived system".
inline constexpr CatalogueEntry DerivedVectorTooShort{
    catalogue, "DerivedVectorTooShort", "The vector for the {0} has {1} elements, but needs {2}."};
inline constexpr CatalogueEntry TooFewDefaults{
    catalogue, "TooFewDefaults",
    "{0} real parameters were asked for, but the input holds only {1}, and only {2} have defaults."};

}  // namespace quelbin::corvanta::compiler::core::ds
