#pragma once

#include "method/types.hpp"

namespace corvanta::compiler::core {

/// An array of 0 by 1, as a constant.
Expression zero_size_array_of_type(lang::core::type::Id type);

/// Scalars and columns of `elementType`, one below the other; `zero_size_array_of_type` if there are none.
Expression concatenate_pieces(Expressions const& pieces, lang::core::type::Id elementType);
Expression concatenate_pieces(SizedValues const& pieces, lang::core::type::Id elementType);

}  // namespace corvanta::compiler::core
