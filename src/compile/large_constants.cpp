/*
 * Gives access to the elements of large array constants and merges equal ones in the converted
 * data.
 */
#include "compile/large_constants.hpp"

#include "corvanta_ds/converted_data.hpp"
#include "qbf/sequence_map.hpp"

namespace corvanta::compiler::core {

void const* element_data(lang::core::Constant const& array) {
  if (!value_type(array).isArray()) throw qbf::UnexpectedIndex();
  return array.data();
}

// For constants A, B, A the result is 0, 1, 0. largeConstants shrinks to A, B, while
// largeConstantData keeps three pointers, the first and last equal.
std::vector<std::size_t> consolidate_repeated_large_array(ConvertedData& data) {
  qbf::SequenceSet<lang::core::Constant> kept;
  std::vector<std::size_t> keptIndices;
  std::vector<void const*> pointers;
  for (auto const& constant : data.largeConstants) {
    keptIndices.push_back(kept.insert(constant));
    pointers.push_back(element_data(kept[keptIndices.back()]));
  }
  data.largeConstants = std::vector(kept.begin(), kept.end());
  data.largeConstantData = std::move(pointers);
  return keptIndices;
}

}  // namespace corvanta::compiler::core
