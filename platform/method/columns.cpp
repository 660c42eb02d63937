#include "method/columns.hpp"

#include "mf/arithmetic.hpp"

namespace corvanta::compiler::core {

Expression zero_size_array_of_type(lang::core::type::Id type) {
  return mf::core::zeros(lang::core::matrix_type(0, 1, type));
}

Expression concatenate_pieces(Expressions const& pieces, lang::core::type::Id elementType) {
  return pieces.empty() ? zero_size_array_of_type(elementType) : mf::core::column(pieces);
}

Expression concatenate_pieces(SizedValues const& pieces, lang::core::type::Id elementType) {
  return concatenate_pieces(qbf::transformed(pieces, [](auto const& piece) { return piece.first; }),
                            elementType);
}

}  // namespace corvanta::compiler::core
