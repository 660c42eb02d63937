/*
 * Converts a sparsity pattern between its record and the tuple of constants that methods exchange.
 */
#include "method/sparse_pattern.hpp"

namespace corvanta::compiler::core {

using Indices = lang::core::Array<int>;

lang::core::Constants from(SparseMatrixPOD const& pattern) {
  return {pattern.columns, pattern.rows, Indices(pattern.jc), Indices(pattern.ir)};
}

SparseMatrixPOD from(lang::core::Tuple const& pattern) {
  // The order must match the list that the other `from` returns; `count` is then the number of
  // members. A 2 by 2 diagonal gives 2, 2, {0, 1, 2}, {0, 1}.
  enum Member { columns, rows, jc, ir, count };
  lang::core::Constants const& members = pattern.members;
  if (members.size() != count) throw qbf::UnexpectedIndex();
  auto const indices = [&](Member member) {
    Indices const& array = members[member].get<Indices>();
    return std::vector<std::int32_t>(array.begin(), array.end());
  };
  return {members[columns].get<std::size_t>(), members[rows].get<std::size_t>(), indices(jc), indices(ir)};
}

}  // namespace corvanta::compiler::core
