#pragma once

#include <cstdint>
#include <string_view>

#include "engine/tables.h"
#include "mf/system.hpp"

// From the model's enumerations and flags to those of the engine's tables.
namespace corvanta::compiler::core {

TvInitMode priority_to_init_mode(mf::core::Priority::Type priority);
TvNominalSource nominal_source_converter(mf::core::NominalSource::Type source);
/// With both set, the observable is solved for in part.
TvFrequency frequency_partfreq_to_enum(bool frequency, bool partialFrequency);

/// The `TvEquationFlag` bits of the flags that have one.
std::uint32_t get_equation_flags(mf::core::Flags const& flags);
inline std::uint32_t get_cer_flags(mf::core::Flags const& flags) { return get_equation_flags(flags); }
inline std::uint32_t get_icr_flags(mf::core::Flags const& flags) { return get_equation_flags(flags); }
TvEquationDomain get_equation_domain(mf::core::Flags const& flags);

/// Whether a file with this extension is a protected model source, into which no table may point.
inline bool is_cvnp_ext(std::u16string_view extension) { return extension == u".cvnp"; }

}  // namespace corvanta::compiler::core
