/*
 * Picks out of a system's values the constant arrays that exceed a size limit, and keeps each with
 * its type under its path.
 */
#include "method/system_info.hpp"

namespace corvanta::compiler::core {

LargeNamedConstants identify_large_named_constants(mf::core::Values const& values,
                                                   mf::core::ExpressionType const& types,
                                                   std::size_t threshold) {
  LargeNamedConstants constants;
  for (auto const& [path, value] : values) {
    auto const* const constant = value.getIf<mf::core::ConstantValue>();
    if (!constant) continue;
    lang::core::Type const type = types.symbolTypeFcn()(path);
    // The limit is exclusive: with a threshold of 4, an array of 4 elements is left out.
    if (type.isArray() && element_count(type) > threshold) constants.insert({path, {constant->value, type}});
  }
  return constants;
}

}  // namespace corvanta::compiler::core
