/*
 * Two catalogue entries pair an identifier with a message text, whose placeholders stand for a
 * name and, in the second, the least and the actual term count.
 */
#pragma once

#include "corvanta_ds/messages.hpp"

namespace quelbin::corvanta::compiler::core::ds {

inline constexpr CatalogueEntry DerivativeOfNonState{
    catalogue, "DerivativeOfNonState",
    "An equation takes the time derivative of '{0}', which is not a continuous variable of its own system."};
inline constexpr CatalogueEntry TooFewTerms{catalogue, "TooFewTerms",
                                            "'{0}' must join at least {1} terms, but has {2}."};

}  // namespace quelbin::corvanta::compiler::core::ds
