#pragma once

#include <set>
#include <span>
#include <vector>

#include "corvanta_ds/converted_data.hpp"

namespace corvanta::compiler::core {

/// What the record of an equation, a zero crossing or an assert keeps of its origins.
struct OriginSummary {
  std::uint64_t firstOrigin;
  std::uint64_t originCount;
  /// The texts that most of the origins share, and among equally many the first; empty if all are null.
  char const* file;
  char const* object;
  char const* path;
};

/// Appends one record per origin to `table`, with its texts in `strings`.
OriginSummary summariseOrigins(mf::core::Notes const& notes, std::span<mf::core::Origin const> origins,
                               std::vector<OriginRecord>& table, StringTable& strings);

inline OriginSummary summariseOrigins(mf::core::Notes const& notes, std::set<mf::core::Origin> const& origins,
                                      std::vector<OriginRecord>& table, StringTable& strings) {
  return summariseOrigins(notes, std::vector(origins.begin(), origins.end()), table, strings);
}

}  // namespace corvanta::compiler::core
