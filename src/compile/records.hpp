#pragma once

#include <vector>

namespace corvanta::compiler::core {

/// Appends a record to a table of the engine. Its padding becomes zero, so that nothing stray reaches an
/// engine that hashes or saves whole records.
template <class Record>
void append_record(std::vector<Record>& table, Record const& record) {
  table.push_back(record);
#if __has_builtin(__builtin_clear_padding)
  __builtin_clear_padding(&table.back());
#endif
}

}  // namespace corvanta::compiler::core
