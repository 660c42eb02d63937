#include "method/converters.hpp"

#include <algorithm>

namespace corvanta::compiler::core {
namespace {

bool has(mf::core::Flags const& flags, std::string_view name) {
  return std::any_of(flags.begin(), flags.end(), [&](qbf::ZtId const& flag) { return flag.view() == name; });
}

}  // namespace

TvInitMode priority_to_init_mode(mf::core::Priority::Type priority) {
  switch (priority) {
    case mf::core::Priority::none: return TV_INIT_FREE;
    case mf::core::Priority::low: return TV_INIT_PREFERRED;
    case mf::core::Priority::high: return TV_INIT_REQUIRED;
  }
  qbf::throw_invalid_visit();
}

TvNominalSource nominal_source_converter(mf::core::NominalSource::Type source) {
  switch (source) {
    case mf::core::NominalSource::none: return TV_NOMINAL_NONE;
    case mf::core::NominalSource::derived: return TV_NOMINAL_DERIVED;
    case mf::core::NominalSource::model: return TV_NOMINAL_MODEL;
    case mf::core::NominalSource::local: return TV_NOMINAL_LOCAL;
  }
  qbf::throw_invalid_visit();
}

TvFrequency frequency_partfreq_to_enum(bool frequency, bool partialFrequency) {
  return partialFrequency ? TV_FREQUENCY_PARTIAL : frequency ? TV_FREQUENCY_FULL : TV_FREQUENCY_NONE;
}

std::uint32_t get_equation_flags(mf::core::Flags const& flags) {
  static constexpr std::pair<std::string_view, TvEquationFlag> bits[]{
      {"SLF", TV_EQUATION_SLF},
      {"SWITCHED_LINEAR", TV_EQUATION_SWITCHED_LINEAR},
      {"NODAL", TV_EQUATION_NODAL},
      {"OUTPUT", TV_EQUATION_OUTPUT},
      {"INPUT", TV_EQUATION_INPUT}};
  std::uint32_t result = 0;
  for (auto const& [name, bit] : bits) {
    if (has(flags, name)) result |= bit;
  }
  return result;
}

TvEquationDomain get_equation_domain(mf::core::Flags const& flags) {
  bool const inTime = has(flags, "TIME");
  return inTime == has(flags, "FREQUENCY") ? TV_DOMAIN_ANY : inTime ? TV_DOMAIN_TIME : TV_DOMAIN_FREQUENCY;
}

}  // namespace corvanta::compiler::core
