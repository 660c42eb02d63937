/*
 * Turns tables of records into lists of strings that a test can compare with literals. `rows`
 * walks a table and calls `row` on the records; the record type picks the overload, which hands
 * its chosen members to `fields` to be joined. A value's place in the text is its place in that
 * call, so adding or moving a member there changes the expected strings for that type. The `row`
 * overloads stand above `rows` because ordinary name lookup in a template finds just what is
 * declared before it.
 */
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "corvanta_ds/converted_data.hpp"

// The records of a table as texts, with their fields in order and bars between them.
namespace test {

// Default stream formatting applies: a bool prints as 0 or 1, a double with six significant digits
// (0.000001 gives `1e-06`), and an empty string between two others leaves two adjacent bars.
std::string fields(auto const& first, auto const&... rest) {
  std::ostringstream out;
  out << first;
  ((out << '|' << rest), ...);
  return out.str();
}

inline std::string row(TvIoRecord const& r) { return fields(r.path, r.rows, r.cols, r.unit, r.name); }
inline std::string row(TvVariableRecord const& r) {
  return fields(r.path, r.element, r.flags, r.object, r.nominal, r.unit, r.reserved, r.usedInEquations,
                r.initialRange, r.rows, r.cols, r.initMode, r.description);
}
inline std::string row(TvDiscreteRecord const& r) {
  return fields(r.path, r.element, r.object, r.reserved, r.description);
}
inline std::string row(TvObservableRecord const& r) {
  return fields(r.path, r.object, r.rows, r.cols, r.unit, r.abstol, r.compUnit, r.nominalSource, r.initMode,
                r.lowVariability, r.used, r.frequency, r.flagBit1, r.flagBit8, r.description);
}
inline std::string row(TvZeroCrossingRecord const& r) {
  return fields(r.object, r.originCount, r.firstOrigin, r.location, r.file, r.zcType);
}
inline std::string row(TvAssertRecord const& r) {
  return fields(r.object, r.originCount, r.firstOrigin, r.location, r.file, r.typeFlag, r.message,
                r.messageId);
}
inline std::string row(TvEquationRecord const& r) {
  return fields(r.name, r.element, r.flags, r.domain, r.object, r.originCount, r.firstOrigin,
                r.switchedLinear, r.nominal, r.unit);
}
inline std::string row(TvCerRecord const& r) {
  return fields(r.name, r.element, r.flags, r.object, r.originCount, r.firstOrigin, r.flag);
}
inline std::string row(TvIcrRecord const& r) {
  return fields(r.name, r.element, r.flags, r.object, r.originCount, r.firstOrigin);
}
inline std::string row(TvParameterRecord const& r) {
  return fields(r.path, r.object, r.description, r.element, r.numElements, r.flag);
}
inline std::string row(TvOriginRecord const& r) {
  return fields(r.file, r.beginLine, r.beginColumn, r.endLine, r.endColumn, r.kind);
}

/// The rows from `first` on.
template <class Record>
std::vector<std::string> rows(std::vector<Record> const& table, std::size_t first = 0) {
  std::vector<std::string> texts;
  // A `first` at or past the end gives an empty list.
  for (std::size_t i = first; i < table.size(); ++i) texts.push_back(row(table[i]));
  return texts;
}

}  // namespace test
