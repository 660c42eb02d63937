/*
 * Writes the origins of an item as records and picks the texts that stand for the item as a whole.
 * summariseOrigins appends one record per origin and returns where they start, together with the
 * notes of the most frequent origin.
 */
#include "compile/origin_tables.hpp"

#include <map>
#include <tuple>

#include "compile/records.hpp"
#include "method/converters.hpp"
#include "qbf/filesystem.hpp"

namespace corvanta::compiler::core {
namespace {

using mf::core::Origin;

bool is_protected(std::u16string const& file) {
  using namespace fl::filesystem::detail;
  return is_cvnp_ext(extract_extension(make_native_form(file, true)));
}

OriginRecord origin_record(mf::core::Notes const& notes, Origin const& origin, StringTable& strings) {
  std::u16string const& file = notes.note(origin.class_);
  // The null test comes first, so a null origin is never reported as merely unlocated. A protected
  // file still has its name recorded, but not the position.
  TvOriginKind const kind = origin.isNull()                              ? TV_ORIGIN_NULL
                            : origin.range.empty() || is_protected(file) ? TV_ORIGIN_UNLOCATED
                                                                         : TV_ORIGIN_LOCATED;
  auto const [begin, end] = kind == TV_ORIGIN_LOCATED ? origin.range : qbf::LineColumnRange();
  return {.file = strings(file),
          .beginLine = begin.line + 1UL,
          .beginColumn = begin.column + 1UL,
          .endLine = end.line + 1UL,
          .endColumn = end.column + 1UL,
          .kind = kind};
}

/// The first of the origins whose notes occur most often; a null origin only if there is no other.
Origin most_frequent(std::span<Origin const> origins) {
  // The range is left out of the key, so origins at different places of the same object and file
  // count together.
  auto const keyOf = [](Origin const& origin) {
    return std::tuple(origin.path, origin.object, origin.class_);
  };
  std::map<std::tuple<unsigned, unsigned, unsigned>, std::size_t> counts;
  for (Origin const& origin : origins) {
    if (!origin.isNull()) ++counts[keyOf(origin)];
  }
  Origin best;
  std::size_t bestCount = 0;
  for (Origin const& origin : origins) {
    // The strict comparison keeps the earliest among equals: for A, B, B, A both count 2, and A
    // stays.
    if (std::size_t const count = counts[keyOf(origin)]; count > bestCount) {
      best = origin;
      bestCount = count;
    }
  }
  return best;
}

}  // namespace

OriginSummary summariseOrigins(mf::core::Notes const& notes, std::span<Origin const> origins,
                               std::vector<OriginRecord>& table, StringTable& strings) {
  // Taken before anything is appended: with 5 records in the table and 2 origins, firstOrigin is 5
  // and the new records are 5 and 6.
  std::size_t const first = table.size();
  for (Origin const& origin : origins) append_record(table, origin_record(notes, origin, strings));
  Origin const chief = most_frequent(origins);
  return {.firstOrigin = first,
          .originCount = origins.size(),
          .file = strings(notes.note(chief.class_)),
          .object = strings(notes.note(chief.object)),
          .path = strings(notes.note(chief.path))};
}

}  // namespace corvanta::compiler::core
